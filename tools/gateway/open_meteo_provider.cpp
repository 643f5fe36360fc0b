// The adapter: asks the public forecast for what a request needs and maps its answers onto the
// gateway's documents.

#include "open_meteo_provider.h"

#include "cached_https_client.h"
#include "air_and_pollen.h"
#include "condition_phrases.h"
#include "day_halves.h"
#include "forecast_columns.h"
#include "forecast_units.h"
#include "local_clock.h"
#include "moon_astronomy.h"
#include "weather_categories.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kivo::gatewaysim {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr int kForecastDays = 16;
constexpr int kAirQualityDays = 5;

constexpr std::string_view kForecastHost = "https://api.open-meteo.com";
constexpr std::string_view kGeocodingHost = "https://geocoding-api.open-meteo.com";
constexpr std::string_view kAirQualityHost = "https://air-quality-api.open-meteo.com";

constexpr const char* kCurrentVariables = "temperature_2m,relative_humidity_2m,apparent_temperature,is_day,"
                                          "weather_code,cloud_cover,pressure_msl,wind_speed_10m,visibility";
constexpr const char* kHourlyVariables = "temperature_2m,relative_humidity_2m,apparent_temperature,is_day,"
                                         "weather_code,cloud_cover,pressure_msl,wind_speed_10m,visibility,"
                                         "precipitation_probability,precipitation,rain,showers,snowfall";
constexpr const char* kDailyVariables = "weather_code,temperature_2m_max,temperature_2m_min,"
                                        "apparent_temperature_max,apparent_temperature_min,sunrise,sunset,"
                                        "sunshine_duration,precipitation_probability_max";
constexpr const char* kAirCurrentVariables = "us_aqi,us_aqi_pm2_5,us_aqi_pm10,us_aqi_nitrogen_dioxide,"
                                             "us_aqi_ozone,us_aqi_sulphur_dioxide,us_aqi_carbon_monoxide,"
                                             "uv_index";
constexpr const char* kAirHourlyVariables = "us_aqi,uv_index,alder_pollen,birch_pollen,olive_pollen,"
                                            "grass_pollen,ragweed_pollen";

std::string languageBase(const std::string& language) {
    std::string base = language.substr(0, language.find_first_of("-_"));
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool letters = !base.empty() && base.size() <= 3 &&
                         std::all_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return letters ? base : "en";
}

// ---- the adapter -------------------------------------------------------------------------------

class OpenMeteoProvider final : public WeatherProvider {
public:
    OpenMeteoProvider(std::shared_ptr<const CityCatalogue> places, CachedHttpsClient client, Endpoint forecast,
                      Endpoint geocoding, Endpoint airQuality)
        : m_places(std::move(places))
        , m_client(std::move(client))
        , m_forecast(std::move(forecast))
        , m_geocoding(std::move(geocoding))
        , m_airQuality(std::move(airQuality)) {}

    std::optional<Place> place(std::string_view code, bool countryCode) override {
        const Place* found = countryCode ? m_places->capitalOf(code) : m_places->byCode(code);
        if (!found && !countryCode && code.size() == 2)
            found = m_places->capitalOf(code);
        if (found)
            return *found;
        // A place the provider's search found that the bundled list does not have.
        return countryCode ? std::nullopt : m_client.cache().place(code);
    }

    ProviderResult<WeatherDataDTO> info(const Place& place, const ProviderRequest& r) override {
        const auto a = answers(place, r.nowMs);
        if (!a)
            return a.error();
        const auto& [f, air, now] = *a;
        WeatherDataDTO dto;
        dto.expires = expiryText(expiresMs(f, place, r));
        dto.locationName = place.name;
        dto.locationType = "City";

        CurrentWeather c;
        const auto icon = currentIcon(f);
        if (icon) {
            c.weatherIcon = *icon;
            c.weatherIconText = conditionPhrase(*icon, r.language);
        }
        c.temperature = dualTemperature(f.now("temperature_2m"));
        c.temperatureFeel = dualTemperature(f.now("apparent_temperature"));
        if (const auto cloud = f.now("cloud_cover"))
            c.cloud = Cloud{std::llround(*cloud)};
        c.humidity = whole(f.now("relative_humidity_2m"));
        const auto today = f.dayIndex(f.clock.dateOf(now));
        if (today && *today < f.sunrise.size() && *today < f.sunset.size() && f.sunrise[*today] &&
            f.sunset[*today])
            c.sun = RiseSetData{Time{f.clock.text(*f.sunrise[*today])},
                                Time{f.clock.text(*f.sunset[*today])}};
        if (const auto hours = dayHours(f.clock, f.clock.dateOf(now))) {
            const MoonTimes moon = moonTimes(hours->start, hours->end, place.latitude, place.longitude);
            if (moon.rise || moon.set)
                c.moon = RiseSetData{
                    moon.rise ? std::optional<Time>(Time{f.clock.text(*moon.rise)}) : std::nullopt,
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
        for (const std::size_t i : hoursFrom(f, now, 12)) {
            const std::int64_t t = f.hourly.times[i];
            HourlyForecast h;
            if (const auto hourIcon = hourlyIcon(f, i)) {
                h.weatherIcon = *hourIcon;
                h.weatherIconText = conditionPhrase(*hourIcon, r.language);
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
            const auto half = makeHalf(f.hourly, hours->morning, hours->evening, true, true,
                                       f.day("weather_code", i), r.language);
            if (half && half->icon) {
                d.weatherIcon = half->icon;
                d.weatherIconText = half->iconPhrase;
            }
            d.cloudPercentage = meanCloud(f, hours->start, hours->end);
            d.datetime = f.clock.text(hours->morning);
            d.epochtime = static_cast<double>(hours->morning);
            d.temperature = DailyForecastTemperature{dualTemperature(f.day("temperature_2m_min", i)),
                                                     dualTemperature(f.day("temperature_2m_max", i))};
            d.temperatureFeel =
                DailyForecastTemperature{dualTemperature(f.day("apparent_temperature_min", i)),
                                         dualTemperature(f.day("apparent_temperature_max", i))};
            days.push_back(std::move(d));
        }
        dto.dailyForecast = std::move(days);
        return dto;
    }

    ProviderResult<DailyItemForecast> daily(const Place& place, int count, bool metric,
                                            const ProviderRequest& r) override {
        const auto a = answers(place, r.nowMs);
        if (!a)
            return a.error();
        const auto& [f, air, now] = *a;
        DailyItemForecast doc;
        doc.source = std::string(kOpenMeteoAttribution);
        doc.expires = expiryText(expiresMs(f, place, r));
        for (const std::size_t i : daysFrom(f, now, count)) {
            const auto hours = dayHours(f.clock, f.days[i]);
            if (!hours)
                continue;
            DailyItem item;
            item.date = f.clock.text(hours->morning);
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
            if (low || high)
                item.temperature = DailyTemperature{low, high};
            const auto feelLow = temperatureUnit(f.day("apparent_temperature_min", i), metric);
            const auto feelHigh = temperatureUnit(f.day("apparent_temperature_max", i), metric);
            if (feelLow || feelHigh)
                item.realFeelTemperature = DailyTemperature{feelLow, feelHigh};
            if (air) {
                auto list = airAndPollen(*air, hours->start, hours->end);
                if (!list.empty())
                    item.airAndPollen = std::move(list);
            }
            item.day = makeHalf(f.hourly, hours->morning, hours->evening, true, metric, f.day("weather_code", i),
                                r.language);
            item.night =
                makeHalf(f.hourly, hours->evening, hours->nextMorning, false, metric, std::nullopt, r.language);
            doc.forecast.daily.push_back(std::move(item));
        }
        return doc;
    }

    ProviderResult<HourlyItemForecast> hourly(const Place& place, int count, bool metric,
                                              const ProviderRequest& r) override {
        const auto a = answers(place, r.nowMs);
        if (!a)
            return a.error();
        const auto& [f, air, now] = *a;
        HourlyItemForecast doc;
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

    ProviderResult<Location> location(const Place& place, const ProviderRequest& r) override {
        const auto f = forecast(place, r.nowMs);
        if (!f)
            return f.error();
        const std::int64_t now = floorDiv(r.nowMs, 1000);
        Location l = bare(place, f->clock, now);
        if (const auto icon = currentIcon(*f)) {
            l.weatherIcon = *icon;
            l.weatherIconText = conditionPhrase(*icon, r.language);
        }
        const auto today = f->dayIndex(f->clock.dateOf(now));
        const auto current = dualTemperature(f->now("temperature_2m"));
        const auto low = today ? dualTemperature(f->day("temperature_2m_min", *today)) : std::nullopt;
        const auto high = today ? dualTemperature(f->day("temperature_2m_max", *today)) : std::nullopt;
        if (current || low || high)
            l.temperature = Temperature{current, low, high};
        return l;
    }

    ProviderResult<std::vector<Location>> search(std::string_view keyword, std::size_t limit,
                                                 const ProviderRequest& r) override {
        std::vector<Location> found;
        // The provider answers nothing useful for one letter, and nothing at all is sent for none.
        if (keyword.size() < 2)
            return found;
        const std::string language = languageBase(r.language);
        const std::string key = "search:" + language + ":" + CityCatalogue::fold(keyword);
        const auto body = m_client.fetchCached(
            key, r.nowMs, m_geocoding, "/v1/search",
            {{"name", std::string(keyword)},
             {"count", std::to_string(limit)},
             {"language", language},
             {"format", "json"}},
            [](const std::string& text, std::string* why) { return objectOf(text, why).has_value(); });
        if (!body)
            return body.error();
        const QJsonObject root = objectOf(*body, nullptr).value_or(QJsonObject());
        const std::int64_t now = floorDiv(r.nowMs, 1000);
        for (const auto& value : root.value("results").toArray()) {
            const QJsonObject o = value.toObject();
            if (!o.value("id").isDouble() || !o.value("latitude").isDouble() ||
                !o.value("longitude").isDouble() || o.value("name").toString().isEmpty())
                continue;
            Place p;
            p.code = std::to_string(o.value("id").toInteger());
            p.name = o.value("name").toString().toStdString();
            p.asciiName = p.name;
            p.countryCode = o.value("country_code").toString().toStdString();
            p.countryName = o.value("country").toString().toStdString();
            p.latitude = o.value("latitude").toDouble();
            p.longitude = o.value("longitude").toDouble();
            p.timeZone = o.value("timezone").toString().toStdString();
            p.population = o.value("population").toInteger();
            m_client.cache().remember(p);
            // No weather per hit: that would cost a forecast request for each of them; the page asks
            // for the weather of the place the user picks.
            found.push_back(bare(p, LocalClock(QByteArray::fromStdString(p.timeZone), solarOffset(p.longitude)), now));
            if (found.size() >= limit)
                break;
        }
        return found;
    }

    ProviderResult<Location> nearest(double latitude, double longitude, const ProviderRequest& r) override {
        // The bundled list, so a position keeps the same code whichever provider answers.
        const Place* p = m_places->nearest(latitude, longitude);
        if (!p)
            return ProviderError{404, "not_found", "no place near this position"};
        return location(*p, r);
    }

private:
    static Location bare(const Place& place, const LocalClock& clock, std::int64_t now) {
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

    static std::optional<int> currentIcon(const ForecastAnswer& f) {
        const auto code = f.now("weather_code");
        if (!code)
            return std::nullopt;
        return conditionForWmo(static_cast<int>(*code), f.now("is_day").value_or(1) != 0);
    }

    static std::optional<int> hourlyIcon(const ForecastAnswer& f, std::size_t i) {
        const auto code = f.hourly.at("weather_code", i);
        if (!code)
            return std::nullopt;
        return conditionForWmo(static_cast<int>(*code), f.hourly.at("is_day", i).value_or(1) != 0);
    }

    static Integer meanCloud(const ForecastAnswer& f, std::int64_t from, std::int64_t to) {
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
    static std::vector<std::size_t> hoursFrom(const ForecastAnswer& f, std::int64_t now, int count) {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < f.hourly.times.size() && static_cast<int>(out.size()) < count; ++i)
            if (f.hourly.times[i] + kHour > now)
                out.push_back(i);
        return out;
    }

    // Today in the place's own calendar and the days after it.
    static std::vector<std::size_t> daysFrom(const ForecastAnswer& f, std::int64_t now, int count) {
        const QDate today = f.clock.dateOf(now);
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < f.days.size() && static_cast<int>(out.size()) < count; ++i)
            if (f.days[i] >= today)
                out.push_back(i);
        return out;
    }

    // The provider's current values change at the end of their interval, and nothing of the answer is
    // newer before that. The gateway asks again only once its cached answer is old, so the document never
    // expires before then, nor later than the gateway's own TTL.
    std::int64_t expiresMs(const ForecastAnswer& f, const Place& place, const ProviderRequest& r) const {
        const std::int64_t ttlEnd = r.nowMs + r.ttlSeconds * 1000;
        if (f.currentInterval <= 0)
            return ttlEnd;
        const std::int64_t nextUpdate = (f.currentTime + f.currentInterval) * 1000;
        const auto fetched = m_client.cache().fetchedAt("forecast:" + place.code);
        const std::int64_t askAgain = fetched ? *fetched + m_client.settings().cacheFor.count() * 1000 : r.nowMs;
        return std::min(ttlEnd, std::max(nextUpdate, askAgain));
    }

    static CachedHttpsClient::Query coordinates(const Place& place) {
        char lat[32], lon[32];
        std::snprintf(lat, sizeof lat, "%.4f", place.latitude);
        std::snprintf(lon, sizeof lon, "%.4f", place.longitude);
        return {{"latitude", lat}, {"longitude", lon}};
    }

    // The place's forecast, its air quality when that could be had, and the request's instant in seconds.
    struct Answers {
        ForecastAnswer forecast;
        std::optional<AirAnswer> air;
        std::int64_t now;
    };

    ProviderResult<Answers> answers(const Place& place, std::int64_t nowMs) {
        auto f = forecast(place, nowMs);
        if (!f)
            return f.error();
        return Answers{std::move(*f), airQuality(place, nowMs), floorDiv(nowMs, 1000)};
    }

    ProviderResult<ForecastAnswer> forecast(const Place& place, std::int64_t nowMs) {
        CachedHttpsClient::Query q = coordinates(place);
        q.emplace("current", kCurrentVariables);
        q.emplace("hourly", kHourlyVariables);
        q.emplace("daily", kDailyVariables);
        q.emplace("timezone", "auto");
        q.emplace("forecast_days", std::to_string(kForecastDays));
        const auto body = m_client.fetchCached(
            "forecast:" + place.code, nowMs, m_forecast, "/v1/forecast", q,
            [](const std::string& text, std::string* why) { return readForecast(text, why).has_value(); });
        if (!body)
            return body.error();
        std::string why;
        auto f = readForecast(*body, &why);
        if (!f)
            return ProviderError{502, "provider_bad_answer",
                                 "Open-Meteo's forecast could not be read: " + why};
        return std::move(*f);
    }

    // Air quality, UV and pollen add to a forecast; without them the forecast is still worth showing.
    std::optional<AirAnswer> airQuality(const Place& place, std::int64_t nowMs) {
        CachedHttpsClient::Query q = coordinates(place);
        q.emplace("current", kAirCurrentVariables);
        q.emplace("hourly", kAirHourlyVariables);
        q.emplace("timezone", "auto");
        q.emplace("forecast_days", std::to_string(kAirQualityDays));
        const auto body = m_client.fetchCached(
            "air:" + place.code, nowMs, m_airQuality, "/v1/air-quality", q,
            [](const std::string& text, std::string* why) { return readAirQuality(text, why).has_value(); });
        if (!body)
            return std::nullopt;
        return readAirQuality(*body, nullptr);
    }

    std::shared_ptr<const CityCatalogue> m_places;
    CachedHttpsClient m_client;
    Endpoint m_forecast, m_geocoding, m_airQuality;
};

} // namespace

std::unique_ptr<WeatherProvider> makeOpenMeteoProvider(OpenMeteoOptions options,
                                                       std::shared_ptr<const CityCatalogue> places,
                                                       std::string* error) {
    const auto endpoint = [&](std::string_view standard) {
        return endpointOf(options.baseUrl.empty() ? standard : std::string_view(options.baseUrl), error);
    };
    const auto forecast = endpoint(kForecastHost);
    const auto geocoding = endpoint(kGeocodingHost);
    const auto air = endpoint(kAirQualityHost);
    if (!forecast || !geocoding || !air)
        return nullptr;
    // The system's authorities, and the one more the gateway was told to trust.
    TrustStore trust = loadTrustStore(options.caFile, error);
    if (!trust)
        return nullptr;
    auto cache = ProviderCache::open(options.cacheFile, options.cacheFor, error);
    if (!cache)
        return nullptr;
    CachedHttpsClient client(HttpsClientSettings{"Open-Meteo", "open-meteo", std::string(kOpenMeteoUserAgent),
                                                 options.timeout, options.cacheFor, std::move(options.log)},
                             std::move(cache), std::move(trust));
    return std::make_unique<OpenMeteoProvider>(std::move(places), std::move(client), *forecast, *geocoding, *air);
}

} // namespace kivo::gatewaysim
