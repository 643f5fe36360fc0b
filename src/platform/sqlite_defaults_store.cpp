#include "sqlite_defaults_store.h"

#include "data_directory.h"

#include <QFile>
#include <QLoggingCategory>

#include <sqlite3.h>

#include <limits>

Q_LOGGING_CATEGORY(lcDefaults, "kivo.defaults")

namespace kivo::platform {

namespace {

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

std::unique_ptr<SqliteDefaultsStore> SqliteDefaultsStore::open(const QString& filePath) {
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(filePath);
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
    // A file that is not a database fails here, on its first read.
    const bool ready = pragmaText(db, "PRAGMA journal_mode=WAL").compare(u"wal", Qt::CaseInsensitive) == 0 &&
                       exec(db, "PRAGMA synchronous=FULL") &&
                       exec(db, "CREATE TABLE IF NOT EXISTS defaults ("
                                "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    std::unique_ptr<SqliteDefaultsStore> store(new SqliteDefaultsStore(db));
    if (!ready || !store->prepare()) {
        qCWarning(lcDefaults, "%s is not a usable store", path.constData());
        return nullptr;
    }
    return store;
}

SqliteDefaultsStore::SqliteDefaultsStore(sqlite3* db)
    : m_db(db) {}

SqliteDefaultsStore::~SqliteDefaultsStore() {
    sqlite3_finalize(m_select);
    sqlite3_finalize(m_upsert);
    sqlite3_finalize(m_delete);
    sqlite3_close_v2(m_db);
}

bool SqliteDefaultsStore::prepare() {
    return sqlite3_prepare_v3(m_db, "SELECT kind, value FROM defaults WHERE key = ?1", -1,
                              SQLITE_PREPARE_PERSISTENT, &m_select, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(m_db,
                              "INSERT INTO defaults (key, kind, value) VALUES (?1, ?2, ?3) "
                              "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
                              -1, SQLITE_PREPARE_PERSISTENT, &m_upsert, nullptr) == SQLITE_OK &&
           sqlite3_prepare_v3(m_db, "DELETE FROM defaults WHERE key = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                              &m_delete, nullptr) == SQLITE_OK;
}

std::optional<DefaultsValue> SqliteDefaultsStore::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    Reset reset{m_select};
    if (!bindKey(m_select, key))
        return std::nullopt;
    const int rc = sqlite3_step(m_select);
    if (rc == SQLITE_ROW)
        return readValue(m_select);
    if (rc != SQLITE_DONE)
        qCWarning(lcDefaults, "reading a value failed: %s", sqlite3_errmsg(m_db));
    return std::nullopt;
}

void SqliteDefaultsStore::set(const std::optional<DefaultsValue>& value, const QString& key) {
    std::lock_guard lock(m_mutex);
    // One statement in autocommit mode is one transaction: the write lands whole or not at all.
    sqlite3_stmt* stmt = value ? m_upsert : m_delete;
    Reset reset{stmt};
    if (!bindKey(stmt, key) || (value && !bindValue(stmt, *value))) {
        qCWarning(lcDefaults, "storing a value failed: %s", sqlite3_errmsg(m_db));
        return;
    }
    if (sqlite3_step(stmt) != SQLITE_DONE)
        qCWarning(lcDefaults, "storing a value failed: %s", sqlite3_errmsg(m_db));
}

std::optional<DefaultsValue> MemoryDefaultsStore::object(const QString& key) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_values.find(key);
    return it == m_values.end() ? std::nullopt : std::optional<DefaultsValue>(it->second);
}

void MemoryDefaultsStore::set(const std::optional<DefaultsValue>& value, const QString& key) {
    std::lock_guard lock(m_mutex);
    if (value)
        m_values.insert_or_assign(key, *value);
    else
        m_values.erase(key);
}

std::shared_ptr<DefaultsStore> openDefaultsStoreFile(const QString& fileName) {
    // The name is ours, but a separator or a dot-name would still take the file out of the directory.
    if (fileName.isEmpty() || fileName.contains(u'/') || fileName.contains(QChar(0)) ||
        fileName.startsWith(u'.'))
        return nullptr;
    const std::optional<QString> directory = ensureDataDirectory();
    if (!directory)
        return nullptr;
    const QString path = *directory + u'/' + fileName;

    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<DefaultsStore>> open;
    std::lock_guard lock(mutex);
    if (auto existing = open[path].lock())
        return existing;
    std::shared_ptr<DefaultsStore> store = SqliteDefaultsStore::open(path);
    if (store)
        open[path] = store;
    return store;
}

std::shared_ptr<DefaultsStore> openStandardDefaults() {
    return openDefaultsStoreFile(kStandardStoreFile);
}

std::shared_ptr<DefaultsStore> openSuiteDefaults(const QString& suiteName) {
    return openDefaultsStoreFile(suiteName + QStringLiteral(".sqlite"));
}

} // namespace kivo::platform
