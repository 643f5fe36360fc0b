#pragma once
// The application's preferences as the rest of the system sees them: the unit and permission
// vocabularies and the typed interface over the preferences store. The store itself (SQLite, with the
// stored types, encodings and defaults) lives in repo/; the formatting rules read units through here.

#include "location_records.h"

#include <cstdint>
#include <optional>

namespace kivo {

// Two-case unit choices. The stored Boolean of each preference is true exactly for the first case.
enum class DeviceUnitSystem { metric, imperial };
enum class SpeedUnit { kilometers, miles };
enum class TempUnit { centigrades, fahrenheit };
enum class QuantityUnit { milibar, hectopascal };

// Location permission state; the raw values are what the store keeps.
enum class LocationAccessStatus : std::int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    none = 3,
    authorizedWhenInUse = 4,
    authorizedAlways = 5,
    authorized = 6,
};

// Every getter reads the store afresh; no accessor reports an error (absent or mistyped values read as
// their defaults). Safe to call from any thread.
class KeyValueStorageProtocol {
public:
    virtual ~KeyValueStorageProtocol() = default;

    virtual DeviceUnitSystem unitSystem() const = 0;
    virtual void setUnitSystem(DeviceUnitSystem value) = 0;
    virtual SpeedUnit windSpeedUnit() const = 0;
    virtual void setWindSpeedUnit(SpeedUnit value) = 0;
    virtual TempUnit temperatureUnit() const = 0;
    virtual void setTemperatureUnit(TempUnit value) = 0;
    virtual SpeedUnit visibilityUnit() const = 0;
    virtual void setVisibilityUnit(SpeedUnit value) = 0;
    virtual QuantityUnit pressureUnit() const = 0;
    virtual void setPressureUnit(QuantityUnit value) = 0;
    virtual LocationAccessStatus locationAccessStatus() const = 0;
    virtual void setLocationAccessStatus(LocationAccessStatus value) = 0;
    virtual std::optional<Location> currentLocation() const = 0;
    virtual void setCurrentLocation(const std::optional<Location>& value) = 0;
    virtual bool isFirstTimeUser() const = 0;
    virtual void setIsFirstTimeUser(bool value) = 0;
    virtual bool isFirstLaunch() const = 0;
    virtual void setIsFirstLaunch(bool value) = 0;
    virtual bool hasFavouriteLocations() const = 0;
    virtual void setHasFavouriteLocations(bool value) = 0;
};

} // namespace kivo
