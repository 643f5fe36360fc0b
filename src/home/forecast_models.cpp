/*
 * Turns a weather snapshot into display rows: the hourly strip cells, the week list and the
 * per-day detail pages, plus the temperature texts of the detail headers. Each row picks between
 * its day's daytime and nighttime forecast through chosenHalf, which compares the day's date and
 * its sun or moon times against a reference instant: the first forecast hour, or else `now`.
 * makeDailyItems first builds the hour models with hourlyModels and then gives each day its hours
 * twice: by textual day key for the page's hour list, and by date at the place for its strip.
 * Missing values become 0, empty parts or empty lists, never failures.
 */
#include "forecast_models.h"

#include "present/language.h"
#include "present/units.h"

#include <algorithm>

namespace kivo::home {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A strip cell: a missing icon becomes 0 and a missing temperature 0. Only a cell built with
// `first` set shows the translated "Now" label instead of its hour.
HourlyForecastViewModel stripCell(const Hourly& hour, bool first) {
    HourlyForecastViewModel cell;
    cell.hour = present::hourLabel(text(hour.date));
    cell.icon = hour.icon.value_or(0);
    cell.temperature = hour.temperature ? hour.temperature->value : 0;
    cell.showsCurrentHourLabel = first;
    return cell;
}

// 0.0 when either the unit record or its value is absent, so a missing bound shows as zero.
double temperatureValue(const std::optional<TemperatureUnit>& unit) {
    return unit && unit->value ? *unit->value : 0.0;
}

// The hour-to-day matching reads both texts with exactly three fractional digits required; texts without
// them all read as "" and so match every day. Readable texts give the date they name at the place.
QString dayKey(const QString& timestamp) {
    const auto instant = present::parseOffsetTimestamp(timestamp, true);
    if (!instant)
        return {};
    return instant->date().toString(QStringLiteral("yyyy-MM-dd"));
}

// True when the day's date at its place is after the date `reference` falls on there. Such a day is
// judged by its daytime forecast: a reference before its sunrise says nothing about how the day will be.
bool isDayToCome(const DailyItem& daily, const QDateTime& reference) {
    const auto date = present::parseOffsetTimestamp(text(daily.date));
    // The reference is moved to the day's own UTC offset before its date is taken, so both dates
    // are read on the place's clock. Example: a day dated at +09:00 and a reference of 20:00 UTC
    // on the day before read as 05:00 on that very day, so the day is not to come. An unreadable
    // day date gives false.
    return date && date->date() > reference.toOffsetFromUtc(date->offsetFromUtc()).date();
}

// A day to come prefers its daytime part, then its nighttime part, then an empty one.
Day halfOfDayToCome(const DailyItem& daily) {
    if (daily.day)
        return *daily.day;
    return daily.night.value_or(Day{});
}

Day halfAt(const DailyItem& daily, const QDateTime& reference, const QDateTime& now) {
    // Sun times take precedence over moon times. The reference must lie strictly between rise and
    // set, so a reference exactly at sunrise picks the night part. A chosen part that is absent
    // yields an empty one.
    if (daily.sun && daily.sun->rise && daily.sun->sunSet) {
        const QDateTime rise = present::parseTimestamp(text(*daily.sun->rise), now);
        const QDateTime set = present::parseTimestamp(text(*daily.sun->sunSet), now);
        const bool day = reference > rise && reference < set;
        return (day ? daily.day : daily.night).value_or(Day{});
    }
    // With only moon times, being between moonrise and moonset means night, and outside that span
    // the day part is shown.
    if (daily.moon && daily.moon->rise && daily.moon->moonSet) {
        const QDateTime rise = present::parseTimestamp(text(*daily.moon->rise), now);
        const QDateTime set = present::parseTimestamp(text(*daily.moon->moonSet), now);
        const bool night = reference > rise && reference < set;
        return (night ? daily.night : daily.day).value_or(Day{});
    }
    return Day{};
}

// The reference instant: the first hour's time, or `now` when there are no hours.
QDateTime firstHourOr(const std::vector<HourlyModel>& hours, const QDateTime& now) {
    return hours.empty() ? now : present::parseTimestamp(hours.front().date, now);
}

} // namespace

QString HourlyForecastViewModel::label() const {
    return showsCurrentHourLabel ? present::translate("Now") : hour;
}

Day chosenHalf(const DailyItem& daily, const std::vector<HourlyModel>& hours, const QDateTime& now) {
    const QDateTime reference = firstHourOr(hours, now);
    // One reference serves both tests: whether the day is still to come, and where it falls
    // against the sun or moon times.
    return isDayToCome(daily, reference) ? halfOfDayToCome(daily) : halfAt(daily, reference, now);
}

Day chosenHalf(const DailyModel& day, const QDateTime& now) {
    if (!day.daily)
        return Day{};
    // An invalid forecast start falls back to `now` for the to-come test.
    if (isDayToCome(*day.daily, day.forecastStart.isValid() ? day.forecastStart : now))
        return halfOfDayToCome(*day.daily);
    // The static empty list gives the call something to bind to when the page has no hours, so the
    // reference becomes `now`.
    static const std::vector<HourlyModel> none;
    // Unlike the overload above, the sun or moon test here uses the page's own first hour, not the
    // forecast start.
    return halfAt(*day.daily, firstHourOr(day.hours ? *day.hours : none, now), now);
}

std::vector<HourlyForecastViewModel> makeHourlyStrip(const WeatherData& snapshot) {
    std::vector<HourlyForecastViewModel> cells;
    if (!snapshot.hourlyForecast)
        return cells;
    const auto& hours = snapshot.hourlyForecast->forecast.hourly;
    // At most 16 cells; fewer hours give fewer cells.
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
        row.forecastDate = present::placeTimestamp(text(daily.date), now);
        // The style follows position only: the first entry is today and the second tomorrow,
        // whatever their dates say.
        row.dayStyle = i == 0   ? ForecastDayStyle::today
                       : i == 1 ? ForecastDayStyle::tomorrow
                                : ForecastDayStyle::date;
        // The icon of the shown half, or 0 when that half has none.
        row.icon = chosenHalf(daily, hours, now).icon.value_or(0);
        // Without a temperature record both bounds keep their default of 0.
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
    const std::vector<HourlyModel> hours = hourlyModels(snapshot->hourlyForecast);
    // Every page shares this start, so all pages agree on which day is the forecast's today.
    const QDateTime start = firstHourOr(hours, now);
    if (snapshot->dailyForecast) {
        for (const DailyItem& daily : snapshot->dailyForecast->forecast.daily)
            items.push_back({text(daily.date), daily, std::vector<HourlyModel>{}, std::nullopt, start});
    }
    // Each hour's day key and its date at the place, worked out once rather than once a day. Dates are
    // read at the place's offset, the clock the hour labels speak, whatever the device's zone.
    const auto placeDate = [&](const QString& timestamp) {
        return present::placeTimestamp(timestamp, now).date();
    };
    // Parallel to `hours`: index i of each list belongs to hour i.
    std::vector<QString> hourKeys;
    std::vector<QDate> hourDates;
    hourKeys.reserve(hours.size());
    hourDates.reserve(hours.size());
    for (const HourlyModel& hour : hours) {
        hourKeys.push_back(dayKey(hour.date));
        hourDates.push_back(placeDate(hour.date));
    }

    for (DailyModel& item : items) {
        if (!item.daily)
            continue;
        const QString key = dayKey(item.date);
        const QDate day = placeDate(item.date);
        // Only today's page labels its first strip cell "Now"; other days show every cell's hour.
        const bool today = present::isTodayAtPlace(item.date, now);
        std::vector<HourlyModel> dayHours;
        std::vector<HourlyForecastViewModel> strip;
        // A page's hours are those matched by key, and of those only the hours whose place date
        // equals the day's place date join its strip, so the strip can be shorter than the list.
        // Example: when the hour and day texts lack the three fractional digits, every key is ""
        // and every hour joins every page's list, and the strip then depends only on the
        // place-date test.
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

// An absent daily record, an absent temperature record or a missing bound is shown as the text for
// 0.
QString dayTemperatureText(const KeyValueStorageProtocol& prefs, const DailyModel& day, bool maximum) {
    std::optional<TemperatureUnit> unit;
    if (day.daily && day.daily->temperature)
        unit = maximum ? day.daily->temperature->maximum : day.daily->temperature->minimum;
    return temperatureText(prefs, unit);
}

QString hourTemperatureText(const KeyValueStorageProtocol& prefs, const Hourly& hour) {
    // A missing temperature is shown as the text for 0.0.
    return present::forecastTemperatureText(prefs, hour.temperature ? hour.temperature->value : 0.0);
}

} // namespace kivo::home
