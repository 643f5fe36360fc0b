/*
 * Keeps the saved-places list as one JSON text under a single key of a cache store: load decodes
 * it, replace overwrites it whole, and remove rewrites it without the matching places.
 */
#include "saved_locations_cache.h"

#include <algorithm>

namespace kivo {

namespace {

// No place code is spelled so, so the list can share the snapshots' store.
const QString kKey = QStringLiteral("savedLocations");

} // namespace

SavedLocationsCache::SavedLocationsCache(std::shared_ptr<UserDefaultsProtocol> store)
    : m_store(std::move(store)) {}

// A kept record without a list reads as an empty list, which is distinct from nothing kept at all.
std::optional<std::vector<Location>> SavedLocationsCache::load() const {
    std::optional<LocationList> kept = storedRecord<LocationList>(m_store.get(), kKey);
    if (!kept)
        return std::nullopt;
    return kept->locationList.value_or(std::vector<Location>{});
}

void SavedLocationsCache::replace(const std::vector<Location>& locations) {
    if (!m_store)
        return;
    LocationList list;
    list.locationList = locations;
    m_store->set(DefaultsValue(QString::fromStdString(encodeJson(list))), kKey);
}

// Every place with this id is dropped, and nothing is written when none matched or no list was
// kept.
void SavedLocationsCache::remove(const QString& id) {
    std::optional<std::vector<Location>> kept = load();
    if (!kept)
        return;
    const std::string wanted = id.toStdString();
    const auto end = std::remove_if(kept->begin(), kept->end(),
                                    [&wanted](const Location& location) { return location.id == wanted; });
    if (end == kept->end())
        return;
    kept->erase(end, kept->end());
    replace(*kept);
}

} // namespace kivo
