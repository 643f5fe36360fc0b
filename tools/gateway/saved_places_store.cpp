/*
 * Keeps each user's saved places in one SQLite table, a row per place holding the place as a JSON
 * document beside its user, gateway-given id, code and creation time. open creates the table if
 * needed and hands the handle to the store, which closes it on destruction. list, save and remove
 * each take m_mutex, and countFor runs inside that lock. save wraps its duplicate check, count and
 * insert in one write transaction, and the table's UNIQUE constraints hold the same rules on the
 * rows themselves.
 */
#include "saved_places_store.h"
#include "gateway_sqlite.h"

#include "model/json.h"

#include <openssl/rand.h>

#include <cstdio>

namespace kivo::gatewaysim {
namespace {

// Column 0 is the stored document and column 1 the id. A document that fails to decode still
// yields an empty Location carrying its id, so a bad row still appears in listings.
Location readPlace(const SqliteStatement& row) {
    auto decoded = decodeJson<Location>(row.text(0));
    Location place = decoded ? std::move(decoded).value() : Location{};
    // The id column takes precedence over any id inside the document; that id is the one callers
    // later pass to remove.
    place.id = row.text(1);
    return place;
}

} // namespace

// Draws 16 bytes from OpenSSL and formats them as 36 characters. Returns an empty string when
// RAND_bytes fails, and save treats that as a failure.
std::string randomIdentifier() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1)
        return {};
    // Sets the version nibble of byte 6 to 4 and the top two bits of byte 8 to 10, the RFC 4122
    // layout for random UUIDs.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
    // 32 hex digits, 4 dashes and the terminating NUL.
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

std::unique_ptr<SavedPlacesStore> SavedPlacesStore::open(const std::filesystem::path& file,
                                                         std::string* error) {
    // seq records insertion order for the tie-break in list. UNIQUE (user_id, code) lets a user
    // keep each code only once, and the UNIQUE id makes each generated id name one row across all
    // users.
    sqlite3* db = openGatewayDatabase(file,
                                      {"CREATE TABLE IF NOT EXISTS saved_place ("
                                       " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                                       " user_id TEXT NOT NULL,"
                                       " id TEXT NOT NULL UNIQUE,"
                                       " code TEXT NOT NULL,"
                                       " created_ms INTEGER NOT NULL,"
                                       " document TEXT NOT NULL,"
                                       " UNIQUE (user_id, code))"},
                                      error);
    if (!db)
        return nullptr;
    // The store owns db from here and closes it in its destructor.
    return std::unique_ptr<SavedPlacesStore>(new SavedPlacesStore(db));
}

SavedPlacesStore::~SavedPlacesStore() {
    sqlite3_close(m_db);
}

std::optional<std::int64_t> SavedPlacesStore::countFor(const std::string& user) {
    SqliteStatement q(m_db, "SELECT COUNT(*) FROM saved_place WHERE user_id = ?1");
    q.bind(1, user);
    if (q.step() != SQLITE_ROW)
        return std::nullopt;
    return q.integer(0);
}

SavedPlacesStore::Page SavedPlacesStore::list(const std::string& user, std::int64_t page,
                                              std::int64_t pageSize, bool ascending) {
    std::lock_guard lock(m_mutex);
    Page out;
    // A failed count reports a total of zero instead of failing the whole page.
    out.totalItems = countFor(user).value_or(0);
    // Creation times can tie (a frozen clock, two saves in one millisecond); the insertion order breaks it.
    SqliteStatement q(m_db, ascending ? "SELECT document, id FROM saved_place WHERE user_id = ?1"
                                        " ORDER BY created_ms ASC, seq ASC LIMIT ?2 OFFSET ?3"
                                      : "SELECT document, id FROM saved_place WHERE user_id = ?1"
                                        " ORDER BY created_ms DESC, seq DESC LIMIT ?2 OFFSET ?3");
    // Example: page 3 with pageSize 20 skips 40 rows and returns rows 41 to 60.
    q.bind(1, user).bind(2, pageSize).bind(3, (page - 1) * pageSize);
    while (q.step() == SQLITE_ROW)
        out.places.push_back(readPlace(q));
    return out;
}

SavedPlacesStore::SaveResult SavedPlacesStore::save(const std::string& user, Location place,
                                                    std::int64_t createdAtMs, int limit) {
    std::lock_guard lock(m_mutex);
    SaveResult result;
    // A place without a code fails before any transaction is opened. BEGIN IMMEDIATE takes
    // SQLite's write lock at once, so no other writer can slip in between the check, the count and
    // the insert.
    if (!place.code || !sqliteExec(m_db, "BEGIN IMMEDIATE"))
        return result;
    // Every return after BEGIN goes through this lambda, so the transaction is always ended. Only
    // a saved outcome commits; the others have written nothing and roll back.
    const auto finish = [&](Outcome outcome) {
        sqliteExec(m_db, outcome == Outcome::saved ? "COMMIT" : "ROLLBACK");
        result.outcome = outcome;
        return result;
    };
    SqliteStatement existing(m_db, "SELECT document, id FROM saved_place WHERE user_id = ?1 AND code = ?2");
    existing.bind(1, user).bind(2, *place.code);
    // An existing row with the same code wins: its stored place and id are returned and nothing is
    // written.
    if (existing.step() == SQLITE_ROW) {
        result.place = readPlace(existing);
        return finish(Outcome::alreadySaved);
    }
    const std::optional<std::int64_t> kept = countFor(user);
    if (!kept)
        return finish(Outcome::failed);
    // Example: with limit 10 and 10 places kept, the next save reports full.
    if (*kept >= limit)
        return finish(Outcome::full);
    place.id = randomIdentifier();
    if (place.id->empty())
        return finish(Outcome::failed);
    SqliteStatement insert(m_db, "INSERT INTO saved_place (user_id, id, code, created_ms, document)"
                                 " VALUES (?1, ?2, ?3, ?4, ?5)");
    insert.bind(1, user)
        .bind(2, *place.id)
        .bind(3, *place.code)
        .bind(4, createdAtMs)
        .bind(5, encodeJson(place));
    if (insert.step() != SQLITE_DONE)
        return finish(Outcome::failed);
    result.place = std::move(place);
    return finish(Outcome::saved);
}

bool SavedPlacesStore::remove(const std::string& user, const std::string& id) {
    std::lock_guard lock(m_mutex);
    SqliteStatement q(m_db, "DELETE FROM saved_place WHERE user_id = ?1 AND id = ?2");
    q.bind(1, user).bind(2, id);
    // A DELETE that matches no row still returns SQLITE_DONE, so the change count separates an
    // unknown id, or one belonging to another user, from a real removal.
    return q.step() == SQLITE_DONE && sqlite3_changes(m_db) > 0;
}

} // namespace kivo::gatewaysim
