#pragma once
// The forecast service's answers as the gateway last received them, and the places its search found, in
// the gateway's SQLite file. Statements are prepared with bound parameters; request threads may call it
// concurrently.

#include "city_catalogue.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct sqlite3;

namespace kivo::gatewaysim {

class ProviderCache {
public:
    static std::unique_ptr<ProviderCache> open(const std::filesystem::path& file, std::string* error);
    ~ProviderCache();
    ProviderCache(const ProviderCache&) = delete;
    ProviderCache& operator=(const ProviderCache&) = delete;

    // The answer stored under the key when it was received from `notBeforeMs` to `notAfterMs`.
    std::optional<std::string> answer(const std::string& key, std::int64_t notBeforeMs,
                                      std::int64_t notAfterMs);
    std::optional<std::int64_t> fetchedAt(const std::string& key);
    void store(const std::string& key, std::int64_t fetchedMs, const std::string& body);

    void remember(const Place& place);
    std::optional<Place> place(std::string_view code);

    // One lock per key, held while its answer is looked up and, if need be, fetched.
    std::shared_ptr<std::mutex> gate(const std::string& key);

private:
    explicit ProviderCache(sqlite3* db)
        : m_db(db) {}
    sqlite3* m_db;
    std::mutex m_mutex;
    std::mutex m_gatesMutex;
    std::map<std::string, std::shared_ptr<std::mutex>> m_gates;
};

} // namespace kivo::gatewaysim
