#pragma once
// Saved places per user, in one SQLite file. Every statement is prepared with bound parameters; the store
// serialises its own access, so request threads may call it concurrently.

#include "model/location_records.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace kivo::gatewaysim {

class SavedPlacesStore {
public:
    static std::unique_ptr<SavedPlacesStore> open(const std::filesystem::path& file, std::string* error);
    ~SavedPlacesStore();
    SavedPlacesStore(const SavedPlacesStore&) = delete;
    SavedPlacesStore& operator=(const SavedPlacesStore&) = delete;

    struct Page {
        std::vector<Location> places;
        std::int64_t totalItems = 0;
    };
    // Pages count from 1. Newest first unless `ascending`.
    Page list(const std::string& user, std::int64_t page, std::int64_t pageSize, bool ascending);

    enum class Outcome { saved, alreadySaved, full, failed };
    struct SaveResult {
        Outcome outcome = Outcome::failed;
        Location place; // as stored, with the id the gateway gave it
    };
    // Keeps the place unless the user already has its code (that entry is returned) or already keeps
    // `limit` places (nothing is stored).
    SaveResult save(const std::string& user, Location place, std::int64_t createdAtMs, int limit);
    // False when the user has no place with that id.
    bool remove(const std::string& user, const std::string& id);

private:
    explicit SavedPlacesStore(sqlite3* db)
        : m_db(db) {}
    // How many places the user keeps; nothing when the query fails. The caller holds m_mutex.
    std::optional<std::int64_t> countFor(const std::string& user);
    sqlite3* m_db;
    std::mutex m_mutex;
};

// A fresh random identifier in the 8-4-4-4-12 hexadecimal form.
std::string randomIdentifier();

} // namespace kivo::gatewaysim
