#pragma once
// Deterministic made-up weather: every value is a pure function of the place and the instant, so the info,
// daily and hourly answers agree with each other and with themselves from one request to the next.

#include "city_catalogue.h"
// The condition phrases, units and document times the synthetic weather writes with; callers of this
// header use them too.
#include "condition_phrases.h"
#include "forecast_units.h"
#include "local_clock.h"

#include "model/location_records.h"

#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace kivo::gatewaysim {

enum class Precipitation { none, rain, snow, mixed, ice };

// The weather at one instant, in metric units.
struct WeatherSample {
    std::int64_t time = 0;        // seconds since 1970 UTC
    double temperature = 0;       // °C
    double feelsLike = 0;         // °C
    double cloud = 0;             // 0…1
    double precipitationRate = 0; // mm/h
    Precipitation precipitation = Precipitation::none;
    bool thunder = false;
    bool fog = false;
    double precipitationChance = 0; // 0…1
    double thunderChance = 0;       // 0…1
    double humidity = 0;            // percent
    double wind = 0;                // km/h
    double pressure = 0;            // hPa
    double pressureChange = 0;      // hPa over the last six hours
    double visibility = 0;          // km
    double sunElevation = 0;        // degrees
    double uvIndex = 0;
    bool isDay = false;
    int icon = 1;
};

class SyntheticWeather {
public:
    explicit SyntheticWeather(const Place& place);

    // The weather at an instant; between whole hours it is interpolated, so it never leaves the range of
    // the hourly forecast around it.
    WeatherSample at(std::int64_t unixSeconds) const;

    WeatherDataDTO info(std::int64_t nowMs, std::int64_t ttlSeconds, const std::string& language) const;
    DailyItemForecast daily(std::int64_t nowMs, int days, bool metric, std::int64_t ttlSeconds,
                            const std::string& language) const;
    HourlyItemForecast hourly(std::int64_t nowMs, int hours, bool metric) const;
    // The place with its current condition, today's range and its local time.
    Location location(std::int64_t nowMs, const std::string& language) const;

    // Local wall-clock text with the place's offset, e.g. 2026-12-13T14:00:00+01:00.
    std::string localText(std::int64_t unixSeconds) const;
    // Sunrise and sunset of the local day that contains the instant; absent during polar day or night.
    std::optional<std::pair<std::int64_t, std::int64_t>> sunTimes(std::int64_t unixSeconds) const;

private:
    WeatherSample hourSample(std::int64_t hourStart) const;
    double noise(double hours, int channel) const;
    std::int64_t localMidnight(std::int64_t unixSeconds) const;
    int offsetAt(std::int64_t unixSeconds) const;

    const Place& m_place;
    std::uint64_t m_seed;
    QTimeZone m_zone;
};

} // namespace kivo::gatewaysim
