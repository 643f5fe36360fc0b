#pragma once
// A public forecast's answers as read: its JSON in columns ({"time": [...], "name": [...]}), its times on
// the place's clock, and the forecast and air-quality answers built from them. A variable the answer left
// out, or a null in a column, reads as absent.

#include "local_clock.h"

#include <QDate>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::gatewaysim {

using Series = std::vector<std::optional<double>>;

// One block of columns: the instants of its rows and each variable's values row by row.
struct Columns {
    std::vector<std::int64_t> times;
    std::map<std::string, Series, std::less<>> values;

    std::optional<double> at(std::string_view name, std::size_t i) const;
    // The row whose hour contains the instant.
    std::optional<std::size_t> hourOf(std::int64_t t) const;
};

// Reads a block's "time" column on the clock and every other array as a variable; false with a reason
// when a time is not a local date-time.
bool readColumns(const QJsonObject& block, const LocalClock& clock, Columns& out, std::string* why);

struct ForecastAnswer {
    LocalClock clock;
    std::int64_t currentTime = 0;
    std::int64_t currentInterval = 0;
    std::map<std::string, std::optional<double>, std::less<>> current;
    Columns hourly;
    std::vector<QDate> days;
    std::map<std::string, Series, std::less<>> daily;
    std::vector<std::optional<std::int64_t>> sunrise, sunset;

    std::optional<double> now(std::string_view name) const;
    std::optional<double> day(std::string_view name, std::size_t i) const;
    std::optional<std::size_t> dayIndex(const QDate& date) const;
};

struct AirAnswer {
    std::map<std::string, std::optional<double>, std::less<>> current;
    Columns hourly;

    std::optional<double> now(std::string_view name) const;
};

// The answer's body as a JSON object; nothing, with a reason, when it is not one.
std::optional<QJsonObject> objectOf(const std::string& body, std::string* why);
std::optional<ForecastAnswer> readForecast(const std::string& body, std::string* why);
std::optional<AirAnswer> readAirQuality(const std::string& body, std::string* why);

} // namespace kivo::gatewaysim
