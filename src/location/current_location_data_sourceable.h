#pragma once
// What the device-location service tells its delegate (the home view model): LocationManager's signals,
// connected to these calls when the delegate is set.

#include "model/preferences.h"

#include <functional>

namespace kivo {

class CurrentLocationDataSourceable {
public:
    virtual ~CurrentLocationDataSourceable() = default;
    // The platform's access state changed (also once at start); the preference is already written.
    virtual void locationAccessDidChange(LocationAccessStatus status) = 0;
    // A position, in degrees, that differs from the last one delivered.
    virtual void locationDidUpdate(double latitude, double longitude) = 0;
    // No position could be had although access is granted: show the saved places instead. Called with
    // an empty completion, at most once per process.
    virtual void loadSavedLocations(std::function<void()> completion) = 0;
};

} // namespace kivo
