#include "forecast_models.h"

#include "present/language.h"
#include "present/units.h"

#include <algorithm>

namespace kivo::home {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

HourlyForecastViewModel stripCell(const Hourly& hour, bool first) {
    HourlyForecastViewModel cell;
    cell.hour = present::hourLabel(text(hour.date));
    cell.icon = hour.icon.value_or(0);
    cell.temperature = hour.temperature ? hour.temperature->value : 0;
    cell.showsCurrentHourLabel = first;
    return cell;
}

double temperatureValue(const std::optional<TemperatureUnit>& unit) {
    return unit && unit->value ? *unit->value : 0.0;
}

// The hour-to-day matching reads both texts with exactly three fractional digits required; texts without
// them all read as "" and so match every day.
QString dayKey(const QString& timestamp) {
    const auto instant = present::parseOffsetTimestamp(timestamp, true);
    if (!instant)
        return {};
    return instant->toTimeZone(present::deviceTimeZone()).date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

QString HourlyForecastViewModel::label() const {
    return showsCurrentHourLabel ? present::translate("Now") : hour;
}

Day chosenHalf(const DailyItem& daily, const std::vector<HourlyModel>& hours, const QDateTime& now) {
    const QDateTime reference = hours.empty() ? now : present::parseTimestamp(hours.front().date, now);
    if (daily.sun && daily.sun->rise && daily.sun->sunSet) {
        const QDateTime rise = present::parseTimestamp(text(*daily.sun->rise), now);
        const QDateTime set = present::parseTimestamp(text(*daily.sun->sunSet), now);
        const bool day = reference > rise && reference < set;
        return (day ? daily.day : daily.night).value_or(Day{});
    }
    if (daily.moon && daily.moon->rise && daily.moon->moonSet) {
        const QDateTime rise = present::parseTimestamp(text(*daily.moon->rise), now);
        const QDateTime set = present::parseTimestamp(text(*daily.moon->moonSet), now);
        const bool night = reference > rise && reference < set;
        return (night ? daily.night : daily.day).value_or(Day{});
    }
    return Day{};
}

Day chosenHalf(const DailyModel& day, const QDateTime& now) {
    if (!day.daily)
        return Day{};
    static const std::vector<HourlyModel> none;
    return chosenHalf(*day.daily, day.hours ? *day.hours : none, now);
}

std::vector<HourlyForecastViewModel> makeHourlyStrip(const WeatherData& snapshot) {
    std::vector<HourlyForecastViewModel> cells;
    if (!snapshot.hourlyForecast)
        return cells;
    const auto& hours = snapshot.hourlyForecast->forecast.hourly;
    const std::size_t count = std::min<std::size_t>(hours.size(), 16);
    cells.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        cells.push_back(stripCell(hours[i], i == 0));
    return cells;
}

std::vector<HourlyModel> hourlyModels(const std::optional<HourlyItemForecast>& document) {
    std::vector<HourlyModel> models;
    if (!document)
        return models;
    models.reserve(document->forecast.hourly.size());
    for (const Hourly& hour : document->forecast.hourly)
        models.push_back({text(hour.date), hour});
    return models;
}

std::vector<WeekDayForecastViewModel> makeWeekList(const WeatherData& snapshot, const QDateTime& now) {
    std::vector<WeekDayForecastViewModel> rows;
    if (!snapshot.dailyForecast)
        return rows;
    // Every row is judged against the whole hourly list, so its reference is the first forecast hour.
    const std::vector<HourlyModel> hours = hourlyModels(snapshot.hourlyForecast);
    const auto& days = snapshot.dailyForecast->forecast.daily;
    rows.reserve(days.size());
    for (std::size_t i = 0; i < days.size(); ++i) {
        const DailyItem& daily = days[i];
        WeekDayForecastViewModel row;
        row.forecastDate = present::parseTimestamp(text(daily.date), now);
        row.dayStyle = i == 0   ? ForecastDayStyle::today
                       : i == 1 ? ForecastDayStyle::tomorrow
                                : ForecastDayStyle::date;
        row.icon = chosenHalf(daily, hours, now).icon.value_or(0);
        if (daily.temperature) {
            row.minTemperature = temperatureValue(daily.temperature->minimum);
            row.maxTemperature = temperatureValue(daily.temperature->maximum);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<DailyModel> makeDailyItems(const std::optional<WeatherData>& snapshot, const QDateTime& now) {
    std::vector<DailyModel> items;
    if (!snapshot)
        return items;
    if (snapshot->dailyForecast) {
        for (const DailyItem& daily : snapshot->dailyForecast->forecast.daily)
            items.push_back({text(daily.date), daily, std::vector<HourlyModel>{}, std::nullopt});
    }
    const std::vector<HourlyModel> hours = hourlyModels(snapshot->hourlyForecast);
    // Each hour's day key and its day on the device's calendar, worked out once rather than once a day.
    // Two instants fall on the same calendar day exactly when their dates in the device zone are equal.
    const QTimeZone zone = present::deviceTimeZone();
    const auto deviceDate = [&](const QString& timestamp) {
        return present::parseTimestamp(timestamp, now).toTimeZone(zone).date();
    };
    std::vector<QString> hourKeys;
    std::vector<QDate> hourDates;
    hourKeys.reserve(hours.size());
    hourDates.reserve(hours.size());
    for (const HourlyModel& hour : hours) {
        hourKeys.push_back(dayKey(hour.date));
        hourDates.push_back(deviceDate(hour.date));
    }

    for (DailyModel& item : items) {
        if (!item.daily)
            continue;
        const QString key = dayKey(item.date);
        const QDate day = deviceDate(item.date);
        const bool today = present::isToday(item.date, now);
        std::vector<HourlyModel> dayHours;
        std::vector<HourlyForecastViewModel> strip;
        for (std::size_t i = 0; i < hours.size(); ++i) {
            if (hourKeys[i] != key)
                continue;
            dayHours.push_back(hours[i]);
            if (hourDates[i] == day)
                strip.push_back(stripCell(hours[i].hourly, strip.empty() && today));
        }
        item.hours = std::move(dayHours);
        item.hourlyForecast = std::move(strip);
    }
    return items;
}

QString temperatureText(const KeyValueStorageProtocol& prefs, const std::optional<TemperatureUnit>& value) {
    return present::forecastTemperatureText(prefs, temperatureValue(value));
}

QString dayTemperatureText(const KeyValueStorageProtocol& prefs, const DailyModel& day, bool maximum) {
    std::optional<TemperatureUnit> unit;
    if (day.daily && day.daily->temperature)
        unit = maximum ? day.daily->temperature->maximum : day.daily->temperature->minimum;
    return temperatureText(prefs, unit);
}

QString hourTemperatureText(const KeyValueStorageProtocol& prefs, const Hourly& hour) {
    return present::forecastTemperatureText(prefs, hour.temperature ? hour.temperature->value : 0.0);
}

} // namespace kivo::home
