#pragma once
// The application's preferences over the standard defaults store: keys, stored kinds, encodings and the
// defaults that absent or mistyped values read as.

#include "model/preferences.h"
#include "platform/defaults_store.h"
#include "platform/locale_facts.h"

#include <QString>

#include <memory>

namespace kivo {

using DefaultsValue = platform::DefaultsValue;

// Celsius unless the locale's region gives temperatures in Fahrenheit: the default of all five unit keys.
TempUnit deviceTemperatureUnit(const platform::LocaleFacts& facts);
// For the process's locale facts.
TempUnit deviceTemperatureUnit();

class KeyValueStorage final : public KeyValueStorageProtocol {
    Q_OBJECT
public:
    // `facts` decide the device default of the unit keys; the store's changes are announced as changed().
    explicit KeyValueStorage(std::shared_ptr<platform::DefaultsStore> store,
                             const platform::LocaleFacts& facts = platform::localeFacts());

    // Over the standard store of the data directory (`dataDirectory`, else the process's); when that
    // cannot be opened, over a store in memory so choices still hold for the session.
    static std::shared_ptr<KeyValueStorage>
    standard(const platform::LocaleFacts& facts = platform::localeFacts(),
             const std::optional<QString>& dataDirectory = std::nullopt);

    platform::DefaultsStore& store() const { return *m_store; }

    DeviceUnitSystem unitSystem() const override;
    bool setUnitSystem(DeviceUnitSystem value) override;
    SpeedUnit windSpeedUnit() const override;
    bool setWindSpeedUnit(SpeedUnit value) override;
    TempUnit temperatureUnit() const override;
    bool setTemperatureUnit(TempUnit value) override;
    SpeedUnit visibilityUnit() const override;
    bool setVisibilityUnit(SpeedUnit value) override;
    QuantityUnit pressureUnit() const override;
    bool setPressureUnit(QuantityUnit value) override;
    LocationAccessStatus locationAccessStatus() const override;
    bool setLocationAccessStatus(LocationAccessStatus value) override;
    std::optional<Location> currentLocation() const override;
    bool setCurrentLocation(const std::optional<Location>& value) override;
    bool isFirstTimeUser() const override;
    bool setIsFirstTimeUser(bool value) override;
    bool isFirstLaunch() const override;
    bool setIsFirstLaunch(bool value) override;
    bool hasFavouriteLocations() const override;
    bool setHasFavouriteLocations(bool value) override;

private:
    std::optional<bool> storedBool(const QString& key) const;
    bool boolOr(const QString& key, bool fallback) const;
    // True for the first case of a unit enumeration: the stored value, else the device default.
    bool unitIsFirstCase(const QString& key) const;
    bool setBool(const QString& key, bool value);

    std::shared_ptr<platform::DefaultsStore> m_store;
    bool m_deviceIsMetric;
};

} // namespace kivo
