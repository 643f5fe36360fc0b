#pragma once
// The last saved-places list the gateway gave, kept on the device so the pages can be shown when the
// gateway cannot be reached: every page of the list that was loaded, in order. Only a newer successful
// list replaces it; a place the user deletes leaves it at once.

#include "model/location_records.h"
#include "repo/user_defaults.h"

#include <memory>
#include <optional>
#include <vector>

namespace kivo {

class SavedLocationsCache {
public:
    // Kept in `store` (the weather cache's store, beside the snapshots); a null store keeps nothing.
    explicit SavedLocationsCache(std::shared_ptr<UserDefaultsProtocol> store);

    // The kept list; nothing when none was ever kept or it cannot be read.
    std::optional<std::vector<Location>> load() const;
    void replace(const std::vector<Location>& locations);
    // Drops the place with this gateway id, if kept.
    void remove(const QString& id);

private:
    std::shared_ptr<UserDefaultsProtocol> m_store;
};

} // namespace kivo
