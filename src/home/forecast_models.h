#pragma once
// Display-ready rows built from a weather snapshot: the cells of the home page's hourly strip, the rows of
// its day list, and the per-day and per-hour models of the detail screens. Rows hold raw values (icon
// codes, temperatures in the general unit system); texts are produced when shown, so a unit or language
// change needs no rebuild. Rules that depend on the current instant take it as an argument.

#include "model/weather_records.h"
#include "present/time_format.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

namespace kivo {
class KeyValueStorageProtocol;
}

namespace kivo::home {

using present::ForecastDayStyle;

struct HourlyForecastViewModel {
    QUuid id = QUuid::createUuid();
    QString hour;
    bool showsCurrentHourLabel = false;
    std::int64_t icon = 0;
    double temperature = 0;
    bool operator==(const HourlyForecastViewModel&) const = default;

    // "Now" (translated) or the hour label.
    QString label() const;
};

struct WeekDayForecastViewModel {
    QUuid id = QUuid::createUuid();
    // Kept at the place's offset, so its date() is the day the row stands for at the place.
    QDateTime forecastDate;
    ForecastDayStyle dayStyle = ForecastDayStyle::date;
    std::int64_t icon = 0;
    double minTemperature = 0;
    double maxTemperature = 0;
    bool operator==(const WeekDayForecastViewModel&) const = default;

    QString dayLabel() const { return present::dayLabel(dayStyle, forecastDate.date()); }
};

struct HourlyModel {
    QString date;
    Hourly hourly;
    bool operator==(const HourlyModel&) const = default;
};

struct DailyModel {
    QString date;
    std::optional<DailyItem> daily;
    std::optional<std::vector<HourlyModel>> hours;
    std::optional<std::vector<HourlyForecastViewModel>> hourlyForecast;
    // Where the whole forecast starts (its first hour, else the moment the pages were made): the day it
    // falls on at the place is the forecast's today, and days after it are still to come. Invalid: `now`.
    QDateTime forecastStart;
    bool operator==(const DailyModel&) const = default;
};

// The half of a daily record a row or page shows. A day dated after the date of the reference instant (the
// first hour, else `now`), both read at the place, has not begun: its day part, else its night part, else
// an empty part. Any other day shows the day or night part by where the reference falls between sunrise
// and sunset (or moonrise and moonset), and an empty part when neither pair is known.
Day chosenHalf(const DailyItem& daily, const std::vector<HourlyModel>& hours, const QDateTime& now);
// A detail page's day: to come or not by its forecast start, the half of any other by its own hours.
Day chosenHalf(const DailyModel& day, const QDateTime& now);

// At most 16 cells; the first always reads "Now".
std::vector<HourlyForecastViewModel> makeHourlyStrip(const WeatherData& snapshot);
// One row per daily entry; styles by position (today, tomorrow, then dates).
std::vector<WeekDayForecastViewModel> makeWeekList(const WeatherData& snapshot, const QDateTime& now);

std::vector<HourlyModel> hourlyModels(const std::optional<HourlyItemForecast>& document);

// The daily detail screen's pages: the hours of each day matched textually, and each day's strip of the
// hours that fall on that day at the place.
std::vector<DailyModel> makeDailyItems(const std::optional<WeatherData>& snapshot, const QDateTime& now);

// Texts of the detail headers.
QString temperatureText(const KeyValueStorageProtocol& prefs, const std::optional<TemperatureUnit>& value);
QString hourTemperatureText(const KeyValueStorageProtocol& prefs, const Hourly& hour);
// A day's highest (or lowest) temperature as the daily page's header shows it.
QString dayTemperatureText(const KeyValueStorageProtocol& prefs, const DailyModel& day, bool maximum);

} // namespace kivo::home
