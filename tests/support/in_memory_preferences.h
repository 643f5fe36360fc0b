#pragma once
// A preferences store held in memory, for tests of rules that read unit choices. Every getter returns
// what was last set, so a test can change a unit between two formatting calls; the setters announce the
// change as the real store does, while assigning a field directly changes the value silently.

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
    void setUnitSystem(DeviceUnitSystem value) override {
        system = value;
        emit changed(PreferenceKey::isUnitSystemMetric);
    }
    SpeedUnit windSpeedUnit() const override { return wind; }
    void setWindSpeedUnit(SpeedUnit value) override {
        wind = value;
        emit changed(PreferenceKey::windSpeedIsMetric);
    }
    TempUnit temperatureUnit() const override { return temperature; }
    void setTemperatureUnit(TempUnit value) override {
        temperature = value;
        emit changed(PreferenceKey::temperatureUnitIsMetric);
    }
    SpeedUnit visibilityUnit() const override { return visibility; }
    void setVisibilityUnit(SpeedUnit value) override {
        visibility = value;
        emit changed(PreferenceKey::visibilityUnitIsMetric);
    }
    QuantityUnit pressureUnit() const override { return pressure; }
    void setPressureUnit(QuantityUnit value) override {
        pressure = value;
        emit changed(PreferenceKey::pressureUnitIsMetric);
    }
    LocationAccessStatus locationAccessStatus() const override { return access; }
    void setLocationAccessStatus(LocationAccessStatus value) override {
        access = value;
        emit changed(PreferenceKey::isLocationAccessGranted);
    }
    std::optional<Location> currentLocation() const override { return location; }
    void setCurrentLocation(const std::optional<Location>& value) override {
        location = value;
        emit changed(PreferenceKey::currentLocation);
    }
    bool isFirstTimeUser() const override { return firstTimeUser; }
    void setIsFirstTimeUser(bool value) override {
        firstTimeUser = value;
        emit changed(PreferenceKey::isFirstTimeUser);
    }
    bool isFirstLaunch() const override { return firstLaunch; }
    void setIsFirstLaunch(bool value) override {
        firstLaunch = value;
        emit changed(PreferenceKey::isFirstLaunch);
    }
    bool hasFavouriteLocations() const override { return favourites; }
    void setHasFavouriteLocations(bool value) override {
        favourites = value;
        emit changed(PreferenceKey::hasFavouriteLocations);
    }
};

} // namespace kivo::test
