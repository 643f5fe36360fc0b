#include "sqlite_defaults_store.h"

#include "data_directory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <limits>
#include <sys/stat.h>
#include <vector>

Q_LOGGING_CATEGORY(lcDefaults, "kivo.defaults")

namespace kivo::platform {

namespace {

// Writes a value (or its absence) into a store's copy in memory; true when that changed what it holds.
bool storeInMemory(std::map<QString, DefaultsValue>& values, const QString& key,
                   const std::optional<DefaultsValue>& value) {
    const auto it = values.find(key);
    if (value) {
        const bool differs = it == values.end() || !(it->second == *value);
        values.insert_or_assign(key, *value);
        return differs;
    }
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

// The kind column keeps what SQLite's own types cannot tell apart (a Boolean from an integer).
enum Kind : int { kindBool = 0, kindInteger = 1, kindDouble = 2, kindText = 3, kindData = 4 };

constexpr int kBusyTimeoutMs = 5000;

bool exec(sqlite3* db, const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        qCWarning(lcDefaults, "%s failed: %s", sql, message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        return false;
    }
    return true;
}

// Reads the one text of a pragma's answer ("wal" for journal_mode).
QString pragmaText(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    QString text;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        text = QString::fromUtf8(bytes ? bytes : "");
    }
    sqlite3_finalize(stmt);
    return text;
}

struct Reset {
    sqlite3_stmt* stmt;
    ~Reset() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

std::optional<DefaultsValue> readValue(sqlite3_stmt* stmt) {
    const int kind = sqlite3_column_int(stmt, 0);
    const int type = sqlite3_column_type(stmt, 1);
    switch (kind) {
    case kindBool:
        if (type == SQLITE_INTEGER)
            return DefaultsValue(sqlite3_column_int64(stmt, 1) != 0);
        break;
    case kindInteger:
        if (type == SQLITE_INTEGER)
            return DefaultsValue(qint64(sqlite3_column_int64(stmt, 1)));
        break;
    case kindDouble:
        if (type == SQLITE_FLOAT)
            return DefaultsValue(sqlite3_column_double(stmt, 1));
        // SQLite turns a NaN into NULL; nothing else is stored as NULL.
        if (type == SQLITE_NULL)
            return DefaultsValue(std::numeric_limits<double>::quiet_NaN());
        break;
    case kindText:
        if (type == SQLITE_TEXT) {
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1));
            return DefaultsValue(QString::fromUtf8(bytes, sqlite3_column_bytes(stmt, 1)));
        }
        break;
    case kindData:
        if (type == SQLITE_BLOB) {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, 1));
            return DefaultsValue(QByteArray(bytes, sqlite3_column_bytes(stmt, 1)));
        }
        break;
    default:
        break;
    }
    // A row this code did not write (edited by hand, damaged): it reads as absent rather than as a guess.
    return std::nullopt;
}

bool bindValue(sqlite3_stmt* stmt, const DefaultsValue& value) {
    return std::visit(
        [stmt](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return sqlite3_bind_int(stmt, 2, kindBool) == SQLITE_OK &&
                       sqlite3_bind_int(stmt, 3, v ? 1 : 0) == SQLITE_OK;
            } else if constexpr (std::is_same_v<T, qint64>) {
                return sqlite3_bind_int(stmt, 2, kindInteger) == SQLITE_OK &&
                       sqlite3_bind_int64(stmt, 3, v) == SQLITE_OK;
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_int(stmt, 2, kindDouble) == SQLITE_OK &&
                       sqlite3_bind_double(stmt, 3, v) == SQLITE_OK;
            } else if constexpr (std::is_same_v<T, QString>) {
                const QByteArray utf8 = v.toUtf8();
                return sqlite3_bind_int(stmt, 2, kindText) == SQLITE_OK &&
                       sqlite3_bind_text64(stmt, 3, utf8.constData(), sqlite3_uint64(utf8.size()),
                                           SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
            } else {
                // constData() of an empty array is "", never null, so an empty value stays a blob.
                return sqlite3_bind_int(stmt, 2, kindData) == SQLITE_OK &&
                       sqlite3_bind_blob64(stmt, 3, v.constData(), sqlite3_uint64(v.size()),
                                           SQLITE_TRANSIENT) == SQLITE_OK;
            }
        },
        value);
}

bool bindKey(sqlite3_stmt* stmt, const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    return sqlite3_bind_text64(stmt, 1, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                               SQLITE_UTF8) == SQLITE_OK;
}

} // namespace

std::shared_ptr<SqliteDefaultsStore> SqliteDefaultsStore::open(const QString& filePath, StoreSync sync) {
    // One store per file in this process: a second connection would keep a second copy in memory that
    // the first one's writes never reach until its file watch fires.
    static std::mutex registryMutex;
    static std::map<QString, std::weak_ptr<SqliteDefaultsStore>> registry;
    const QString registryKey = QDir::cleanPath(QFileInfo(filePath).absoluteFilePath());
    std::lock_guard registryLock(registryMutex);
    if (auto existing = registry[registryKey].lock())
        return existing;

    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(filePath);
    // The folder is already resolved to its real path; a store file that is itself a link could point
    // anywhere another user chose, so it is never opened.
    struct stat linkInfo {};
    if (::lstat(path.constData(), &linkInfo) == 0 && S_ISLNK(linkInfo.st_mode)) {
        qCWarning(lcDefaults, "%s is a symbolic link; the store is not opened through it", path.constData());
        return nullptr;
    }
    // The stores hold the user's places and choices: owner-only files, which SQLite's "-wal" and "-shm"
    // files then copy. A file that cannot be prepared is left for SQLite to report.
    prepareOwnerOnlyFile(filePath);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int rc = sqlite3_open_v2(path.constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        qCWarning(lcDefaults, "cannot open %s: %s", path.constData(),
                  db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // With the write-ahead log, NORMAL syncs only at checkpoints: a commit is in the log file before set()
    // returns, so a killed process loses nothing; only a power loss may take the last commits back.
    const char* syncPragma =
        sync == StoreSync::full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL";
    // A file that is not a database fails here, on its first read.
    const bool ready = pragmaText(db, "PRAGMA journal_mode=WAL").compare(u"wal", Qt::CaseInsensitive) == 0 &&
                       exec(db, syncPragma) &&
                       exec(db, "CREATE TABLE IF NOT EXISTS defaults ("
                                "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    std::shared_ptr<SqliteDefaultsStore> store(new SqliteDefaultsStore(db));
    if (!ready || !store->prepare()) {
        qCWarning(lcDefaults, "%s is not a usable store", path.constData());
        return nullptr;
    }
    {
        std::lock_guard lock(store->m_mutex);
        const std::optional<qint64> version = store->dataVersion();
        auto values = store->readAll();
        if (!version || !values) {
            qCWarning(lcDefaults, "%s cannot be read", path.constData());
            return nullptr;
        }
        store->m_seenVersion = *version;
        store->m_values = std::move(*values);
    }
    store->watch(filePath);
    registry[registryKey] = store;
    return store;
}

SqliteDefaultsStore::SqliteDefaultsStore(sqlite3* db)
    : m_db(db) {}

SqliteDefaultsStore::~SqliteDefaultsStore() {
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    sqlite3_finalize(m_dataVersion);
    sqlite3_close_v2(m_db);
}

bool SqliteDefaultsStore::prepare() {
    return sqlite3_prepare_v3(m_db,
                              "INSERT INTO defaults (key, kind, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                              -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(m_db, "DELETE FROM defaults WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                              &m_delete, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersion,
                              nullptr) == SQLITE_OK;
}

std::optional<std::map<QString, DefaultsValue>> SqliteDefaultsStore::readAll() {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT kind, value, key FROM defaults", -1, &stmt, nullptr) != SQLITE_OK) {
        qCWarning(lcDefaults, "reading the store failed: %s", sqlite3_errmsg(m_db));
        return std::nullopt;
    }
    std::map<QString, DefaultsValue> values;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
        if (std::optional<DefaultsValue> value = readValue(stmt))
            values.insert_or_assign(QString::fromUtf8(key, sqlite3_column_bytes(stmt, 2)), std::move(*value));
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        qCWarning(lcDefaults, "reading the store failed: %s", sqlite3_errstr(rc));
        return std::nullopt;
    }
    return values;
}

std::optional<qint64> SqliteDefaultsStore::dataVersion() {
    Reset reset{m_dataVersion};
    if (sqlite3_step(m_dataVersion) != SQLITE_ROW)
        return std::nullopt;
    return sqlite3_column_int64(m_dataVersion, 0);
}

void SqliteDefaultsStore::watch(const QString& filePath) {
    // The watch needs an event loop to deliver; kivo-tool's short commands run without one.
    if (!QCoreApplication::instance())
        return;
    auto* watcher = new QFileSystemWatcher(this);
    // Commits of other connections land in the log file; a checkpoint moves them into the database file.
    watcher->addPaths({filePath, filePath + QStringLiteral("-wal")});
    connect(watcher, &QFileSystemWatcher::fileChanged, this,
            &SqliteDefaultsStore::reloadChangesFromOtherConnections);
}

void SqliteDefaultsStore::reloadChangesFromOtherConnections() {
    std::vector<QString> changedKeys;
    {
        std::lock_guard lock(m_mutex);
        // Unchanged unless another connection committed: this store's own commits do not move it.
        const std::optional<qint64> version = dataVersion();
        if (!version || *version == m_seenVersion)
            return;
        auto fresh = readAll();
        if (!fresh)
            return;
        m_seenVersion = *version;
        for (const auto& [key, value] : *fresh) {
            const auto old = m_values.find(key);
            if (old == m_values.end() || !(old->second == value))
                changedKeys.push_back(key);
        }
        for (const auto& [key, value] : m_values)
            if (!fresh->count(key))
                changedKeys.push_back(key);
        m_values = std::move(*fresh);
    }
    for (const QString& key : changedKeys)
        emit changed(key);
}

std::optional<DefaultsValue> SqliteDefaultsStore::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::nullopt : std::optional<DefaultsValue>(it->second);
}

bool SqliteDefaultsStore::set(const std::optional<DefaultsValue>& value, const QString& key) {
    bool differs = false;
    {
        std::lock_guard lock(m_mutex);
        // One statement in autocommit mode is one transaction: the write lands whole or not at all.
        sqlite3_stmt* stmt = value ? m_upsert : m_delete;
        Reset reset{stmt};
        if (!bindKey(stmt, key) || (value && !bindValue(stmt, *value))) {
            qCWarning(lcDefaults, "storing a value failed: %s", sqlite3_errmsg(m_db));
            return false;
        }
        // The copy in memory follows only what the file holds, so a failed write reads as not made.
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            qCWarning(lcDefaults, "storing a value failed: %s", sqlite3_errmsg(m_db));
            return false;
        }
        differs = storeInMemory(m_values, key, value);
    }
    if (differs)
        emit changed(key);
    return true;
}

std::optional<DefaultsValue> MemoryDefaultsStore::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::nullopt : std::optional<DefaultsValue>(it->second);
}

bool MemoryDefaultsStore::set(const std::optional<DefaultsValue>& value, const QString& key) {
    bool differs = false;
    {
        std::lock_guard lock(m_mutex);
        differs = storeInMemory(m_values, key, value);
    }
    if (differs)
        emit changed(key);
    return true;
}

std::shared_ptr<DefaultsStore> openDefaultsStoreFile(const QString& fileName, StoreSync sync,
                                                     const std::optional<QString>& directoryPath) {
    // The name is ours, but a separator or a dot-name would still take the file out of the directory.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(QChar(0)) ||
        fileName.startsWith(u'.'))
        return nullptr;
    const std::optional<QString> directory =
        directoryPath ? ensureDataDirectory(*directoryPath) : ensureDataDirectory();
    if (!directory)
        return nullptr;
    return SqliteDefaultsStore::open(*directory + u'/' + fileName, sync);
}

std::shared_ptr<DefaultsStore> openStandardDefaults(const std::optional<QString>& directory) {
    return openDefaultsStoreFile(kStandardStoreFile, StoreSync::full, directory);
}

std::shared_ptr<DefaultsStore> openSuiteDefaults(const QString& suiteName, StoreSync sync,
                                                 const std::optional<QString>& directory) {
    return openDefaultsStoreFile(suiteName + QStringLiteral(".sqlite"), sync, directory);
}

} // namespace kivo::platform
