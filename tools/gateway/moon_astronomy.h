#pragma once
// The moon as a forecast page shows it: its age in the month, its altitude over a place, and when it
// rises and sets there. Close enough for times to the minute, from the mean orbit and its largest terms.

#include <cstdint>
#include <optional>

namespace kivo::gatewaysim {

// Days since the last new moon, in [0, 29.53): 0 new, about 7.4 first quarter, 14.8 full.
double moonAge(std::int64_t unixSeconds);

// The moon's altitude in degrees over a place: within a few minutes of the published rise and set times.
double moonAltitude(double unixSeconds, double latitude, double longitude);

struct MoonTimes {
    std::optional<std::int64_t> rise, set;
};

// The first rise and set between two instants; either is absent on a day the moon does not cross the
// horizon that way.
MoonTimes moonTimes(std::int64_t from, std::int64_t to, double latitude, double longitude);

} // namespace kivo::gatewaysim
