#pragma once
// Realistic gateway documents built in code, so the benchmarks need no files: a 120-hour hourly document,
// a 15-day daily document with every day and night field, and a snapshot holding both.

#include "model/weather_records.h"

namespace kivo::bench {

HourlyItemForecast hourlyDocument(int hours = 120);
DailyItemForecast dailyDocument(int days = 15);
WeatherData snapshotDocument();

} // namespace kivo::bench
