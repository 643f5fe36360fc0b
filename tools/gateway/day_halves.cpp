/*
 * Lays out a forecast day's hours on the place's clock and folds the hourly columns of one half of
 * that day into a daily record. dayHours gives the five boundaries that callers pass to makeHalf,
 * once for 07:00 to 19:00 and once for 19:00 to the next 07:00. makeHalf scans every hourly row,
 * keeps the rows inside its range, and turns their codes, cloud, rain, snow and wind into an icon,
 * phrases and precipitation figures.
 */
#include "day_halves.h"

#include "condition_phrases.h"
#include "forecast_units.h"
#include "wmo_conditions.h"

#include <algorithm>
#include <cmath>

namespace kivo::gatewaysim {

std::optional<DayHours> dayHours(const LocalClock& clock, const QDate& date) {
    const auto start = clock.midnight(date);
    const auto morning = clock.at(date, 7);
    const auto evening = clock.at(date, 19);
    const auto end = clock.midnight(date.addDays(1));
    const auto nextMorning = clock.at(date.addDays(1), 7);
    // If any one of the five hours is missing, the whole day is dropped rather than giving a half
    // with a shifted edge.
    if (!start || !morning || !evening || !end || !nextMorning)
        return std::nullopt;
    return DayHours{*start, *morning, *evening, *end, *nextMorning};
}

std::string_view precipitationIntensity(double maxRate) {
    // Rates below 1 are light and rates below 4 are moderate, so 0.9 gives Light, 3.9 gives
    // Moderate and 4.0 gives Heavy.
    return maxRate < 1.0 ? "Light" : maxRate < 4.0 ? "Moderate" : "Heavy";
}

std::string_view windClause(double maxWind) {
    // Thresholds are checked from the strongest down: 45 gives windy, 30 gives breezy and 27 gives
    // nothing.
    if (maxWind >= 40)
        return "; windy";
    if (maxWind >= 28)
        return "; breezy";
    return {};
}

std::optional<Day> makeHalf(const Columns& hourly, std::int64_t from, std::int64_t to, bool isDay,
                            bool metric, std::optional<double> fallbackWmo, const std::string& language) {
    std::optional<int> wmo;
    double cloud = 0, maxRate = 0;
    int cloudHours = 0, wetHours = 0, rainHours = 0, snowHours = 0, iceHours = 0;
    std::optional<double> chance, wind;
    for (std::size_t i = 0; i < hourly.times.size(); ++i) {
        const std::int64_t t = hourly.times[i];
        if (t < from || t >= to)
            continue;
        if (const auto code = hourly.at("weather_code", i))
            wmo = std::max(wmo.value_or(0), static_cast<int>(*code));
        if (const auto c = hourly.at("cloud_cover", i)) {
            cloud += *c;
            ++cloudHours;
        }
        if (const auto p = hourly.at("precipitation_probability", i))
            chance = std::max(chance.value_or(0), *p);
        if (const auto w = hourly.at("wind_speed_10m", i))
            wind = std::max(wind.value_or(0), *w);
        const double rate = hourly.at("precipitation", i).value_or(0);
        const double rain = hourly.at("rain", i).value_or(0) + hourly.at("showers", i).value_or(0);
        const double snow = hourly.at("snowfall", i).value_or(0);
        // A row without a code counts as code 0, and this value is used only for the ice test.
        const auto code = static_cast<int>(hourly.at("weather_code", i).value_or(0));
        // A row is wet when its precipitation is above zero; rain and snow are counted from their
        // own columns, so one hour can count as both.
        wetHours += rate > 0;
        rainHours += rain > 0;
        snowHours += snow > 0;
        iceHours += rate > 0 && freezingWmo(code);
        maxRate = std::max(maxRate, rate);
    }
    // Only the daytime falls back to the day's code, so a night without hourly codes gives
    // nothing.
    if (!wmo && isDay && fallbackWmo)
        wmo = static_cast<int>(*fallbackWmo);
    if (!wmo)
        return std::nullopt;
    Day d;
    if (const auto icon = conditionForWmo(*wmo, isDay)) {
        d.icon = *icon;
        d.iconPhrase = conditionPhrase(*icon, language);
        d.shortPhrase = d.iconPhrase;
        // The wind clause is added only when some row had a wind value.
        d.longPhrase = *d.iconPhrase + std::string(wind ? windClause(*wind) : std::string_view());
    }
    d.hasPrecipitation = wetHours > 0;
    if (wetHours > 0) {
        // Ice wins over every other type, then rain together with snow makes Mixed; a wet half
        // with neither rain nor snow hours is still called Rain.
        d.precipitationType = iceHours > 0                     ? "Ice"
                              : rainHours > 0 && snowHours > 0 ? "Mixed"
                              : snowHours > 0                  ? "Snow"
                                                               : "Rain";
        d.precipitationIntensity = std::string(precipitationIntensity(maxRate));
    }
    d.precipitationProbability = whole(chance);
    d.hoursOfPrecipitation = static_cast<double>(wetHours);
    d.hoursOfRain = static_cast<double>(rainHours);
    d.hoursOfSnow = snowHours;
    d.hoursOfIce = iceHours;
    if (cloudHours > 0)
        d.cloudCover = std::llround(cloud / cloudHours);
    if (wind)
        d.wind = DayWind{MaximumSpeed{distanceIn(*wind, metric)}};
    return d;
}

} // namespace kivo::gatewaysim
