/*
 * Declares, for each record type, one table pairing every JSON key with the member it fills, so
 * that both directions of coding share a single list. Each table is a Schema specialisation whose
 * static fields tuple holds one Field per entry, built by field() in the order written, and
 * HasSchema picks out the types that have such a table. Records nest: a member whose type has a
 * table of its own, such as a UnitSystem inside Wind, is itself a record on the wire. A key need
 * not match its member's name, so the key text alone decides what appears in the JSON.
 */
#pragma once
// The JSON keys of every record, declared once: decoding and encoding both walk these tables.
// A member of std::optional type is optional on the wire; any other member is required.

#include "location_records.h"

#include <string_view>
#include <tuple>

namespace kivo::json {

// One key-to-member entry. member is a pointer to data member, so a single entry can read or write
// that member on any Record instance.
template <class Record, class Member> struct Field {
    std::string_view key;
    Member Record::*member;
};

// Deduces Record and Member from the member pointer, so the tables never spell out member types;
// being constexpr, its result can live in a static constexpr tuple.
template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
    return {key, member};
}

// The primary template is left undefined, so Schema<T>::fields only names something for the types
// given a table in this file.
template <class Record> struct Schema; // specialised below; `fields` is a tuple of Field

// True exactly for the types specialised below. For every other member type, such as strings,
// numbers, vectors and enumerations, the requires-expression fails and the concept is false.
template <class T>
concept HasSchema = requires {
    Schema<T>::fields;
};

// Must be used inside namespace kivo::json, because it opens a full specialisation. R aliases
// Record so each entry can write &R::member. The entries become a tuple rather than an array
// because each Field has its own Member type.
#define KIVO_SCHEMA(Record, ...)                                                                             \
    template <> struct Schema<Record> {                                                                      \
        using R = Record;                                                                                    \
        static constexpr auto fields = std::make_tuple(__VA_ARGS__);                                         \
    }

KIVO_SCHEMA(UnitData, field("value", &R::value), field("unit", &R::unit));
KIVO_SCHEMA(UnitSystem, field("metric", &R::metric), field("imperial", &R::imperial));
KIVO_SCHEMA(Cloud, field("percentage", &R::percentage));
KIVO_SCHEMA(Time, field("datetime", &R::datetime));
KIVO_SCHEMA(RiseSetData, field("rise", &R::rise), field("set", &R::set));
KIVO_SCHEMA(Tendency, field("text", &R::text));
KIVO_SCHEMA(Pressure, field("measure", &R::measure), field("tendency", &R::tendency));
KIVO_SCHEMA(AirQuality, field("value", &R::value), field("category", &R::category),
            field("categoryValue", &R::categoryValue), field("type", &R::type));
KIVO_SCHEMA(UVIndex, field("text", &R::text), field("value", &R::value));
KIVO_SCHEMA(Rain, field("probability", &R::probability));
KIVO_SCHEMA(Wind, field("speed", &R::speed));
KIVO_SCHEMA(CurrentWeather, field("weatherIconText", &R::weatherIconText),
            field("weatherIcon", &R::weatherIcon), field("temperature", &R::temperature),
            field("temperatureFeel", &R::temperatureFeel), field("cloud", &R::cloud),
            field("humidity", &R::humidity), field("sun", &R::sun), field("moon", &R::moon),
            field("pressure", &R::pressure), field("airQuality", &R::airQuality),
            field("uvIndex", &R::uvIndex), field("visibility", &R::visibility), field("rain", &R::rain),
            field("wind", &R::wind));

KIVO_SCHEMA(HourlyForecast, field("weatherIconText", &R::weatherIconText),
            field("weatherIcon", &R::weatherIcon), field("cloudPercentage", &R::cloudPercentage),
            field("datetime", &R::datetime), field("epochtime", &R::epochtime),
            field("temperature", &R::temperature), field("temperatureFeel", &R::temperatureFeel));
KIVO_SCHEMA(DailyForecastTemperature, field("minimum", &R::minimum), field("maximum", &R::maximum));
KIVO_SCHEMA(DailyForecast, field("weatherIconText", &R::weatherIconText),
            field("weatherIcon", &R::weatherIcon), field("cloudPercentage", &R::cloudPercentage),
            field("datetime", &R::datetime), field("epochtime", &R::epochtime),
            field("temperature", &R::temperature), field("temperatureFeel", &R::temperatureFeel));

// The wire key "set" fills sunSet, and Moon below does the same with moonSet. Renaming either
// member leaves the JSON unchanged, but editing the key text changes what is read and written.
KIVO_SCHEMA(Sun, field("rise", &R::rise), field("set", &R::sunSet), field("hours", &R::hours));
KIVO_SCHEMA(Moon, field("rise", &R::rise), field("set", &R::moonSet));
KIVO_SCHEMA(TemperatureUnit, field("value", &R::value), field("unit", &R::unit),
            field("unitType", &R::unitType));
KIVO_SCHEMA(DailyTemperature, field("minimum", &R::minimum), field("maximum", &R::maximum));
KIVO_SCHEMA(AirPollen, field("name", &R::name), field("category", &R::category),
            field("categoryValue", &R::categoryValue));
KIVO_SCHEMA(MaximumSpeed, field("value", &R::value));
KIVO_SCHEMA(DayWind, field("speed", &R::speed));
KIVO_SCHEMA(Day, field("icon", &R::icon), field("iconPhrase", &R::iconPhrase),
            field("hasPrecipitation", &R::hasPrecipitation),
            field("precipitationType", &R::precipitationType),
            field("precipitationIntensity", &R::precipitationIntensity),
            field("shortPhrase", &R::shortPhrase), field("longPhrase", &R::longPhrase),
            field("precipitationProbability", &R::precipitationProbability),
            field("thunderstormProbability", &R::thunderstormProbability),
            field("rainProbability", &R::rainProbability), field("snowProbability", &R::snowProbability),
            field("iceProbability", &R::iceProbability),
            field("hoursOfPrecipitation", &R::hoursOfPrecipitation), field("hoursOfRain", &R::hoursOfRain),
            field("hoursOfSnow", &R::hoursOfSnow), field("hoursOfIce", &R::hoursOfIce),
            field("cloudCover", &R::cloudCover), field("wind", &R::wind));
// date is a plain std::string, so by the rule above it is required, and a day without a date fails
// the whole document. day and night share the Day table.
KIVO_SCHEMA(DailyItem, field("date", &R::date), field("sun", &R::sun), field("moon", &R::moon),
            field("temperature", &R::temperature), field("realFeelTemperature", &R::realFeelTemperature),
            field("airAndPollen", &R::airAndPollen), field("day", &R::day), field("night", &R::night));
KIVO_SCHEMA(ForecastDaily, field("daily", &R::daily));
// All three members are non-optional types, so source, expires and forecast are all required keys
// of the daily document.
KIVO_SCHEMA(DailyItemForecast, field("source", &R::source), field("expires", &R::expires),
            field("forecast", &R::forecast));

// Both members are plain types with zero defaults, so value and unitType are required wherever
// this record appears: temperature, realFeelTemperature, visibility and wind speed.
KIVO_SCHEMA(HourlyTemperature, field("value", &R::value), field("unitType", &R::unitType));
KIVO_SCHEMA(HourlyWind, field("speed", &R::speed));
// Only date is required. Every other key may be missing or null, which Hourly's own equality
// ignores anyway.
KIVO_SCHEMA(Hourly, field("date", &R::date), field("icon", &R::icon), field("temperature", &R::temperature),
            field("realFeelTemperature", &R::realFeelTemperature), field("visibility", &R::visibility),
            field("wind", &R::wind), field("uvIndex", &R::uvIndex), field("uvIndexText", &R::uvIndexText),
            field("relativeHumidity", &R::relativeHumidity),
            field("precipitationProbability", &R::precipitationProbability),
            field("thunderstormProbability", &R::thunderstormProbability),
            field("rainProbability", &R::rainProbability), field("snowProbability", &R::snowProbability));
KIVO_SCHEMA(ForecastHourly, field("hourly", &R::hourly));
// forecast is a plain ForecastHourly, so an hourly document without it fails. Inside it, the
// hourly list is required too.
KIVO_SCHEMA(HourlyItemForecast, field("forecast", &R::forecast));

// Shares all six keys with WeatherData below, but here dailyForecast and hourlyForecast hold the
// short lists of DailyForecast and HourlyForecast, not the full forecast documents.
KIVO_SCHEMA(WeatherDataDTO, field("expires", &R::expires), field("locationName", &R::locationName),
            field("locationType", &R::locationType), field("dailyForecast", &R::dailyForecast),
            field("hourlyForecast", &R::hourlyForecast), field("current", &R::current));
// Same keys as the info answer, yet dailyForecast and hourlyForecast hold whole DailyItemForecast
// and HourlyItemForecast documents. A cached snapshot therefore does not decode as a
// WeatherDataDTO, nor the reverse, whenever either key is present.
KIVO_SCHEMA(WeatherData, field("expires", &R::expires), field("locationName", &R::locationName),
            field("locationType", &R::locationType), field("dailyForecast", &R::dailyForecast),
            field("hourlyForecast", &R::hourlyForecast), field("current", &R::current));

KIVO_SCHEMA(Temperature, field("current", &R::current), field("minimum", &R::minimum),
            field("maximum", &R::maximum));
KIVO_SCHEMA(CountryDetails, field("id", &R::id), field("name", &R::name));
// All eleven keys are optional. Equality of Location compares only five of them, so two places
// that decode differently can still compare equal.
KIVO_SCHEMA(Location, field("locationName", &R::locationName), field("code", &R::code),
            field("provider", &R::provider), field("locationType", &R::locationType),
            field("weatherIcon", &R::weatherIcon), field("weatherIconText", &R::weatherIconText),
            field("temperature", &R::temperature), field("localTime", &R::localTime),
            field("locationCountry", &R::locationCountry), field("id", &R::id),
            field("administrativeArea", &R::administrativeArea));
KIVO_SCHEMA(CurrentLocation, field("latLong", &R::latLong), field("countryCode", &R::countryCode));
KIVO_SCHEMA(PaginationInfo, field("totalItems", &R::totalItems), field("totalPages", &R::totalPages),
            field("page", &R::page), field("pageSize", &R::pageSize));
// Every key of the list is optional, so an empty object decodes to a LocationList with nothing
// set.
KIVO_SCHEMA(LocationList, field("locationList", &R::locationList),
            field("currentLocation", &R::currentLocation), field("meta", &R::meta));

#undef KIVO_SCHEMA

} // namespace kivo::json
