/*
 * Opens a store's SQLite file with the shared settings and schema, and runs single statements
 * whose rows are ignored.
 */
#include "gateway_sqlite.h"

namespace kivo::gatewaysim {

bool sqliteExec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3* openGatewayDatabase(const std::filesystem::path& file, std::initializer_list<const char*> schema,
                             std::string* error) {
    sqlite3* db = nullptr;
    // A failed open can still return a handle carrying the error text, so it is read and then
    // closed; closing null does nothing.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error)
            *error = "cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to five seconds on a locked database before a statement fails as busy.
    sqlite3_busy_timeout(db, 5000);
    bool ready = sqliteExec(db, "PRAGMA journal_mode=WAL") && sqliteExec(db, "PRAGMA synchronous=NORMAL");
    // After the first failure the rest are skipped, so the message names that failure.
    for (const char* statement : schema)
        ready = ready && sqliteExec(db, statement);
    if (!ready) {
        if (error)
            *error = "cannot prepare " + file.string() + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

} // namespace kivo::gatewaysim
