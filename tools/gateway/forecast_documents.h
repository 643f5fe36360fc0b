#pragma once
// The gateway's documents made from a public forecast's answers as read: the info page, the daily and
// hourly forecasts and a place's entry, in the app's condition codes, words and units. What a document
// says of its source and when it expires is the adapter's to add.

#include "city_catalogue.h"
#include "forecast_columns.h"
#include "local_clock.h"

#include "model/location_records.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kivo::gatewaysim {

// What the documents of one request are made from.
struct ForecastSources {
    ForecastAnswer forecast;
    std::optional<AirAnswer> air; // absent when the air-quality answer could not be had
    std::int64_t now = 0;         // the request's instant, seconds since 1970
};

WeatherDataDTO infoDocument(const Place& place, const ForecastSources& sources, const std::string& language);
// Up to `count` days from today in the place's calendar.
DailyItemForecast dailyDocument(const Place& place, const ForecastSources& sources, int count, bool metric,
                                const std::string& language);
// Up to `count` hours from the one that holds now.
HourlyItemForecast hourlyDocument(const ForecastSources& sources, int count, bool metric);
// The place with its current condition and today's range.
Location locationDocument(const Place& place, const ForecastAnswer& forecast, std::int64_t now,
                          const std::string& language);
// The place without weather: its names, country and local time.
Location bareLocation(const Place& place, const LocalClock& clock, std::int64_t now);

} // namespace kivo::gatewaysim
