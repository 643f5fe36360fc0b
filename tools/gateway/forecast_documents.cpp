/*
 * Builds the gateway's info, daily, hourly and location documents from a forecast answer, an
 * optional air-quality answer and the current instant. Each builder picks its rows with hoursFrom
 * or daysFrom, lays out days with dayHours and halves with makeHalf, and converts each value
 * through the unit helpers. A field is left unset whenever its source value is absent. Times are
 * written as text on the forecast's clock, and icons come from the WMO codes and their is_day
 * flag.
 */
#include "forecast_documents.h"

#include "air_and_pollen.h"
#include "condition_phrases.h"
#include "day_halves.h"
#include "forecast_units.h"
#include "moon_astronomy.h"
#include "weather_categories.h"
#include "wmo_conditions.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivo::gatewaysim {
namespace {

// This is the length of one hourly row, in seconds.
constexpr std::int64_t kHour = 3600;

std::optional<int> currentIcon(const ForecastAnswer& f) {
    const auto code = f.now("weather_code");
    if (!code)
        return std::nullopt;
    // A missing is_day counts as daytime.
    return conditionForWmo(static_cast<int>(*code), f.now("is_day").value_or(1) != 0);
}

std::optional<int> hourlyIcon(const ForecastAnswer& f, std::size_t i) {
    const auto code = f.hourly.at("weather_code", i);
    if (!code)
        return std::nullopt;
    return conditionForWmo(static_cast<int>(*code), f.hourly.at("is_day", i).value_or(1) != 0);
}

// This is the mean cover over the rows in [from, to) that have a value, rounded; it is nothing
// when no row has one.
Integer meanCloud(const ForecastAnswer& f, std::int64_t from, std::int64_t to) {
    double sum = 0;
    int n = 0;
    for (std::size_t i = 0; i < f.hourly.times.size(); ++i)
        if (f.hourly.times[i] >= from && f.hourly.times[i] < to)
            if (const auto c = f.hourly.at("cloud_cover", i)) {
                sum += *c;
                ++n;
            }
    return n ? Integer(std::llround(sum / n)) : std::nullopt;
}

// The hour that contains now and the ones after it.
std::vector<std::size_t> hoursFrom(const ForecastAnswer& f, std::int64_t now, int count) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < f.hourly.times.size() && static_cast<int>(out.size()) < count; ++i)
        if (f.hourly.times[i] + kHour > now)
            out.push_back(i);
    return out;
}

// Today in the place's own calendar and the days after it.
std::vector<std::size_t> daysFrom(const ForecastAnswer& f, std::int64_t now, int count) {
    const QDate today = f.clock.dateOf(now);
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < f.days.size() && static_cast<int>(out.size()) < count; ++i)
        if (f.days[i] >= today)
            out.push_back(i);
    return out;
}

} // namespace

// The provider and location type are the same for every place. The country is set when either its
// code or its name is known, and the area only when it is known.
Location bareLocation(const Place& place, const LocalClock& clock, std::int64_t now) {
    Location l;
    l.locationName = place.name;
    l.code = place.code;
    l.provider = "accuweather";
    l.locationType = "City";
    l.localTime = clock.text(now);
    if (!place.countryCode.empty() || !place.countryName.empty())
        l.locationCountry = CountryDetails{place.countryCode, place.countryName};
    if (!place.area.empty())
        l.administrativeArea = place.area;
    return l;
}

WeatherDataDTO infoDocument(const Place& place, const ForecastSources& sources, const std::string& language) {
    // The binding names the forecast, the optional air answer and the current instant.
    const auto& [f, air, now] = sources;
    WeatherDataDTO dto;
    dto.locationName = place.name;
    dto.locationType = "City";

    CurrentWeather c;
    const auto icon = currentIcon(f);
    if (icon) {
        c.weatherIcon = *icon;
        c.weatherIconText = conditionPhrase(*icon, language);
    }
    c.temperature = dualTemperature(f.now("temperature_2m"));
    c.temperatureFeel = dualTemperature(f.now("apparent_temperature"));
    if (const auto cloud = f.now("cloud_cover"))
        c.cloud = Cloud{std::llround(*cloud)};
    c.humidity = whole(f.now("relative_humidity_2m"));
    const auto today = f.dayIndex(f.clock.dateOf(now));
    // Sun times are given only when both today's sunrise and sunset are known.
    if (today && *today < f.sunrise.size() && *today < f.sunset.size() && f.sunrise[*today] &&
        f.sunset[*today])
        c.sun = RiseSetData{Time{f.clock.text(*f.sunrise[*today])}, Time{f.clock.text(*f.sunset[*today])}};
    if (const auto hours = dayHours(f.clock, f.clock.dateOf(now))) {
        // The moon is searched from today's local midnight to the next, so a rise or set outside
        // that span is left empty.
        const MoonTimes moon = moonTimes(hours->start, hours->end, place.latitude, place.longitude);
        if (moon.rise || moon.set)
            c.moon =
                RiseSetData{moon.rise ? std::optional<Time>(Time{f.clock.text(*moon.rise)}) : std::nullopt,
                            moon.set ? std::optional<Time>(Time{f.clock.text(*moon.set)}) : std::nullopt};
    }
    if (const auto pressure = f.now("pressure_msl")) {
        Pressure p{pressureUnits(*pressure), std::nullopt};
        // The tendency is the change over the last six hours, as the synthetic weather reports it.
        if (const auto hour = f.hourly.hourOf(now); hour && *hour >= 6)
            if (const auto before = f.hourly.at("pressure_msl", *hour - 6)) {
                const double change = *pressure - *before;
                p.tendency = Tendency{std::string(pressureTendency(change))};
            }
        c.pressure = p;
    }
    if (air) {
        if (const auto aqi = air->now("us_aqi")) {
            const auto value = std::llround(*aqi);
            const Category category = airQualityCategory(value);
            c.airQuality =
                AirQuality{value, std::string(category.text), category.value, dominantPollutant(*air)};
        }
        if (const auto uv = air->now("uv_index"))
            c.uvIndex = UVIndex{std::string(uvCategory(*uv).text), std::llround(*uv)};
    }
    if (const auto visibility = f.now("visibility"))
        c.visibility = dualDistance(*visibility / 1000.0);
    if (const auto hour = f.hourly.hourOf(now))
        if (const auto chance = f.hourly.at("precipitation_probability", *hour))
            c.rain = Rain{std::llround(*chance)};
    if (const auto wind = f.now("wind_speed_10m"))
        c.wind = Wind{dualSpeed(*wind)};
    dto.current = std::move(c);

    std::vector<HourlyForecast> hours;
    // This takes twelve hours starting with the current one, or fewer when the forecast runs out.
    for (const std::size_t i : hoursFrom(f, now, 12)) {
        const std::int64_t t = f.hourly.times[i];
        HourlyForecast h;
        if (const auto hourIcon = hourlyIcon(f, i)) {
            h.weatherIcon = *hourIcon;
            h.weatherIconText = conditionPhrase(*hourIcon, language);
        }
        h.cloudPercentage = whole(f.hourly.at("cloud_cover", i));
        h.datetime = f.clock.text(t);
        h.epochtime = static_cast<double>(t);
        h.temperature = dualTemperature(f.hourly.at("temperature_2m", i));
        h.temperatureFeel = dualTemperature(f.hourly.at("apparent_temperature", i));
        hours.push_back(std::move(h));
    }
    dto.hourlyForecast = std::move(hours);

    std::vector<DailyForecast> days;
    for (const std::size_t i : daysFrom(f, now, 5)) {
        const auto hours = dayHours(f.clock, f.days[i]);
        if (!hours)
            continue;
        DailyForecast d;
        // The day's icon is its 07:00 to 19:00 half, falling back to the daily code. The metric
        // flag has no effect here because only the icon and phrase are used.
        const auto half = makeHalf(f.hourly, hours->morning, hours->evening, true, true,
                                   f.day("weather_code", i), language);
        if (half && half->icon) {
            d.weatherIcon = half->icon;
            d.weatherIconText = half->iconPhrase;
        }
        // Cloud is averaged over the whole day from midnight to midnight, not over the daytime
        // half.
        d.cloudPercentage = meanCloud(f, hours->start, hours->end);
        // Each day is dated by its 07:00.
        d.datetime = f.clock.text(hours->morning);
        d.epochtime = static_cast<double>(hours->morning);
        d.temperature = DailyForecastTemperature{dualTemperature(f.day("temperature_2m_min", i)),
                                                 dualTemperature(f.day("temperature_2m_max", i))};
        d.temperatureFeel = DailyForecastTemperature{dualTemperature(f.day("apparent_temperature_min", i)),
                                                     dualTemperature(f.day("apparent_temperature_max", i))};
        days.push_back(std::move(d));
    }
    dto.dailyForecast = std::move(days);
    return dto;
}

DailyItemForecast dailyDocument(const Place& place, const ForecastSources& sources, int count, bool metric,
                                const std::string& language) {
    const auto& [f, air, now] = sources;
    DailyItemForecast doc;
    // This takes count days from today; a day whose hours do not exist is skipped, so fewer days
    // may come back.
    for (const std::size_t i : daysFrom(f, now, count)) {
        const auto hours = dayHours(f.clock, f.days[i]);
        if (!hours)
            continue;
        DailyItem item;
        item.date = f.clock.text(hours->morning);
        // Sun is given when either time is known, unlike infoDocument, which needs both.
        if (i < f.sunrise.size() && i < f.sunset.size() && (f.sunrise[i] || f.sunset[i])) {
            Sun sun;
            if (f.sunrise[i])
                sun.rise = f.clock.text(*f.sunrise[i]);
            if (f.sunset[i])
                sun.sunSet = f.clock.text(*f.sunset[i]);
            if (const auto sunshine = f.day("sunshine_duration", i))
                sun.hours = round1(*sunshine / 3600.0);
            item.sun = sun;
        }
        const MoonTimes moon = moonTimes(hours->start, hours->end, place.latitude, place.longitude);
        if (moon.rise || moon.set)
            item.moon = Moon{moon.rise ? Text(f.clock.text(*moon.rise)) : std::nullopt,
                             moon.set ? Text(f.clock.text(*moon.set)) : std::nullopt};
        const auto low = temperatureUnit(f.day("temperature_2m_min", i), metric);
        const auto high = temperatureUnit(f.day("temperature_2m_max", i), metric);
        // The temperature is set when either end is known.
        if (low || high)
            item.temperature = DailyTemperature{low, high};
        const auto feelLow = temperatureUnit(f.day("apparent_temperature_min", i), metric);
        const auto feelHigh = temperatureUnit(f.day("apparent_temperature_max", i), metric);
        if (feelLow || feelHigh)
            item.realFeelTemperature = DailyTemperature{feelLow, feelHigh};
        if (air) {
            // Air and pollen cover the whole local day.
            auto list = airAndPollen(*air, hours->start, hours->end);
            if (!list.empty())
                item.airAndPollen = std::move(list);
        }
        item.day = makeHalf(f.hourly, hours->morning, hours->evening, true, metric, f.day("weather_code", i),
                            language);
        // The night runs to the next 07:00 and has no daily fallback, so without hourly codes it
        // is absent.
        item.night =
            makeHalf(f.hourly, hours->evening, hours->nextMorning, false, metric, std::nullopt, language);
        doc.forecast.daily.push_back(std::move(item));
    }
    return doc;
}

HourlyItemForecast hourlyDocument(const ForecastSources& sources, int count, bool metric) {
    const auto& [f, air, now] = sources;
    HourlyItemForecast doc;
    // measure divides by scale before converting and passes absence through unchanged.
    const auto measure = [metric](std::optional<double> value, auto convert,
                                  double scale = 1.0) -> std::optional<HourlyTemperature> {
        if (!value)
            return std::nullopt;
        return convert(*value / scale, metric);
    };
    for (const std::size_t i : hoursFrom(f, now, count)) {
        const std::int64_t t = f.hourly.times[i];
        Hourly h;
        h.date = f.clock.text(t);
        if (const auto icon = hourlyIcon(f, i))
            h.icon = *icon;
        h.temperature = measure(f.hourly.at("temperature_2m", i), hourlyTemperature);
        h.realFeelTemperature = measure(f.hourly.at("apparent_temperature", i), hourlyTemperature);
        // With a scale of 1000, 12000 metres reach the converter as 12.
        h.visibility = measure(f.hourly.at("visibility", i), hourlyDistance, 1000.0); // in metres
        if (const auto wind = measure(f.hourly.at("wind_speed_10m", i), hourlySpeed))
            h.wind = HourlyWind{wind};
        if (air)
            if (const auto row = air->hourly.hourOf(t))
                if (const auto uv = air->hourly.at("uv_index", *row)) {
                    h.uvIndex = std::llround(*uv);
                    h.uvIndexText = std::string(uvCategory(*uv).text);
                }
        h.relativeHumidity = whole(f.hourly.at("relative_humidity_2m", i));
        h.precipitationProbability = whole(f.hourly.at("precipitation_probability", i));
        doc.forecast.hourly.push_back(std::move(h));
    }
    return doc;
}

Location locationDocument(const Place& place, const ForecastAnswer& f, std::int64_t now,
                          const std::string& language) {
    Location l = bareLocation(place, f.clock, now);
    if (const auto icon = currentIcon(f)) {
        l.weatherIcon = *icon;
        l.weatherIconText = conditionPhrase(*icon, language);
    }
    const auto today = f.dayIndex(f.clock.dateOf(now));
    const auto current = dualTemperature(f.now("temperature_2m"));
    // Low and high are today's daily values; without a row for today, only the current temperature
    // can be set.
    const auto low = today ? dualTemperature(f.day("temperature_2m_min", *today)) : std::nullopt;
    const auto high = today ? dualTemperature(f.day("temperature_2m_max", *today)) : std::nullopt;
    // The temperature record is left out when all three values are absent.
    if (current || low || high)
        l.temperature = Temperature{current, low, high};
    return l;
}

} // namespace kivo::gatewaysim
