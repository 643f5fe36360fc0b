#pragma once
// The detail tiles under a forecast: ten for the current conditions, six for a day, six for an hour. Tiles
// are values built on demand, with titles already translated and values already formatted; nothing here
// fails: missing numbers count as 0 and missing times give empty text.

#include "forecast_models.h"
#include "model/preferences.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace kivo::home {

struct CellModel {
    QUuid id = QUuid::createUuid();
    QString icon;  // a symbol image name
    QString title; // translated
    QString value;
    bool operator==(const CellModel&) const = default;
};

std::vector<CellModel> currentCells(const KeyValueStorageProtocol& prefs, const CurrentWeather& current);
// A page without current conditions shows the tiles of an empty record.
std::vector<CellModel> currentCells(const KeyValueStorageProtocol& prefs,
                                    const std::optional<WeatherData>& data);
std::vector<CellModel> dailyCells(const KeyValueStorageProtocol& prefs, const DailyModel& day,
                                  const QDateTime& now);
std::vector<CellModel> hourlyCells(const KeyValueStorageProtocol& prefs, const HourlyModel& hour);

QString uvLevelByValue(std::int64_t value, const std::optional<std::string>& text);
QString uvLevelByCategory(std::optional<std::int64_t> category, const std::optional<std::string>& text);
QString airQualityLevel(std::optional<std::int64_t> category, const std::optional<std::string>& text);

// Whole hours from sunrise to sunset of the current conditions ("14 Hours"); empty when either time is
// missing or unreadable.
QString currentHoursOfSun(const CurrentWeather& current);
// Whole hours between a day's sunrise and sunset; missing or unreadable times read as `now`, so they show
// "0 Hours".
QString dailyHoursOfSun(const DailyItem& daily, const QDateTime& now);

} // namespace kivo::home
