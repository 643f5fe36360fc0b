#include "moon_astronomy.h"

#include <cmath>
#include <numbers>

namespace kivo::gatewaysim {
namespace {
constexpr double kRad = std::numbers::pi / 180.0;
constexpr double kSynodicMonth = 29.530588853; // days
} // namespace

double moonAge(std::int64_t unixSeconds) {
    // The Julian day of the instant, counted from the new moon of 6 January 2000.
    const double julian = static_cast<double>(unixSeconds) / 86400.0 + 2440587.5;
    return std::fmod(std::fmod(julian - 2451550.1, kSynodicMonth) + kSynodicMonth, kSynodicMonth);
}

// The moon's altitude in degrees, from its mean orbit with the largest periodic terms: within a few
// minutes of the published rise and set times, which is all a forecast page shows.
double moonAltitude(double unixSeconds, double latitude, double longitude) {
    const double d = unixSeconds / 86400.0 + 2440587.5 - 2451545.0;
    const double meanLongitude = 218.316 + 13.176396 * d;
    const double anomaly = (134.963 + 13.064993 * d) * kRad;
    const double distance = (93.272 + 13.229350 * d) * kRad;
    const double lambda = (meanLongitude + 6.289 * std::sin(anomaly)) * kRad;
    const double beta = 5.128 * std::sin(distance) * kRad;
    const double epsilon = 23.4397 * kRad;
    const double rightAscension = std::atan2(
        std::sin(lambda) * std::cos(epsilon) - std::tan(beta) * std::sin(epsilon), std::cos(lambda));
    const double declination =
        std::asin(std::sin(beta) * std::cos(epsilon) + std::cos(beta) * std::sin(epsilon) * std::sin(lambda));
    const double siderealTime = (280.16 + 360.9856235 * d + longitude) * kRad;
    const double hourAngle = siderealTime - rightAscension;
    const double lat = latitude * kRad;
    return std::asin(std::sin(lat) * std::sin(declination) +
                     std::cos(lat) * std::cos(declination) * std::cos(hourAngle)) /
           kRad;
}

// The first rise and set between two instants; either is absent on a day the moon does not cross the
// horizon that way.
MoonTimes moonTimes(std::int64_t from, std::int64_t to, double latitude, double longitude) {
    constexpr double kHorizon = 0.125; // parallax less refraction and the moon's half width
    constexpr std::int64_t kStep = 600;
    MoonTimes out;
    double before = moonAltitude(static_cast<double>(from), latitude, longitude) - kHorizon;
    for (std::int64_t t = from + kStep; t <= to && (!out.rise || !out.set); t += kStep) {
        const double after = moonAltitude(static_cast<double>(t), latitude, longitude) - kHorizon;
        if ((before < 0) != (after < 0)) {
            const auto crossing = t - kStep +
                                  static_cast<std::int64_t>(
                                      std::llround(static_cast<double>(kStep) * before / (before - after)));
            if (after >= 0 && !out.rise)
                out.rise = crossing;
            else if (after < 0 && !out.set)
                out.set = crossing;
        }
        before = after;
    }
    return out;
}

} // namespace kivo::gatewaysim
