#pragma once
// The units every provider writes its documents in: each value in both systems (metric and imperial) or
// in the one a request asks for, with the unit codes the documents carry, rounded as the app shows them.
// Both the synthetic weather and the public-forecast adapter build their numbers here, so a value reads
// the same whichever of them made it.

#include "model/location_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo::gatewaysim {

// Unit codes the forecast documents carry.
inline constexpr std::int64_t kCelsius = 17, kFahrenheit = 18, kKilometres = 6, kMiles = 2, kKmPerHour = 7,
                              kMilesPerHour = 9;
// Kilometres in a mile.
inline constexpr double kMileKm = 1.609344;

// a / b rounded towards negative infinity, so instants before 1970 fall into the right hour and day.
std::int64_t floorDiv(std::int64_t a, std::int64_t b);
// To one decimal, halves away from zero.
double round1(double v);
double toFahrenheit(double celsius);
// To the nearest whole number; absent stays absent.
Integer whole(std::optional<double> v);

// A temperature as the system asks for it: Celsius to one decimal, Fahrenheit whole.
double temperatureIn(double celsius, bool metric);
// A distance in kilometres, or a speed in km/h, as the system asks for it: to one decimal, in miles
// (per hour) for the imperial one.
double distanceIn(double km, bool metric);

UnitSystem dual(double metric, std::string metricUnit, double imperial, std::string imperialUnit);
// "C" to one decimal and "F" whole.
UnitSystem dualTemperature(double celsius);
std::optional<UnitSystem> dualTemperature(std::optional<double> celsius);
// "km" and "mi", or "km/h" and "mi/h", to one decimal.
UnitSystem dualDistance(double km);
UnitSystem dualSpeed(double kmh);
// Sea-level pressure as both systems carry it: whole millibars, and inches of mercury to two decimals.
UnitSystem pressureUnits(double hectopascals);
// The word for a pressure change over six hours: more than one hectopascal either way is a trend.
std::string_view pressureTendency(double change);

// One system's value with its unit letter and code, as the daily document carries temperatures.
TemperatureUnit temperatureUnit(double celsius, bool metric);
std::optional<TemperatureUnit> temperatureUnit(std::optional<double> celsius, bool metric);

// One system's value with its unit code, as the hourly document carries its measures.
HourlyTemperature hourlyTemperature(double celsius, bool metric);
HourlyTemperature hourlyDistance(double km, bool metric);
HourlyTemperature hourlySpeed(double kmh, bool metric);

} // namespace kivo::gatewaysim
