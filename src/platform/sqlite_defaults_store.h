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

// One database file in write-ahead-log mode with full syncing: every write is its own transaction, so a
// value that set() has stored survives a crash of the process whole or not at all. One connection per
// store, serialised by the store's mutex, so any thread may use it.
class SqliteDefaultsStore final : public DefaultsStore {
public:
    // Opens or creates the database at filePath; nullptr when it cannot be opened or is not a store.
    static std::unique_ptr<SqliteDefaultsStore> open(const QString& filePath);
    ~SqliteDefaultsStore() override;

    std::optional<DefaultsValue> object(const QString& key) const override;
    void set(const std::optional<DefaultsValue>& value, const QString& key) override;

private:
    explicit SqliteDefaultsStore(sqlite3* db);
    bool prepare();

    mutable std::mutex m_mutex;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
};

// A store that lives in memory only: what the preferences fall back to for the rest of the session when
// the standard store cannot be opened, so the user's choices still hold until the app quits.
class MemoryDefaultsStore final : public DefaultsStore {
public:
    std::optional<DefaultsValue> object(const QString& key) const override;
    void set(const std::optional<DefaultsValue>& value, const QString& key) override;

private:
    mutable std::mutex m_mutex;
    std::map<QString, DefaultsValue> m_values;
};

inline const QString kStandardStoreFile = QStringLiteral("preferences.sqlite");
inline const QString kWeatherDataSuite = QStringLiteral("WeatherKivo.WeatherData");
inline const QString kCurrentLocationSuite = QStringLiteral("WeatherKivo.CurrentLocation");

// The store kept in `fileName` inside the data directory (created when missing). Every caller in the
// process asking for the same file while a previous instance is alive shares that instance. nullptr when
// the directory or the database cannot be opened, or when fileName is not a plain file name.
std::shared_ptr<DefaultsStore> openDefaultsStoreFile(const QString& fileName);

// The standard store; nullptr when it cannot be opened.
std::shared_ptr<DefaultsStore> openStandardDefaults();

// A suite-named store ("WeatherKivo.WeatherData" → "WeatherKivo.WeatherData.sqlite"); nullptr when it
// cannot be opened.
std::shared_ptr<DefaultsStore> openSuiteDefaults(const QString& suiteName);

} // namespace kivo::platform
