/*
 * Reads the JSON answers of the forecast and air-quality services into columns of optional
 * numbers, with every time converted to an instant on the place's clock. objectOf parses the body,
 * and readColumns turns a block's time column into instants and every other array into a Series.
 * readForecast and readAirQuality build their answers from the root's blocks. The accessors at,
 * now, day and dayIndex give nothing for a missing name, an out-of-range row or a null, so callers
 * never index a column directly.
 */
#include "forecast_columns.h"

#include "text_parsing.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace kivo::gatewaysim {
namespace {

// Each hourly row covers one hour, starting at its instant.
constexpr std::int64_t kHour = 3600;

std::optional<double> number(const QJsonValue& v) {
    // Only JSON numbers count; null, text and booleans read as absent.
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

std::optional<double> valueOf(const std::map<std::string, std::optional<double>, std::less<>>& values,
                              std::string_view name) {
    const auto it = values.find(name);
    return it == values.end() ? std::nullopt : it->second;
}

std::optional<double> rowOf(const std::map<std::string, Series, std::less<>>& columns, std::string_view name,
                            std::size_t i) {
    const auto it = columns.find(name);
    // A short column reads as absent past its end instead of failing.
    if (it == columns.end() || i >= it->second.size())
        return std::nullopt;
    return it->second[i];
}

// Every array of the block but the named ones, as a variable.
void readSeries(const QJsonObject& block, std::initializer_list<QLatin1String> skip,
                std::map<std::string, Series, std::less<>>& out) {
    for (auto it = block.begin(); it != block.end(); ++it) {
        // Non-array members are skipped along with the named ones.
        if (!it.value().isArray() || std::find(skip.begin(), skip.end(), it.key()) != skip.end())
            continue;
        Series series;
        for (const auto& v : it.value().toArray())
            series.push_back(number(v));
        // emplace keeps the first value when a name is already in the map.
        out.emplace(it.key().toStdString(), std::move(series));
    }
}

// The current block's values, without its time and interval.
void readCurrent(const QJsonObject& current, std::map<std::string, std::optional<double>, std::less<>>& out) {
    for (auto it = current.begin(); it != current.end(); ++it)
        if (it.key() != QLatin1String("time") && it.key() != QLatin1String("interval"))
            out.emplace(it.key().toStdString(), number(it.value()));
}

} // namespace

std::optional<double> Columns::at(std::string_view name, std::size_t i) const {
    return rowOf(values, name, i);
}

std::optional<std::size_t> Columns::hourOf(std::int64_t t) const {
    for (std::size_t i = 0; i < times.size(); ++i)
        if (times[i] <= t && t < times[i] + kHour)
            return i;
    return std::nullopt;
}

bool readColumns(const QJsonObject& block, const LocalClock& clock, Columns& out, std::string* why) {
    const QJsonArray times = block.value("time").toArray();
    for (const auto& t : times) {
        const auto at = clock.parse(t.toString());
        // On a bad time the rows read so far stay in out.times, and the variables are not read.
        if (!at)
            return fail(why, "a time is not a local date-time");
        out.times.push_back(*at);
    }
    readSeries(block, {QLatin1String("time")}, out.values);
    return true;
}

std::optional<double> ForecastAnswer::now(std::string_view name) const {
    return valueOf(current, name);
}

std::optional<double> ForecastAnswer::day(std::string_view name, std::size_t i) const {
    return rowOf(daily, name, i);
}

std::optional<std::size_t> ForecastAnswer::dayIndex(const QDate& date) const {
    const auto it = std::find(days.begin(), days.end(), date);
    return it == days.end() ? std::nullopt : std::optional<std::size_t>(it - days.begin());
}

std::optional<double> AirAnswer::now(std::string_view name) const {
    return valueOf(current, name);
}

std::optional<QJsonObject> objectOf(const std::string& body, std::string* why) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(body), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        fail(why, "the answer is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

std::optional<ForecastAnswer> readForecast(const std::string& body, std::string* why) {
    const auto parsed = objectOf(body, why);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& root = *parsed;
    // Only the offset, the hours block and the days block are required; the timezone is not
    // checked here.
    if (!root.value("utc_offset_seconds").isDouble() || !root.value("hourly").isObject() ||
        !root.value("daily").isObject()) {
        fail(why, "the forecast has no offset, hours or days");
        return std::nullopt;
    }
    ForecastAnswer f;
    f.clock =
        LocalClock(root.value("timezone").toString().toUtf8(), root.value("utc_offset_seconds").toInt());
    // The current block is optional; without it, currentTime and currentInterval stay 0 and
    // current stays empty.
    if (const QJsonObject current = root.value("current").toObject(); !current.isEmpty()) {
        const auto at = f.clock.parse(current.value("time").toString());
        if (!at) {
            fail(why, "the current time is not a local date-time");
            return std::nullopt;
        }
        f.currentTime = *at;
        // toInteger gives 0 when the interval is missing.
        f.currentInterval = current.value("interval").toInteger();
        readCurrent(current, f.current);
    }
    if (!readColumns(root.value("hourly").toObject(), f.clock, f.hourly, why))
        return std::nullopt;
    const QJsonObject daily = root.value("daily").toObject();
    // Every day must be an ISO date, and one bad day fails the whole answer.
    for (const auto& d : daily.value("time").toArray()) {
        const QDate date = QDate::fromString(d.toString(), Qt::ISODate);
        if (!date.isValid()) {
            fail(why, "a day is not a date");
            return std::nullopt;
        }
        f.days.push_back(date);
    }
    const auto instants = [&](const char* name) {
        std::vector<std::optional<std::int64_t>> out;
        for (const auto& v : daily.value(name).toArray())
            out.push_back(v.isString() ? f.clock.parse(v.toString()) : std::nullopt);
        return out;
    };
    f.sunrise = instants("sunrise");
    f.sunset = instants("sunset");
    // Sunrise and sunset were read as instants above, so they are kept out of the numeric columns,
    // where they would read as absent.
    readSeries(daily, {QLatin1String("time"), QLatin1String("sunrise"), QLatin1String("sunset")}, f.daily);
    return f;
}

std::optional<AirAnswer> readAirQuality(const std::string& body, std::string* why) {
    const auto parsed = objectOf(body, why);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& root = *parsed;
    AirAnswer a;
    // Unlike the forecast, the air answer does not require its offset; a missing offset reads as 0
    // through toInt.
    const LocalClock clock(root.value("timezone").toString().toUtf8(),
                           root.value("utc_offset_seconds").toInt());
    readCurrent(root.value("current").toObject(), a.current);
    // A missing hourly block still succeeds with empty columns, since its time array is empty.
    if (!readColumns(root.value("hourly").toObject(), clock, a.hourly, why))
        return std::nullopt;
    return a;
}

} // namespace kivo::gatewaysim
