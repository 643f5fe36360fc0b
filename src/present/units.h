#pragma once
// How numbers from weather records become text: which unit a measure is shown in, conversion, integer
// rule and suffix. Every call reads the unit preferences afresh through the storage interface, so a changed
// setting shows at the next redraw.
//
// Current conditions carry each measure in both systems and are never converted; forecast documents carry
// one value in the general unit system of their request and are converted when the measure's own
// preference differs.

#include "model/location_records.h"
#include "model/preferences.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kivo::present {

enum class MeasurementUnit { distance, speed, pressure, percentage, temperature };

// Raw texts of the unit pickers. The temperature texts start with the ordinal sign U+00BA on purpose.
QString rawValue(SpeedUnit unit);
QString rawValue(TempUnit unit);
QString rawValue(QuantityUnit unit);
std::optional<SpeedUnit> speedUnitFromRaw(const QString& raw);
std::optional<TempUnit> tempUnitFromRaw(const QString& raw);
std::optional<QuantityUnit> quantityUnitFromRaw(const QString& raw);

// 21.9 → 21, -3.7 → -3. Non-finite values give 0; values beyond the 64-bit range saturate.
std::int64_t truncateTowardZero(double value);
// 2.5 → 3, -2.5 → -3, then truncation.
std::int64_t roundHalfAwayFromZero(double value);

double celsiusToFahrenheit(double celsius);
double fahrenheitToCelsius(double fahrenheit);
// Also converts kilometres to miles: the factor is the same.
double kmhToMph(double kmh);
double mphToKmh(double mph);

// The suffix of a measure in the general unit system.
QString unitSuffix(const KeyValueStorageProtocol& prefs, MeasurementUnit unit);
QString formatMeasure(const KeyValueStorageProtocol& prefs, std::int64_t metric, std::int64_t imperial,
                      MeasurementUnit unit);

// Forecast documents (hourly and daily); a missing value counts as 0.
QString forecastTemperatureText(const KeyValueStorageProtocol& prefs, std::optional<double> value);
QString forecastWindText(const KeyValueStorageProtocol& prefs, std::optional<double> value);
QString forecastVisibilityText(const KeyValueStorageProtocol& prefs, std::optional<double> value);
// The integer a forecast temperature shows, converted to the temperature preference and truncated.
std::int64_t forecastTemperatureValue(const KeyValueStorageProtocol& prefs, double value);

// Current conditions. The main temperature has no suffix (the screen adds "°") and falls back to the
// location record's current temperature; when both are missing it is empty text.
QString currentTemperatureText(const KeyValueStorageProtocol& prefs, const CurrentWeather* current,
                               const Location* location);
QString currentFeelsLikeText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current);
QString currentWindText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current);
QString currentVisibilityText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current);
QString currentPressureText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current);

// The side of a dual-unit value the temperature preference picks, when that side has a value.
std::optional<double> temperatureSide(const KeyValueStorageProtocol& prefs,
                                      const std::optional<UnitSystem>& v);

} // namespace kivo::present
