/*
 * Builds fixed forecast documents for the bench: an hourly series, a daily series, and a
 * current-conditions snapshot that holds both. Every field is computed from the loop index with a
 * sine and modular arithmetic, and nothing reads a clock or random source, so the same arguments
 * always give identical documents. Conditions cycle through a six-entry table, readings are
 * rounded to one decimal by tenth, and timestamps come from timeText as an offset from a fixed
 * base day.
 */
#include "bench_documents.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace kivo::bench {
namespace {

// Metric unit codes as the provider numbers them.
constexpr std::int64_t kCelsius = 17, kKilometres = 6, kKilometresPerHour = 7;

// One weather condition. Its precipitation flag decides the probabilities, hours and type strings
// that half and hourlyDocument fill in.
struct Condition {
    std::int64_t icon;
    std::string_view phrase;
    std::string_view longPhrase;
    bool precipitation;
};

constexpr std::array<Condition, 6> kConditions{{
    {1, "Sunny", "Plenty of sunshine with a gentle breeze", false},
    {3, "Partly sunny", "Partly sunny; a light wind from the west in the afternoon", false},
    {7, "Cloudy", "Cloudy and cool with a chance of a passing shower late", false},
    {12, "Showers", "Cloudy with a couple of showers, mainly this afternoon", true},
    {18, "Rain", "Periods of rain, heavy at times, with a gusty wind from the south-west", true},
    {35, "Partly cloudy", "Partly cloudy and chilly; patchy fog forming towards dawn", false},
}};

// One decimal, as the provider sends its readings.
double tenth(double value) {
    // Scales, rounds half away from zero, then scales back: 3.76 becomes 37.6, then 38, then 3.8.
    return std::round(value * 10) / 10;
}

std::string timeText(int dayOffset, int hour, int minute) {
    char buffer[40];
    // %02d pads the day, hour and minute to two digits, and forty bytes hold the fixed-width text
    // with room to spare. dayOffset is added straight to the base day.
    std::snprintf(buffer, sizeof buffer, "2026-12-%02dT%02d:%02d:00+01:00", 13 + dayOffset, hour, minute);
    return buffer;
}

std::string dateText(int dayOffset, int hour) {
    return timeText(dayOffset, hour, 0);
}

HourlyTemperature reading(double value, std::int64_t unitType) {
    return {tenth(value), unitType};
}

TemperatureUnit temperatureUnit(double value) {
    return {tenth(value), std::string("C"), kCelsius};
}

Day half(int day, bool night) {
    // The day half picks day*5, plus 3 at night, modulo 6. For day 2, the daytime pick is 10 % 6 =
    // 4 (Rain) and the night pick is 13 % 6 = 1 (Partly sunny). The rainy day then gets
    // probability 40 + 14 % 50 = 54.
    const Condition& c = kConditions[(day * 5 + (night ? 3 : 0)) % kConditions.size()];
    const std::int64_t probability = c.precipitation ? 40 + (day * 7) % 50 : (day * 3) % 20;
    Day d;
    // Night icons are the matching day icon plus 30.
    d.icon = c.icon + (night ? 30 : 0);
    d.iconPhrase = std::string(c.phrase);
    d.hasPrecipitation = c.precipitation;
    d.precipitationType = std::string(c.precipitation ? "Rain" : "None");
    d.precipitationIntensity = std::string(c.precipitation ? "Moderate" : "None");
    d.shortPhrase = std::string(c.phrase) + (night ? " tonight" : " today");
    d.longPhrase = std::string(c.longPhrase);
    d.precipitationProbability = probability;
    d.thunderstormProbability = probability / 5;
    d.rainProbability = probability;
    d.snowProbability = (day % 4 == 0) ? 3 : 0;
    d.iceProbability = (day % 6 == 0) ? 1 : 0;
    d.hoursOfPrecipitation = c.precipitation ? tenth(1.5 + day % 4 * 0.7) : 0.0;
    d.hoursOfRain = c.precipitation ? tenth(1.0 + day % 3 * 0.9) : 0.0;
    d.hoursOfSnow = 0;
    d.hoursOfIce = 0;
    d.cloudCover = 20 + (day * 13 + (night ? 9 : 0)) % 80;
    // Subtracting floor(day*3.7/25)*25 keeps the added part in [0, 25). For day 7, 25.9 wraps to
    // 0.9, so the maximum speed is 10.2.
    d.wind = DayWind{MaximumSpeed{tenth(9.3 + (day * 3.7) - std::floor(day * 3.7 / 25) * 25)}};
    return d;
}

} // namespace

HourlyItemForecast hourlyDocument(int hours) {
    HourlyItemForecast document;
    for (int i = 0; i < hours; ++i) {
        // Hours start at 14 and wrap at 24, and (14+i)/24 moves the date on by a day. For i = 10,
        // the hour is 0 and the day offset is 1.
        const int hour = (14 + i) % 24;
        // The curve peaks at hour 15 and bottoms out at hour 3. For i = 1 (hour 15), daily = 1 and
        // the temperature is 4.2 + 3.8 + 0.3 = 8.3.
        const double daily = std::sin((hour - 9) * 3.14159265 / 12);
        // The condition changes every five hours.
        const Condition& c = kConditions[(i / 5) % kConditions.size()];
        Hourly h;
        h.date = dateText((14 + i) / 24, hour);
        h.icon = c.icon;
        h.temperature = reading(4.2 + 3.8 * daily + (i % 7) * 0.3, kCelsius);
        h.realFeelTemperature = reading(1.1 + 4.1 * daily + (i % 5) * 0.4, kCelsius);
        h.visibility = reading(c.precipitation ? 9.7 : 16.1, kKilometres);
        h.wind = HourlyWind{reading(11.1 + (i % 9) * 1.9, kKilometresPerHour)};
        // The UV index is 1 only from hour 10 through hour 14, both included.
        h.uvIndex = hour >= 10 && hour <= 14 ? 1 : 0;
        h.uvIndexText = "Low";
        h.relativeHumidity = 68 + (i * 7) % 30;
        h.precipitationProbability = c.precipitation ? 45 + (i * 3) % 40 : (i * 3) % 15;
        h.thunderstormProbability = c.precipitation ? (i % 4) * 3 : 0;
        h.rainProbability = h.precipitationProbability;
        h.snowProbability = (i % 11 == 0) ? 2 : 0;
        document.forecast.hourly.push_back(std::move(h));
    }
    return document;
}

DailyItemForecast dailyDocument(int days) {
    DailyItemForecast document;
    document.source = "AccuWeather";
    document.expires = "2026-12-13T15:12:47.000+0000";
    // Every day carries these same six air and pollen entries, each with value 1.
    constexpr std::array<std::pair<AirPollenName, std::string_view>, 6> pollen{{
        {AirPollenName::airQuality, "Good"},
        {AirPollenName::grass, "Low"},
        {AirPollenName::mold, "Low"},
        {AirPollenName::ragweed, "Low"},
        {AirPollenName::tree, "Low"},
        {AirPollenName::uvIndex, "Low"},
    }};
    for (int day = 0; day < days; ++day) {
        DailyItem d;
        d.date = dateText(day, 7);
        d.sun =
            Sun{timeText(day, 8, 31 + day % 5), timeText(day, 16, 25 + day % 4), tenth(3.4 + day % 6 * 0.8)};
        d.moon = Moon{timeText(day, (2 + day) % 24, (13 * day) % 60),
                      timeText(day, (13 + day) % 24, (29 * day) % 60)};
        // base cycles over five steps from 3.0 to 8.2. Day 0 gets a minimum of -1.6 and a maximum
        // of 5.7, with real-feel values of -5.1 and 3.6.
        const double base = 3.0 + (day % 5) * 1.3;
        d.temperature = DailyTemperature{temperatureUnit(base - 4.6), temperatureUnit(base + 2.7)};
        d.realFeelTemperature = DailyTemperature{temperatureUnit(base - 8.1), temperatureUnit(base + 0.6)};
        std::vector<AirPollen> figures;
        for (const auto& [name, category] : pollen)
            figures.push_back(AirPollen{name, std::string(category), std::int64_t(1)});
        d.airAndPollen = std::move(figures);
        d.day = half(day, false);
        d.night = half(day, true);
        document.forecast.daily.push_back(std::move(d));
    }
    return document;
}

WeatherData snapshotDocument() {
    // Pairs a metric reading with its imperial counterpart. The figures are passed as given and
    // never converted here.
    const auto units = [](float metric, const char* metricUnit, float imperial, const char* imperialUnit) {
        return UnitSystem{UnitData{metric, std::string(metricUnit)},
                          UnitData{imperial, std::string(imperialUnit)}};
    };
    CurrentWeather current;
    current.weatherIconText = "Mostly cloudy";
    current.weatherIcon = 6;
    current.temperature = units(4.4f, "C", 39.9f, "F");
    current.temperatureFeel = units(1.2f, "C", 34.2f, "F");
    current.cloud = Cloud{std::int64_t(82)};
    current.humidity = 81;
    current.sun = RiseSetData{Time{timeText(0, 8, 31)}, Time{timeText(0, 16, 25)}};
    current.moon = RiseSetData{Time{timeText(0, 2, 13)}, Time{timeText(0, 13, 47)}};
    current.pressure = Pressure{units(1016.6f, "mb", 30.02f, "inHg"), Tendency{std::string("Falling")}};
    current.airQuality =
        AirQuality{std::int64_t(27), std::string("Good"), std::int64_t(1), std::string("Ozone")};
    current.uvIndex = UVIndex{std::string("Low"), std::int64_t(0)};
    current.visibility = units(16.1f, "km", 10.0f, "mi");
    current.rain = Rain{std::int64_t(20)};
    current.wind = Wind{units(14.8f, "km/h", 9.2f, "mi/h")};

    WeatherData snapshot;
    snapshot.expires = "2026-12-13T15:12:47.000+0000";
    snapshot.locationName = "178087";
    snapshot.locationType = "city";
    // Both series are built with their default counts, so the snapshot's forecasts match what the
    // standalone calls return without arguments.
    snapshot.dailyForecast = dailyDocument();
    snapshot.hourlyForecast = hourlyDocument();
    snapshot.current = std::move(current);
    return snapshot;
}

} // namespace kivo::bench
