#pragma once
// Places: search hits, saved places and the place of the device, and the paged list that carries them.

#include "weather_records.h"

namespace kivo {

struct Temperature {
    std::optional<UnitSystem> current;
    std::optional<UnitSystem> minimum;
    std::optional<UnitSystem> maximum;
    bool operator==(const Temperature&) const = default;
};

struct CountryDetails {
    Text id;
    Text name;
    bool operator==(const CountryDetails&) const = default;
};

struct Location {
    Text locationName;
    Text code;
    Text provider;
    Text locationType;
    Integer weatherIcon;
    Text weatherIconText;
    std::optional<Temperature> temperature;
    Text localTime;
    std::optional<CountryDetails> locationCountry;
    Text id; // the gateway's identifier of a saved place
    // The state, province or region the place lies in, as the gateway names it; tells apart places that
    // share a name within one country.
    Text administrativeArea;

    // A place is the same place when name, code, type, provider and id agree; the current weather and
    // local time shown with it do not count.
    bool operator==(const Location& other) const {
        return locationName == other.locationName && code == other.code &&
               locationType == other.locationType && provider == other.provider && id == other.id;
    }
    // Identity for lists keyed by place: every place without an id shares the absent identity.
    const Text& identity() const { return id; }
};

struct CurrentLocation {
    std::optional<Location> latLong;
    std::optional<Location> countryCode;
    bool operator==(const CurrentLocation&) const = default;
};

struct PaginationInfo {
    Integer totalItems;
    Integer totalPages;
    Integer page;
    Integer pageSize;
    bool operator==(const PaginationInfo&) const = default;
};

struct LocationList {
    std::optional<std::vector<Location>> locationList;
    std::optional<CurrentLocation> currentLocation;
    std::optional<PaginationInfo> meta;
    bool operator==(const LocationList&) const = default;
};

} // namespace kivo
