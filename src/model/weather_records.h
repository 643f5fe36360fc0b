#pragma once
// Records of the gateway's weather documents: the info answer (WeatherDataDTO), the daily and hourly
// forecast documents, and the snapshot assembled from them (WeatherData), which is also the cached form.
// Every field is optional unless its type is not; JSON keys live in the field tables of json_schema.h.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

using Text = std::optional<std::string>;
using Integer = std::optional<std::int64_t>;
using Real = std::optional<double>;
using Real32 = std::optional<float>;
using Flag = std::optional<bool>;

// ---- current conditions -------------------------------------------------------------------------

struct UnitData {
    Real32 value;
    Text unit;
    bool operator==(const UnitData&) const = default;
};

struct UnitSystem {
    std::optional<UnitData> metric;
    std::optional<UnitData> imperial;
    bool operator==(const UnitSystem&) const = default;
};

struct Cloud {
    Integer percentage;
    bool operator==(const Cloud&) const = default;
};

struct Time {
    Text datetime;
    bool operator==(const Time&) const = default;
};

struct RiseSetData {
    std::optional<Time> rise;
    std::optional<Time> set;
    bool operator==(const RiseSetData&) const = default;
};

struct Tendency {
    Text text;
    bool operator==(const Tendency&) const = default;
};

struct Pressure {
    std::optional<UnitSystem> measure;
    std::optional<Tendency> tendency;
    bool operator==(const Pressure&) const = default;
};

struct AirQuality {
    Integer value;
    Text category;
    Integer categoryValue;
    Text type;
    bool operator==(const AirQuality&) const = default;
};

struct UVIndex {
    Text text;
    Integer value;
    bool operator==(const UVIndex&) const = default;
};

struct Rain {
    Integer probability;
    bool operator==(const Rain&) const = default;
};

struct Wind {
    std::optional<UnitSystem> speed;
    bool operator==(const Wind&) const = default;
};

struct CurrentWeather {
    Text weatherIconText;
    Integer weatherIcon;
    std::optional<UnitSystem> temperature;
    std::optional<UnitSystem> temperatureFeel;
    std::optional<Cloud> cloud;
    Integer humidity;
    std::optional<RiseSetData> sun;
    std::optional<RiseSetData> moon;
    std::optional<Pressure> pressure;
    std::optional<AirQuality> airQuality;
    std::optional<UVIndex> uvIndex;
    std::optional<UnitSystem> visibility;
    std::optional<Rain> rain;
    std::optional<Wind> wind;
    bool operator==(const CurrentWeather&) const = default;
};

// ---- the short lists of the info answer (decoded for validation, then dropped) ------------------

struct HourlyForecast {
    Text weatherIconText;
    Integer weatherIcon;
    Integer cloudPercentage;
    Text datetime;
    Real epochtime;
    std::optional<UnitSystem> temperature;
    std::optional<UnitSystem> temperatureFeel;
    bool operator==(const HourlyForecast&) const = default;
};

struct DailyForecastTemperature {
    std::optional<UnitSystem> minimum;
    std::optional<UnitSystem> maximum;
    bool operator==(const DailyForecastTemperature&) const = default;
};

struct DailyForecast {
    Text weatherIconText;
    Integer weatherIcon;
    Integer cloudPercentage;
    Text datetime;
    Real epochtime;
    std::optional<DailyForecastTemperature> temperature;
    std::optional<DailyForecastTemperature> temperatureFeel;
    bool operator==(const DailyForecast&) const = default;
};

// ---- the daily forecast document ----------------------------------------------------------------

struct Sun {
    Text rise;
    Text sunSet; // JSON key "set"
    Real hours;
    bool operator==(const Sun&) const = default;
};

struct Moon {
    Text rise;
    Text moonSet; // JSON key "set"
    bool operator==(const Moon&) const = default;
};

struct TemperatureUnit {
    Real value;
    Text unit;
    Integer unitType;
    bool operator==(const TemperatureUnit&) const = default;
};

struct DailyTemperature {
    std::optional<TemperatureUnit> minimum;
    std::optional<TemperatureUnit> maximum;
    bool operator==(const DailyTemperature&) const = default;
};

enum class AirPollenName { airQuality, grass, mold, ragweed, tree, uvIndex };

struct AirPollen {
    std::optional<AirPollenName> name;
    Text category;
    Integer categoryValue;
    bool operator==(const AirPollen&) const = default;
};

struct MaximumSpeed {
    Real value;
    bool operator==(const MaximumSpeed&) const = default;
};

struct DayWind {
    std::optional<MaximumSpeed> speed;
    bool operator==(const DayWind&) const = default;
};

struct Day {
    Integer icon;
    Text iconPhrase;
    Flag hasPrecipitation;
    Text precipitationType;
    Text precipitationIntensity;
    Text shortPhrase;
    Text longPhrase;
    Integer precipitationProbability;
    Integer thunderstormProbability;
    Integer rainProbability;
    Integer snowProbability;
    Integer iceProbability;
    Real hoursOfPrecipitation;
    Real hoursOfRain;
    Integer hoursOfSnow;
    Integer hoursOfIce;
    Integer cloudCover;
    std::optional<DayWind> wind;
    bool operator==(const Day&) const = default;
};

struct DailyItem {
    std::string date;
    std::optional<Sun> sun;
    std::optional<Moon> moon;
    std::optional<DailyTemperature> temperature;
    std::optional<DailyTemperature> realFeelTemperature;
    std::optional<std::vector<AirPollen>> airAndPollen;
    std::optional<Day> day;
    std::optional<Day> night;
    bool operator==(const DailyItem&) const = default;
};

// Days are the same list when they have the same dates in the same order.
struct ForecastDaily {
    std::vector<DailyItem> daily;
    bool operator==(const ForecastDaily& other) const;
};

struct DailyItemForecast {
    std::string source;
    std::string expires;
    ForecastDaily forecast;
    bool operator==(const DailyItemForecast&) const = default;
};

// ---- the hourly forecast document ---------------------------------------------------------------

// Carries temperature, felt temperature, visibility and wind speed alike.
struct HourlyTemperature {
    double value = 0;
    std::int64_t unitType = 0;
    bool operator==(const HourlyTemperature&) const = default;
};

struct HourlyWind {
    std::optional<HourlyTemperature> speed;
    bool operator==(const HourlyWind&) const = default;
};

// Hours are identified by their date text.
struct Hourly {
    std::string date;
    Integer icon;
    std::optional<HourlyTemperature> temperature;
    std::optional<HourlyTemperature> realFeelTemperature;
    std::optional<HourlyTemperature> visibility;
    std::optional<HourlyWind> wind;
    Integer uvIndex;
    Text uvIndexText;
    Integer relativeHumidity;
    Integer precipitationProbability;
    Integer thunderstormProbability;
    Integer rainProbability;
    Integer snowProbability;
    bool operator==(const Hourly& other) const { return date == other.date; }
};

struct ForecastHourly {
    std::vector<Hourly> hourly;
    bool operator==(const ForecastHourly&) const = default;
};

struct HourlyItemForecast {
    ForecastHourly forecast;
    bool operator==(const HourlyItemForecast&) const = default;
};

// ---- the info answer and the assembled snapshot -------------------------------------------------

struct WeatherDataDTO {
    Text expires;
    Text locationName;
    Text locationType;
    std::optional<std::vector<DailyForecast>> dailyForecast;
    std::optional<std::vector<HourlyForecast>> hourlyForecast;
    std::optional<CurrentWeather> current;
    bool operator==(const WeatherDataDTO&) const = default;
};

struct WeatherData {
    Text expires;
    Text locationName; // the location code that was requested, not the gateway's display name
    Text locationType;
    std::optional<DailyItemForecast> dailyForecast;
    std::optional<HourlyItemForecast> hourlyForecast;
    std::optional<CurrentWeather> current;
    bool operator==(const WeatherData&) const = default;
};

// Builds the cached snapshot from an info answer and the two forecast documents (each absent when its
// request or decoding failed). The info answer's own name and short lists are dropped.
WeatherData assembleWeatherData(WeatherDataDTO info, std::string requestedCode,
                                std::optional<DailyItemForecast> daily,
                                std::optional<HourlyItemForecast> hourly);

} // namespace kivo
