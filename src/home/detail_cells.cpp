/*
 * Builds the detail tiles for the current conditions, a forecast day and a forecast hour, each an
 * icon, a translated title and a formatted value. Helpers turn optional provider fields into text.
 * UV and air-quality levels use a translated word for known ranges or categories and the
 * provider's own word otherwise. Unit-dependent values go through the present formatters with the
 * preferences passed in.
 */
#include "detail_cells.h"

#include "present/language.h"
#include "present/units.h"

namespace kivo::home {

namespace {

// Each tile gets a fresh random id, so tiles from two builds never compare equal under CellModel's
// defaulted ==, even with identical text.
CellModel cell(const char* icon, const char* titleKey, QString value) {
    return {QUuid::createUuid(), QString::fromLatin1(icon), present::translate(titleKey), std::move(value)};
}

QString providerWord(const std::optional<std::string>& text) {
    return present::translateProviderText(QString::fromStdString(text.value_or(std::string())));
}

// Missing values show as 0: 45 gives "45%", nothing gives "0%".
QString percent(std::optional<std::int64_t> value) {
    return QString::number(value.value_or(0)) + u'%';
}

// The rise (or set) timestamp as the provider wrote it; nothing when it is missing.
std::optional<QString> riseSetTimestamp(const std::optional<RiseSetData>& data, bool rise) {
    if (!data)
        return std::nullopt;
    const auto& time = rise ? data->rise : data->set;
    if (!time || !time->datetime)
        return std::nullopt;
    return QString::fromStdString(*time->datetime);
}

QString riseSetClock(const std::optional<RiseSetData>& data, bool rise) {
    const auto timestamp = riseSetTimestamp(data, rise);
    // Formats the stamp as a clock time; a missing stamp gives empty text without calling the
    // formatter.
    return timestamp ? present::clockTime(*timestamp) : QString();
}

std::optional<QDateTime> riseSetInstant(const std::optional<RiseSetData>& data, bool rise) {
    const auto timestamp = riseSetTimestamp(data, rise);
    // Nothing both when the stamp is missing and when parseOffsetTimestamp cannot read it, which
    // currentHoursOfSun treats alike.
    return timestamp ? present::parseOffsetTimestamp(*timestamp) : std::nullopt;
}

// Number and level joined by a spaced dash, e.g. 4 and "Moderate" give "4 - Moderate".
QString uvValue(std::int64_t uv, const QString& level) {
    return QString::number(uv) + " - " + level;
}

// A daylight of 13 h 59 min is 50340 s, which integer division turns into 13; a set before the
// rise gives a negative count.
QString hoursBetween(const QDateTime& from, const QDateTime& to) {
    return present::durationText(from.secsTo(to) / 3600); // whole hours, fractions dropped toward zero
}

} // namespace

// Bands by the raw index: 0–2 Low, 3–5 Moderate, 6–7 High; 8 and above and negative values show
// the provider's own word.
QString uvLevelByValue(std::int64_t value, const std::optional<std::string>& text) {
    if (value >= 0 && value <= 2)
        return present::translate("Low");
    if (value >= 3 && value <= 5)
        return present::translate("Moderate");
    if (value >= 6 && value <= 7)
        return present::translate("High");
    return providerWord(text);
}

QString uvLevelByCategory(std::optional<std::int64_t> category, const std::optional<std::string>& text) {
    // A missing category reads 0 and so falls to the provider's word; only categories 1 to 3 have
    // words of their own.
    switch (category.value_or(0)) {
    case 1:
        return present::translate("Low");
    case 2:
        return present::translate("Moderate");
    case 3:
        return present::translate("High");
    default:
        return providerWord(text);
    }
}

QString airQualityLevel(std::optional<std::int64_t> category, const std::optional<std::string>& text) {
    // Categories 1, 2 and 4 have their own words; 3, 5 and above, and a missing category show the
    // provider's text.
    switch (category.value_or(0)) {
    case 1:
        return present::translate("Good");
    case 2:
        return present::translate("Moderate");
    case 4:
        return present::translate("Unhealthy");
    default:
        return providerWord(text);
    }
}

QString currentHoursOfSun(const CurrentWeather& current) {
    const auto rise = riseSetInstant(current.sun, true);
    const auto set = riseSetInstant(current.sun, false);
    // Both instants are needed; unlike the daily tile, a gap gives empty text rather than "0
    // Hours".
    if (!rise || !set)
        return {};
    return hoursBetween(*rise, *set);
}

QString dailyHoursOfSun(const DailyItem& daily, const QDateTime& now) {
    const auto read = [&](const std::optional<std::string>& text) {
        return present::parseTimestamp(QString::fromStdString(text.value_or(std::string())), now);
    };
    const QDateTime rise = read(daily.sun ? daily.sun->rise : std::nullopt);
    const QDateTime set = read(daily.sun ? daily.sun->sunSet : std::nullopt);
    return hoursBetween(rise, set);
}

std::vector<CellModel> currentCells(const KeyValueStorageProtocol& prefs, const CurrentWeather& current) {
    std::vector<CellModel> cells;
    cells.reserve(10);
    cells.push_back(cell("sunrise", "Sunrise", riseSetClock(current.sun, true)));
    cells.push_back(cell("sunset", "Sunset", riseSetClock(current.sun, false)));
    // A missing UV record or value reads 0, which uvLevelByValue rates Low, so the tile shows "0 -
    // Low".
    const std::int64_t uv = current.uvIndex ? current.uvIndex->value.value_or(0) : 0;
    const std::optional<std::string> uvText = current.uvIndex ? current.uvIndex->text : std::nullopt;
    cells.push_back(cell("sun.max", "UV Index", uvValue(uv, uvLevelByValue(uv, uvText))));
    // The air-quality text decides the fourth tile: with it the tile rates the numeric category,
    // without it the tile shows hours of sun.
    if (current.airQuality && current.airQuality->category) {
        cells.push_back(
            cell("aqi.medium", "Air Quality",
                 airQualityLevel(current.airQuality->categoryValue, current.airQuality->category)));
    } else {
        cells.push_back(cell("clock", "Hours of Sun", currentHoursOfSun(current)));
    }
    cells.push_back(
        cell("drop", "Precipitation", percent(current.rain ? current.rain->probability : std::nullopt)));
    cells.push_back(cell("wind", "Wind", present::currentWindText(prefs, current)));
    cells.push_back(cell("humidity.fill", "Humidity", percent(current.humidity)));
    cells.push_back(cell("thermometer", "Feels Like", present::currentFeelsLikeText(prefs, current)));
    cells.push_back(cell("eye", "Visibility", present::currentVisibilityText(prefs, current)));
    cells.push_back(cell("gauge", "Pressure", present::currentPressureText(prefs, current)));
    return cells;
}

std::vector<CellModel> currentCells(const KeyValueStorageProtocol& prefs,
                                    const std::optional<WeatherData>& data) {
    // One shared default-constructed record, built on first use, stands in for absent data so the
    // tile layout stays the same.
    static const CurrentWeather empty;
    return currentCells(prefs, data && data->current ? *data->current : empty);
}

std::vector<CellModel> dailyCells(const KeyValueStorageProtocol& prefs, const DailyModel& day,
                                  const QDateTime& now) {
    static const DailyItem emptyDay;
    const DailyItem& daily = day.daily ? *day.daily : emptyDay;
    // The half of the day chosenHalf picks for `now` supplies precipitation and wind; sunrise,
    // sunset and UV come from the whole day.
    const Day half = chosenHalf(day, now);
    const auto clock = [](const std::optional<std::string>& text) {
        return text ? present::clockTime(QString::fromStdString(*text)) : QString();
    };

    // Takes the first UV entry in the air-and-pollen list; any later UV entries are ignored.
    const AirPollen* uvEntry = nullptr;
    if (daily.airAndPollen) {
        for (const AirPollen& entry : *daily.airAndPollen) {
            if (entry.name == AirPollenName::uvIndex) {
                uvEntry = &entry;
                break;
            }
        }
    }
    // The number shown is the category value, not a raw index: category 2 shows "2 - Moderate".
    // With no entry it shows 0.
    const std::int64_t uv = uvEntry ? uvEntry->categoryValue.value_or(0) : 0;
    const QString uvWord = uvEntry ? uvLevelByCategory(uvEntry->categoryValue, uvEntry->category)
                                   : uvLevelByCategory(std::nullopt, std::nullopt);

    std::vector<CellModel> cells;
    cells.reserve(6);
    cells.push_back(cell("sunrise", "Sunrise", clock(daily.sun ? daily.sun->rise : std::nullopt)));
    cells.push_back(cell("sunset", "Sunset", clock(daily.sun ? daily.sun->sunSet : std::nullopt)));
    cells.push_back(cell("sun.max", "UV Index", uvValue(uv, uvWord)));
    cells.push_back(cell("clock", "Hours of Sun", dailyHoursOfSun(daily, now)));
    cells.push_back(cell("drop", "Precipitation", percent(half.rainProbability)));
    // Wind is passed on only when the half has a speed; otherwise the formatter gets nothing.
    const std::optional<double> wind =
        half.wind && half.wind->speed ? half.wind->speed->value : std::optional<double>();
    cells.push_back(cell("wind", "Wind", present::forecastWindText(prefs, wind)));
    return cells;
}

std::vector<CellModel> hourlyCells(const KeyValueStorageProtocol& prefs, const HourlyModel& model) {
    const Hourly& hour = model.hourly;
    const std::int64_t uv = hour.uvIndex.value_or(0);
    std::vector<CellModel> cells;
    cells.reserve(6);
    cells.push_back(cell("sun.max", "UV Index", uvValue(uv, uvLevelByValue(uv, hour.uvIndexText))));
    cells.push_back(cell("drop", "Precipitation", percent(hour.rainProbability)));
    const std::optional<double> wind =
        hour.wind && hour.wind->speed ? std::optional<double>(hour.wind->speed->value) : std::nullopt;
    cells.push_back(cell("wind", "Wind", present::forecastWindText(prefs, wind)));
    cells.push_back(cell("humidity.fill", "Humidity", percent(hour.relativeHumidity)));
    const std::optional<double> feel =
        hour.realFeelTemperature ? std::optional<double>(hour.realFeelTemperature->value) : std::nullopt;
    cells.push_back(cell("thermometer", "Feels Like", present::forecastTemperatureText(prefs, feel)));
    const std::optional<double> visibility =
        hour.visibility ? std::optional<double>(hour.visibility->value) : std::nullopt;
    cells.push_back(cell("eye", "Visibility", present::forecastVisibilityText(prefs, visibility)));
    return cells;
}

} // namespace kivo::home
