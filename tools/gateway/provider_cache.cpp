/*
 * Keeps provider answers and the places found by search in two tables of the gateway's SQLite
 * file, with one mutex around every statement so callers on different threads never share the
 * handle at once. store writes a body under its key and then trims the table by age and by count;
 * answer returns a body only when its fetch time lies in a given window, and fetchedAt returns
 * that time alone. remember and place save and reload searched places by code. Gate is a per-key
 * lock drawn from a shared table, so holders of a Gate for the same key run one at a time while
 * other keys proceed.
 */
#include "provider_cache.h"

#include "gateway_sqlite.h"

namespace kivo::gatewaysim {

// Creates both tables and the index on fetch time when they are absent, so a new file and one from
// an earlier run both work; nullptr, with error filled by openGatewayDatabase, when the database
// cannot be opened.
std::unique_ptr<ProviderCache> ProviderCache::open(const std::filesystem::path& file,
                                                   std::chrono::seconds keepAnswersFor, std::string* error) {
    sqlite3* db = openGatewayDatabase(file,
                                      {"CREATE TABLE IF NOT EXISTS provider_answer ("
                                       " key TEXT PRIMARY KEY,"
                                       " fetched_ms INTEGER NOT NULL,"
                                       " body TEXT NOT NULL)",
                                       "CREATE INDEX IF NOT EXISTS provider_answer_age"
                                       " ON provider_answer (fetched_ms)",
                                       "CREATE TABLE IF NOT EXISTS provider_place ("
                                       " code TEXT PRIMARY KEY,"
                                       " name TEXT NOT NULL,"
                                       " country_code TEXT NOT NULL,"
                                       " country_name TEXT NOT NULL,"
                                       " latitude REAL NOT NULL,"
                                       " longitude REAL NOT NULL,"
                                       " time_zone TEXT NOT NULL,"
                                       " population INTEGER NOT NULL)"},
                                      error);
    if (!db)
        return nullptr;
    return std::unique_ptr<ProviderCache>(new ProviderCache(db, keepAnswersFor));
}

// The cache owns the handle from open and closes it here, so nothing may use m_db after the cache
// is destroyed.
ProviderCache::~ProviderCache() {
    sqlite3_close(m_db);
}

// Both bounds are inclusive: with notBeforeMs 400,000 and notAfterMs 1,000,000, a body fetched at
// 400,000 is returned and one fetched at 399,999 is not; a statement that fails to prepare reads
// as a miss.
std::optional<std::string> ProviderCache::answer(const std::string& key, std::int64_t notBeforeMs,
                                                 std::int64_t notAfterMs) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s(
        m_db, "SELECT body FROM provider_answer WHERE key = ? AND fetched_ms >= ? AND fetched_ms <= ?");
    if (!s)
        return std::nullopt;
    s.bind(1, key).bind(2, notBeforeMs).bind(3, notAfterMs);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return s.text(0);
}

// Unlike answer, no age window applies: the time is returned however old the row is, and nullopt
// only when the key has no row.
std::optional<std::int64_t> ProviderCache::fetchedAt(const std::string& key) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s(m_db, "SELECT fetched_ms FROM provider_answer WHERE key = ?");
    if (!s)
        return std::nullopt;
    s.bind(1, key);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    return s.integer(0);
}

// INSERT OR REPLACE keeps at most one row per key, so a refetch replaces the body and its time
// rather than adding a second row.
void ProviderCache::store(const std::string& key, std::int64_t fetchedMs, const std::string& body) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s(m_db,
                      "INSERT OR REPLACE INTO provider_answer (key, fetched_ms, body) VALUES (?, ?, ?)");
    if (s)
        s.bind(1, key).bind(2, fetchedMs).bind(3, body).step();
    // Measured from the answer just stored rather than from the oldest one, so a clock set back (the
    // gateway's clock can be) never drops what was just received.
    SqliteStatement old(m_db, "DELETE FROM provider_answer WHERE fetched_ms < ?");
    // With fetchedMs 1,000,000 and 600,000 ms kept, every row fetched before 400,000 is deleted,
    // including other keys' rows.
    if (old)
        old.bind(1, fetchedMs - m_keepAnswersMs).step();
    // Keeps the kMaxProviderAnswers newest rows; rowid breaks ties between rows with the same
    // fetch time, so the latest insert survives.
    SqliteStatement surplus(m_db, "DELETE FROM provider_answer WHERE key NOT IN (SELECT key FROM"
                                  " provider_answer ORDER BY fetched_ms DESC, rowid DESC LIMIT ?)");
    if (surplus)
        surplus.bind(1, std::int64_t{kMaxProviderAnswers}).step();
}

int ProviderCache::answerCount() {
    std::lock_guard lock(m_mutex);
    SqliteStatement s(m_db, "SELECT COUNT(*) FROM provider_answer");
    // A failed statement counts as an empty table.
    return s.step() == SQLITE_ROW ? static_cast<int>(s.integer(0)) : 0;
}

// Saving a code already present overwrites all its columns with the newer search hit.
void ProviderCache::remember(const Place& p) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s(
        m_db, "INSERT OR REPLACE INTO provider_place (code, name, country_code, country_name, latitude,"
              " longitude, time_zone, population) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    if (s)
        s.bind(1, p.code)
            .bind(2, p.name)
            .bind(3, p.countryCode)
            .bind(4, p.countryName)
            .bind(5, p.latitude)
            .bind(6, p.longitude)
            .bind(7, p.timeZone)
            .bind(8, p.population)
            .step();
}

std::optional<Place> ProviderCache::place(std::string_view code) {
    std::lock_guard lock(m_mutex);
    SqliteStatement s(m_db,
                      "SELECT name, country_code, country_name, latitude, longitude, time_zone, population"
                      " FROM provider_place WHERE code = ?");
    if (!s)
        return std::nullopt;
    s.bind(1, code);
    if (s.step() != SQLITE_ROW)
        return std::nullopt;
    Place p;
    // The code comes from the argument, and asciiName repeats name just as search fills it for a
    // fresh hit.
    p.code = std::string(code);
    p.name = s.text(0);
    p.asciiName = p.name;
    p.countryCode = s.text(1);
    p.countryName = s.text(2);
    p.latitude = s.real(3);
    p.longitude = s.real(4);
    p.timeZone = s.text(5);
    p.population = s.integer(6);
    return p;
}

// Finds or creates the key's mutex under the table mutex and copies the shared_ptr, raising its
// use count before the table mutex is released; the wait for the key happens outside it, so a long
// wait on one key never blocks Gates for other keys.
ProviderCache::Gate::Gate(ProviderCache& cache, const std::string& key)
    : m_cache(cache) {
    {
        std::lock_guard lock(m_cache.m_gatesMutex);
        m_entry = m_cache.m_gates.try_emplace(key).first;
        if (!m_entry->second)
            m_entry->second = std::make_shared<std::mutex>();
        m_lock = m_entry->second;
    }
    m_lock->lock();
}

// Unlocks first so a waiter can proceed, then drops this share under the table mutex so the use
// count below cannot change while it is read.
ProviderCache::Gate::~Gate() {
    m_lock->unlock();
    std::lock_guard lock(m_cache.m_gatesMutex);
    // Every holder takes and drops its share under the table's mutex, so the count is exact here: the
    // table alone left means nobody else holds or waits for the key.
    m_lock.reset();
    // Only the table's own pointer is left, so the entry is removed; a key nobody holds leaves
    // nothing behind.
    if (m_entry->second.use_count() == 1)
        m_cache.m_gates.erase(m_entry);
}

// The number of keys currently held or waited on; zero once every Gate has been destroyed.
std::size_t ProviderCache::lockCount() const {
    std::lock_guard lock(m_gatesMutex);
    return m_gates.size();
}

} // namespace kivo::gatewaysim
