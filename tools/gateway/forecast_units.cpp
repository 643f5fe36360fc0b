/*
 * Converts the forecasts' metric measures into the values the documents carry. The rounding
 * helpers feed temperatureIn and distanceIn, and every builder below goes through those two, so a
 * value is converted and rounded in one place. The dual builders put both systems into one
 * UnitSystem. The temperatureUnit and hourly builders pick one system by the metric flag and
 * attach that system's unit code.
 */
#include "forecast_units.h"

#include <cmath>

namespace kivo::gatewaysim {

// C++ division truncates towards zero, so the quotient drops by one when there is a remainder and
// the signs differ: floorDiv(-1, 3600) is -1, not 0, while floorDiv(7199, 3600) stays 1; b must
// not be zero.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Scales by ten, rounds and scales back: 21.46 becomes 214.6, rounds to 215 and gives 21.5.
double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}

double toFahrenheit(double celsius) {
    return celsius * 9.0 / 5.0 + 32.0;
}

Integer whole(std::optional<double> v) {
    return v ? Integer(std::llround(*v)) : std::nullopt;
}

double temperatureIn(double celsius, bool metric) {
    // Metric rounds after nothing is converted; imperial converts first and then rounds whole:
    // 21.3 °C gives 21.3 or 70.34, which is shown as 70.
    return metric ? round1(celsius) : std::round(toFahrenheit(celsius));
}

double distanceIn(double km, bool metric) {
    // Rounding comes after the conversion, so 10 km reads 10.0 or 6.2137…, which is shown as 6.2;
    // the same path serves km/h to mi/h.
    return round1(metric ? km : km / kMileKm);
}

UnitSystem dual(double metric, std::string metricUnit, double imperial, std::string imperialUnit) {
    return UnitSystem{UnitData{static_cast<float>(metric), std::move(metricUnit)},
                      UnitData{static_cast<float>(imperial), std::move(imperialUnit)}};
}

UnitSystem dualTemperature(double celsius) {
    return dual(temperatureIn(celsius, true), "C", temperatureIn(celsius, false), "F");
}

std::optional<UnitSystem> dualTemperature(std::optional<double> celsius) {
    if (!celsius)
        return std::nullopt;
    return dualTemperature(*celsius);
}

UnitSystem dualDistance(double km) {
    return dual(distanceIn(km, true), "km", distanceIn(km, false), "mi");
}

UnitSystem dualSpeed(double kmh) {
    return dual(distanceIn(kmh, true), "km/h", distanceIn(kmh, false), "mi/h");
}

UnitSystem pressureUnits(double hectopascals) {
    // 1013.25 hPa gives 1013 mb, and 1013.25 × 0.02953 = 29.921…, which rounds to hundredths as
    // 29.92 inHg.
    constexpr double kInchesOfMercuryPerHectopascal = 0.0295300;
    return dual(std::round(hectopascals), "mb",
                std::round(hectopascals * kInchesOfMercuryPerHectopascal * 100.0) / 100.0, "inHg");
}

// A change of exactly ±1.0 still reads Steady; only a change strictly beyond it counts as a trend.
std::string_view pressureTendency(double change) {
    if (change > 1.0)
        return "Rising";
    if (change < -1.0)
        return "Falling";
    return "Steady";
}

TemperatureUnit temperatureUnit(double celsius, bool metric) {
    return TemperatureUnit{temperatureIn(celsius, metric), metric ? "C" : "F",
                           metric ? kCelsius : kFahrenheit};
}

std::optional<TemperatureUnit> temperatureUnit(std::optional<double> celsius, bool metric) {
    if (!celsius)
        return std::nullopt;
    return temperatureUnit(*celsius, metric);
}

HourlyTemperature hourlyTemperature(double celsius, bool metric) {
    return HourlyTemperature{temperatureIn(celsius, metric), metric ? kCelsius : kFahrenheit};
}

HourlyTemperature hourlyDistance(double km, bool metric) {
    return HourlyTemperature{distanceIn(km, metric), metric ? kKilometres : kMiles};
}

HourlyTemperature hourlySpeed(double kmh, bool metric) {
    return HourlyTemperature{distanceIn(kmh, metric), metric ? kKmPerHour : kMilesPerHour};
}

} // namespace kivo::gatewaysim
