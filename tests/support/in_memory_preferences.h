/*
 * Keeps every preference in a public field of one object that implements the key-value storage
 * protocol. Each getter returns its field; each setter writes the field, emits changed with the
 * key of that one preference and reports success, so a listener sees exactly one signal per setter
 * call. Tests can also assign fields directly, or call setAll, with no signal at all. That lets
 * them prepare a state before connecting, or change a unit without announcing it.
 */
#pragma once
// A preferences store held in memory, for tests of rules that read unit choices. Every getter returns
// what was last set, so a test can change a unit between two formatting calls; the setters announce the
// change as the real store does, while assigning a field directly changes the value silently.

#include "model/preferences.h"

namespace kivo::test {

class InMemoryPreferences final : public KeyValueStorageProtocol {
public:
    // Defaults describe a metric device whose location access is not yet determined, with no
    // stored location, a first-time user on first launch, and no favourites.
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

    // Switches every unit field together without emitting changed, so connected listeners keep
    // what they last read. Metric gives kilometers for wind and visibility, centigrades and
    // milibar. Imperial gives miles, fahrenheit and hectopascal.
    void setAll(bool metric) {
        system = metric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial;
        wind = visibility = metric ? SpeedUnit::kilometers : SpeedUnit::miles;
        temperature = metric ? TempUnit::centigrades : TempUnit::fahrenheit;
        pressure = metric ? QuantityUnit::milibar : QuantityUnit::hectopascal;
    }

    DeviceUnitSystem unitSystem() const override { return system; }
    // The field is written before the signal, so a slot connected to changed already reads the new
    // value through the getter. Every setter below follows this order and sends only its own key.
    bool setUnitSystem(DeviceUnitSystem value) override {
        system = value;
        emit changed(PreferenceKey::isUnitSystemMetric);
        return true;
    }
    SpeedUnit windSpeedUnit() const override { return wind; }
    bool setWindSpeedUnit(SpeedUnit value) override {
        wind = value;
        emit changed(PreferenceKey::windSpeedIsMetric);
        return true;
    }
    TempUnit temperatureUnit() const override { return temperature; }
    bool setTemperatureUnit(TempUnit value) override {
        temperature = value;
        emit changed(PreferenceKey::temperatureUnitIsMetric);
        return true;
    }
    SpeedUnit visibilityUnit() const override { return visibility; }
    bool setVisibilityUnit(SpeedUnit value) override {
        visibility = value;
        emit changed(PreferenceKey::visibilityUnitIsMetric);
        return true;
    }
    QuantityUnit pressureUnit() const override { return pressure; }
    bool setPressureUnit(QuantityUnit value) override {
        pressure = value;
        emit changed(PreferenceKey::pressureUnitIsMetric);
        return true;
    }
    LocationAccessStatus locationAccessStatus() const override { return access; }
    bool setLocationAccessStatus(LocationAccessStatus value) override {
        access = value;
        emit changed(PreferenceKey::isLocationAccessGranted);
        return true;
    }
    std::optional<Location> currentLocation() const override { return location; }
    // The location is optional: setting std::nullopt clears it and still emits currentLocation.
    bool setCurrentLocation(const std::optional<Location>& value) override {
        location = value;
        emit changed(PreferenceKey::currentLocation);
        return true;
    }
    bool isFirstTimeUser() const override { return firstTimeUser; }
    bool setIsFirstTimeUser(bool value) override {
        firstTimeUser = value;
        emit changed(PreferenceKey::isFirstTimeUser);
        return true;
    }
    bool isFirstLaunch() const override { return firstLaunch; }
    bool setIsFirstLaunch(bool value) override {
        firstLaunch = value;
        emit changed(PreferenceKey::isFirstLaunch);
        return true;
    }
    bool hasFavouriteLocations() const override { return favourites; }
    bool setHasFavouriteLocations(bool value) override {
        favourites = value;
        emit changed(PreferenceKey::hasFavouriteLocations);
        return true;
    }
};

} // namespace kivo::test
