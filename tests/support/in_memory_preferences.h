#pragma once
// A preferences store held in memory, for tests of rules that read unit choices. Every getter returns
// what was last set, so a test can change a unit between two formatting calls.

#include "model/preferences.h"

namespace kivo::test {

class InMemoryPreferences final : public KeyValueStorageProtocol {
public:
    DeviceUnitSystem system = DeviceUnitSystem::metric;
    SpeedUnit wind = SpeedUnit::kilometers;
    TempUnit temperature = TempUnit::centigrades;
    SpeedUnit visibility = SpeedUnit::kilometers;
    QuantityUnit pressure = QuantityUnit::milibar;
    LocationAccessStatus access = LocationAccessStatus::notDetermined;
    std::optional<Location> location;
    bool firstTimeUser = true;
    bool firstLaunch = true;
    bool favourites = false;

    void setAll(bool metric) {
        system = metric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial;
        wind = visibility = metric ? SpeedUnit::kilometers : SpeedUnit::miles;
        temperature = metric ? TempUnit::centigrades : TempUnit::fahrenheit;
        pressure = metric ? QuantityUnit::milibar : QuantityUnit::hectopascal;
    }

    DeviceUnitSystem unitSystem() const override { return system; }
    void setUnitSystem(DeviceUnitSystem value) override { system = value; }
    SpeedUnit windSpeedUnit() const override { return wind; }
    void setWindSpeedUnit(SpeedUnit value) override { wind = value; }
    TempUnit temperatureUnit() const override { return temperature; }
    void setTemperatureUnit(TempUnit value) override { temperature = value; }
    SpeedUnit visibilityUnit() const override { return visibility; }
    void setVisibilityUnit(SpeedUnit value) override { visibility = value; }
    QuantityUnit pressureUnit() const override { return pressure; }
    void setPressureUnit(QuantityUnit value) override { pressure = value; }
    LocationAccessStatus locationAccessStatus() const override { return access; }
    void setLocationAccessStatus(LocationAccessStatus value) override { access = value; }
    std::optional<Location> currentLocation() const override { return location; }
    void setCurrentLocation(const std::optional<Location>& value) override { location = value; }
    bool isFirstTimeUser() const override { return firstTimeUser; }
    void setIsFirstTimeUser(bool value) override { firstTimeUser = value; }
    bool isFirstLaunch() const override { return firstLaunch; }
    void setIsFirstLaunch(bool value) override { firstLaunch = value; }
    bool hasFavouriteLocations() const override { return favourites; }
    void setHasFavouriteLocations(bool value) override { favourites = value; }
};

} // namespace kivo::test
