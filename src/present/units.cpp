/*
 * Converts and formats measurements according to the user's preferences. Current readings carry
 * both a metric and an imperial side, and the wanted side is chosen per measure. Forecast numbers
 * arrive in the general unit system and are converted only when the wanted unit differs. Every
 * double reaches an integer through truncateTowardZero, which clamps non-finite and out-of-range
 * values, and a missing value is shown as 0 with its unit. The raw-text helpers map units to
 * stored strings and back.
 */
#include "units.h"

#include <cmath>
#include <limits>

namespace kivo::present {

namespace {

// The international mile in kilometres; the km/h and mph conversions share it with distances.
constexpr double kKmPerMile = 1.609344;

// The number of one side (imperial or metric) of a measure; nothing when that side or its value is missing.
std::optional<double> sideNumber(const std::optional<UnitSystem>& system, bool imperial) {
    if (!system)
        return std::nullopt;
    const auto& data = imperial ? system->imperial : system->metric;
    // Either a missing side or a side without a value gives nothing.
    if (!data || !data->value)
        return std::nullopt;
    return double(*data->value);
}

QString number(std::int64_t value) {
    return QString::number(value);
}

// A current measure's side, rounded, with its unit.
QString roundedSideText(const std::optional<UnitSystem>& system, bool imperial, const QString& suffix) {
    // A missing side is not empty text: it shows as "0" with the suffix.
    return number(roundHalfAwayFromZero(sideNumber(system, imperial).value_or(0))) + suffix;
}

bool generalImperial(const KeyValueStorageProtocol& prefs) {
    return prefs.unitSystem() == DeviceUnitSystem::imperial;
}

// A forecast distance (or distance an hour), given in the general unit system, in miles or kilometres.
double inWantedDistanceUnit(const KeyValueStorageProtocol& prefs, double value, bool wantedMiles) {
    const bool general = generalImperial(prefs);
    // Conversion happens only when the general system and the wanted unit differ; the speed
    // helpers are used because the factor is the same for distances.
    if (!general && wantedMiles)
        return kmhToMph(value);
    if (general && !wantedMiles)
        return mphToKmh(value);
    return value;
}

} // namespace

QString rawValue(SpeedUnit unit) {
    return unit == SpeedUnit::kilometers ? QStringLiteral("km") : "mi";
}
QString rawValue(TempUnit unit) {
    return unit == TempUnit::centigrades ? QStringLiteral(u"\u00BAC") : QStringLiteral(u"\u00BAF");
}
QString rawValue(QuantityUnit unit) {
    return unit == QuantityUnit::milibar ? QStringLiteral("mb") : "hPa";
}

// Each parser tries the candidates in turn and compares with rawValue exactly, so a string not
// produced by rawValue gives nothing.
std::optional<SpeedUnit> speedUnitFromRaw(const QString& raw) {
    for (auto unit : {SpeedUnit::kilometers, SpeedUnit::miles})
        if (rawValue(unit) == raw)
            return unit;
    return std::nullopt;
}
std::optional<TempUnit> tempUnitFromRaw(const QString& raw) {
    // The temperature raw forms use U+00BA, so a text written with the degree sign U+00B0 matches
    // neither unit.
    for (auto unit : {TempUnit::centigrades, TempUnit::fahrenheit})
        if (rawValue(unit) == raw)
            return unit;
    return std::nullopt;
}
std::optional<QuantityUnit> quantityUnitFromRaw(const QString& raw) {
    for (auto unit : {QuantityUnit::milibar, QuantityUnit::hectopascal})
        if (rawValue(unit) == raw)
            return unit;
    return std::nullopt;
}

std::int64_t truncateTowardZero(double value) {
    if (!std::isfinite(value))
        return 0;
    // 2^63 is exact in a double; anything at or beyond it would be undefined to convert.
    constexpr double kLimit = 9223372036854775808.0;
    // The clamp yields INT64_MAX for 1e300 and INT64_MIN for −1e300, and non-finite input has
    // already given 0.
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

std::int64_t roundHalfAwayFromZero(double value) {
    // std::round rounds halves away from zero (2.5 → 3, −2.5 → −3), and the clamp then keeps the
    // result in range.
    return truncateTowardZero(std::round(value));
}

double celsiusToFahrenheit(double celsius) {
    return celsius * 9.0 / 5.0 + 32.0;
}
double fahrenheitToCelsius(double fahrenheit) {
    return (fahrenheit - 32.0) * 5.0 / 9.0;
}
double kmhToMph(double kmh) {
    return kmh / kKmPerMile;
}
double mphToKmh(double mph) {
    return mph * kKmPerMile;
}

QString unitSuffix(const KeyValueStorageProtocol& prefs, MeasurementUnit unit) {
    const bool imperial = generalImperial(prefs);
    switch (unit) {
    case MeasurementUnit::distance:
        return imperial ? QStringLiteral(" mi") : QStringLiteral(" km");
    case MeasurementUnit::speed:
        return imperial ? QStringLiteral(" mi/h") : QStringLiteral(" km/h");
    case MeasurementUnit::pressure:
        // Pressure follows the general system: imperial devices get " hPa", metric ones " mb".
        return imperial ? QStringLiteral(" hPa") : QStringLiteral(" mb");
    case MeasurementUnit::percentage:
        return QStringLiteral("%");
    case MeasurementUnit::temperature:
        return QStringLiteral(u"\u00B0");
    }
    return {};
}

QString formatMeasure(const KeyValueStorageProtocol& prefs, std::int64_t metric, std::int64_t imperial,
                      MeasurementUnit unit) {
    // Both values arrive already converted; only the general system picks one, and the suffix
    // follows the same choice.
    return number(generalImperial(prefs) ? imperial : metric) + unitSuffix(prefs, unit);
}

std::int64_t forecastTemperatureValue(const KeyValueStorageProtocol& prefs, double value) {
    const bool general = generalImperial(prefs);
    const bool wanted = prefs.temperatureUnit() == TempUnit::fahrenheit;
    // Only a mismatch between the general system and the wanted temperature unit converts: metric
    // general with Fahrenheit wanted turns 21.7 into 71.06, then truncation gives 71. Truncation
    // rather than rounding makes −0.5 show 0.
    if (general && !wanted)
        value = fahrenheitToCelsius(value);
    else if (!general && wanted)
        value = celsiusToFahrenheit(value);
    return truncateTowardZero(value);
}

QString forecastTemperatureText(const KeyValueStorageProtocol& prefs, std::optional<double> value) {
    return number(forecastTemperatureValue(prefs, value.value_or(0))) + QStringLiteral(u"\u00B0");
}

QString forecastWindText(const KeyValueStorageProtocol& prefs, std::optional<double> value) {
    const bool wanted = prefs.windSpeedUnit() == SpeedUnit::miles;
    // Example: 10 in a metric general system with miles wanted gives 6.21 mph, rounded to "6
    // mi/h".
    return number(roundHalfAwayFromZero(inWantedDistanceUnit(prefs, value.value_or(0), wanted))) +
           (wanted ? QStringLiteral(" mi/h") : QStringLiteral(" Km/h"));
}

QString forecastVisibilityText(const KeyValueStorageProtocol& prefs, std::optional<double> value) {
    const bool wanted = prefs.visibilityUnit() == SpeedUnit::miles;
    // Visibility truncates rather than rounds, so the same 6.21 miles shows "6 mi".
    return number(truncateTowardZero(inWantedDistanceUnit(prefs, value.value_or(0), wanted))) +
           (wanted ? QStringLiteral(" mi") : QStringLiteral(" km"));
}

std::optional<double> temperatureSide(const KeyValueStorageProtocol& prefs,
                                      const std::optional<UnitSystem>& v) {
    return sideNumber(v, prefs.temperatureUnit() == TempUnit::fahrenheit);
}

QString currentTemperatureText(const KeyValueStorageProtocol& prefs, const CurrentWeather* current,
                               const Location* location) {
    std::optional<double> value;
    if (current)
        value = temperatureSide(prefs, current->temperature);
    // The location's current temperature is read only when the current weather is missing or lacks
    // the wanted side.
    if (!value && location && location->temperature)
        value = temperatureSide(prefs, location->temperature->current);
    // Unlike the other current texts, a missing value gives empty text, and the number carries no
    // degree sign.
    return value ? number(truncateTowardZero(*value)) : QString();
}

QString currentFeelsLikeText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current) {
    const bool imperial = prefs.temperatureUnit() == TempUnit::fahrenheit;
    return roundedSideText(current.temperatureFeel, imperial, QStringLiteral(u"\u00B0"));
}

QString currentWindText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current) {
    const bool imperial = prefs.windSpeedUnit() == SpeedUnit::miles;
    // The empty optional gives the reference below something to bind to when there is no wind.
    const std::optional<UnitSystem> none;
    const auto& speed = current.wind ? current.wind->speed : none;
    return roundedSideText(speed, imperial, imperial ? QStringLiteral(" mi/h") : QStringLiteral(" km/h"));
}

QString currentVisibilityText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current) {
    const bool imperial = prefs.visibilityUnit() == SpeedUnit::miles;
    return roundedSideText(current.visibility, imperial,
                           imperial ? QStringLiteral(" mi") : QStringLiteral(" km"));
}

QString currentPressureText(const KeyValueStorageProtocol& prefs, const CurrentWeather& current) {
    // The hectopascal preference selects the imperial side; any other preference reads the metric
    // side in millibars.
    const bool imperial = prefs.pressureUnit() == QuantityUnit::hectopascal;
    const std::optional<UnitSystem> none;
    const auto& measure = current.pressure ? current.pressure->measure : none;
    // The imperial side is in inches of mercury, so it is named so.
    return roundedSideText(measure, imperial, imperial ? QStringLiteral(" inHg") : QStringLiteral(" mb"));
}

} // namespace kivo::present
