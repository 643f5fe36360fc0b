#pragma once
// The application's preferences as the rest of the system sees them: the unit and permission
// vocabularies, the keys, and the typed interface over the preferences store. The store itself (SQLite,
// with the stored types, encodings and defaults) lives in repo/; the formatting rules read units through
// here.

#include "location_records.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace kivo {

namespace PreferenceKey {
inline const QString isUnitSystemMetric = QStringLiteral("isUnitSystemMetric");
inline const QString windSpeedIsMetric = QStringLiteral("windSpeedIsMetric");
inline const QString temperatureUnitIsMetric = QStringLiteral("temperatureUnitIsMetric");
inline const QString visibilityUnitIsMetric = QStringLiteral("visibilityUnitIsMetric");
inline const QString pressureUnitIsMetric = QStringLiteral("pressureUnitIsMetric");
inline const QString isLocationAccessGranted = QStringLiteral("isLocationAccessGranted");
inline const QString currentLocation = QStringLiteral("currentLocation");
inline const QString isFirstTimeUser = QStringLiteral("isFirstTimeUser");
inline const QString isFirstLaunch = QStringLiteral("isFirstLaunch");
inline const QString hasFavouriteLocations = QStringLiteral("hasFavouriteLocations");
} // namespace PreferenceKey

// One of the five keys that choose how a measure is shown: a change of it changes displayed texts.
inline bool isUnitPreference(const QString& key) {
    return key == PreferenceKey::isUnitSystemMetric || key == PreferenceKey::windSpeedIsMetric ||
           key == PreferenceKey::temperatureUnitIsMetric || key == PreferenceKey::visibilityUnitIsMetric ||
           key == PreferenceKey::pressureUnitIsMetric;
}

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

// Getters are cheap (the store answers from memory) and see every write at once; absent or mistyped
// values read as their defaults. A setter answers false when the store could not keep the value (a full
// disk): the getter then still reads the previous one. Safe to call from any thread.
class KeyValueStorageProtocol : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual DeviceUnitSystem unitSystem() const = 0;
    virtual bool setUnitSystem(DeviceUnitSystem value) = 0;
    virtual SpeedUnit windSpeedUnit() const = 0;
    virtual bool setWindSpeedUnit(SpeedUnit value) = 0;
    virtual TempUnit temperatureUnit() const = 0;
    virtual bool setTemperatureUnit(TempUnit value) = 0;
    virtual SpeedUnit visibilityUnit() const = 0;
    virtual bool setVisibilityUnit(SpeedUnit value) = 0;
    virtual QuantityUnit pressureUnit() const = 0;
    virtual bool setPressureUnit(QuantityUnit value) = 0;
    virtual LocationAccessStatus locationAccessStatus() const = 0;
    virtual bool setLocationAccessStatus(LocationAccessStatus value) = 0;
    virtual std::optional<Location> currentLocation() const = 0;
    virtual bool setCurrentLocation(const std::optional<Location>& value) = 0;
    virtual bool isFirstTimeUser() const = 0;
    virtual bool setIsFirstTimeUser(bool value) = 0;
    virtual bool isFirstLaunch() const = 0;
    virtual bool setIsFirstLaunch(bool value) = 0;
    virtual bool hasFavouriteLocations() const = 0;
    virtual bool setHasFavouriteLocations(bool value) = 0;

signals:
    // The value under a key of PreferenceKey changed, through this interface or straight in the store.
    void changed(const QString& key);
};

} // namespace kivo
