#pragma once
// The forecast service's answers as the gateway last received them, and the places its search found, in
// the gateway's SQLite file. Statements are prepared with bound parameters; request threads may call it
// concurrently.

#include "city_catalogue.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace kivo::gatewaysim {

// At most this many answers are kept. A forecast answer is 60 to 100 KB and a gateway in front of a few
// users needs two answers per place it shows plus one per search typed in the last minutes, so 500 keeps
// every live answer of a busy household while the file stays under about 50 MB.
inline constexpr int kMaxProviderAnswers = 500;

class ProviderCache {
public:
    // Answers received more than `keepAnswersFor` before the newest one stored are never used again
    // and are dropped.
    static std::unique_ptr<ProviderCache> open(const std::filesystem::path& file,
                                               std::chrono::seconds keepAnswersFor, std::string* error);
    ~ProviderCache();
    ProviderCache(const ProviderCache&) = delete;
    ProviderCache& operator=(const ProviderCache&) = delete;

    // The answer stored under the key when it was received from `notBeforeMs` to `notAfterMs`.
    std::optional<std::string> answer(const std::string& key, std::int64_t notBeforeMs,
                                      std::int64_t notAfterMs);
    std::optional<std::int64_t> fetchedAt(const std::string& key);
    // Keeps the answer, and drops the answers too old to be used and, beyond kMaxProviderAnswers, the
    // oldest ones.
    void store(const std::string& key, std::int64_t fetchedMs, const std::string& body);
    int answerCount();

    void remember(const Place& place);
    std::optional<Place> place(std::string_view code);

    // Holds the lock of one key while its answer is looked up and, if need be, fetched, so callers
    // asking for the same key at once wait for one request. A key's lock lives only while someone holds
    // or waits for it: keys include every keyword typed, and a lock kept per key would grow without end.
    class Gate {
    public:
        Gate(ProviderCache& cache, const std::string& key);
        ~Gate();
        Gate(const Gate&) = delete;
        Gate& operator=(const Gate&) = delete;

    private:
        ProviderCache& m_cache;
        std::map<std::string, std::shared_ptr<std::mutex>>::iterator m_entry;
        std::shared_ptr<std::mutex> m_lock;
    };

    // The keys whose lock someone holds or waits for now.
    std::size_t lockCount() const;

private:
    ProviderCache(sqlite3* db, std::chrono::seconds keepAnswersFor)
        : m_db(db)
        , m_keepAnswersMs(keepAnswersFor.count() * 1000) {}
    sqlite3* m_db;
    std::int64_t m_keepAnswersMs;
    std::mutex m_mutex;
    mutable std::mutex m_gatesMutex;
    std::map<std::string, std::shared_ptr<std::mutex>> m_gates;
};

} // namespace kivo::gatewaysim
