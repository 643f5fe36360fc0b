#pragma once
// The defaults stores of the application, each one SQLite database file in the data directory:
// "preferences.sqlite" for the standard store and "<suite>.sqlite" for a suite-named store.

#include "defaults_store.h"

#include <QString>

#include <map>
#include <memory>
#include <mutex>

struct sqlite3;
struct sqlite3_stmt;

namespace kivo::platform {

// How hard a commit presses the data to the disk. Both keep every committed write through a crash of the
// process; `full` also through a power loss, at the price of an fsync per write.
enum class StoreSync { full, normal };

// One database file in write-ahead-log mode: every write is its own transaction, so a value that set()
// has stored survives a crash of the process whole or not at all. The whole table is read into memory
// when the store opens and every set() writes through, so reads never touch SQLite. One connection per
// store, serialised by the store's mutex, so any thread may use it.
class SqliteDefaultsStore final : public DefaultsStore {
    Q_OBJECT
public:
    // Opens or creates the database at filePath; nullptr when it cannot be opened or is not a store. While
    // a store of the same file is alive in this process, that one is returned, so writes through one are
    // seen by all its holders (the sync of the first opener holds).
    static std::shared_ptr<SqliteDefaultsStore> open(const QString& filePath,
                                                     StoreSync sync = StoreSync::full);
    ~SqliteDefaultsStore() override;

    std::optional<DefaultsValue> object(const QString& key) const override;
    bool set(const std::optional<DefaultsValue>& value, const QString& key) override;

    // Takes in what other connections (another process on the same file) committed since the last look,
    // announcing each key whose value changed. Runs by itself when the file changes and this store's thread
    // runs an event loop.
    void reloadChangesFromOtherConnections();

private:
    explicit SqliteDefaultsStore(sqlite3* db);
    bool prepare();
    // The table as stored; nothing when it cannot be read. Called with m_mutex held.
    std::optional<std::map<QString, DefaultsValue>> readAll();
    std::optional<qint64> dataVersion();
    void watch(const QString& filePath);

    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    sqlite3_stmt* m_dataVersion = nullptr;
    std::map<QString, DefaultsValue> m_values;
    qint64 m_seenVersion = 0;
};

// A store that lives in memory only: what the preferences fall back to for the rest of the session when
// the standard store cannot be opened, so the user's choices still hold until the app quits.
class MemoryDefaultsStore final : public DefaultsStore {
    Q_OBJECT
public:
    std::optional<DefaultsValue> object(const QString& key) const override;
    bool set(const std::optional<DefaultsValue>& value, const QString& key) override;

private:
    mutable std::mutex m_mutex;
    std::map<QString, DefaultsValue> m_values;
};

inline const QString kStandardStoreFile = QStringLiteral("preferences.sqlite");
inline const QString kWeatherDataSuite = QStringLiteral("WeatherKivo.WeatherData");
inline const QString kCurrentLocationSuite = QStringLiteral("WeatherKivo.CurrentLocation");

// The store kept in `fileName` inside the data directory (`directory`, else the process's; created when
// missing). Every caller in the process asking for the same file while a previous instance is alive
// shares that instance. nullptr when the directory or the database cannot be opened, or when fileName is
// not a plain file name.
std::shared_ptr<DefaultsStore> openDefaultsStoreFile(const QString& fileName,
                                                     StoreSync sync = StoreSync::full,
                                                     const std::optional<QString>& directory = std::nullopt);

// The standard store; nullptr when it cannot be opened.
std::shared_ptr<DefaultsStore> openStandardDefaults(const std::optional<QString>& directory = std::nullopt);

// A suite-named store ("WeatherKivo.WeatherData" → "WeatherKivo.WeatherData.sqlite"); nullptr when it
// cannot be opened. The caches pass StoreSync::normal: what they hold can be fetched again, and an fsync
// per snapshot would stall the thread that stores it.
std::shared_ptr<DefaultsStore> openSuiteDefaults(const QString& suiteName, StoreSync sync = StoreSync::full,
                                                 const std::optional<QString>& directory = std::nullopt);

} // namespace kivo::platform
