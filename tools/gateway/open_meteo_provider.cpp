// The adapter: asks the public forecast's endpoints for what a request needs (through the cached client)
// and hands the answers to the document mapping.

#include "open_meteo_provider.h"

#include "cached_https_client.h"
#include "forecast_columns.h"
#include "forecast_documents.h"
#include "forecast_units.h"
#include "local_clock.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>

namespace kivo::gatewaysim {
namespace {

// Sent as forecast_days: 16 days for the forecast query, 5 for air quality.
constexpr int kForecastDays = 16;
constexpr int kAirQualityDays = 5;

// The public hosts, used only when options.baseUrl is empty; a base URL replaces all three at
// once.
constexpr std::string_view kForecastHost = "https://api.open-meteo.com";
constexpr std::string_view kGeocodingHost = "https://geocoding-api.open-meteo.com";
constexpr std::string_view kAirQualityHost = "https://air-quality-api.open-meteo.com";

// The cache keys hold only the place code or the search text, not these lists, so a body fetched
// with an earlier list can still be served until it ages out.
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

// Reduces a language tag to its lowercase base: "pt-BR" and "PT_br" both give "pt", "zh-Hant"
// gives "zh", while "", "english" or "1x" fall back to "en".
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
    OpenMeteoProvider(std::shared_ptr<const CityCatalogue> places, CachedHttpsClient client,
                      Endpoint forecast, Endpoint geocoding, Endpoint airQuality)
        : m_places(std::move(places))
        , m_client(std::move(client))
        , m_forecast(std::move(forecast))
        , m_geocoding(std::move(geocoding))
        , m_airQuality(std::move(airQuality)) {}

    // With countryCode the code names a country and only its capital is tried; otherwise a
    // catalogue code, then a two-letter code as a country's capital ("FR" if no place has that
    // code), then a place remembered from an earlier search.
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
        // info, daily and hourly share answers: a failed forecast fails the request, while missing
        // air quality does not.
        const auto a = answers(place, r.nowMs);
        if (!a)
            return a.error();
        WeatherDataDTO dto = infoDocument(place, *a, r.language);
        // expiresMs is worked out from the same cached forecast that fed the document.
        dto.expires = expiryText(expiresMs(a->forecast, place, r));
        return dto;
    }

    ProviderResult<DailyItemForecast> daily(const Place& place, int count, bool metric,
                                            const ProviderRequest& r) override {
        const auto a = answers(place, r.nowMs);
        if (!a)
            return a.error();
        DailyItemForecast doc = dailyDocument(place, *a, count, metric, r.language);
        doc.source = std::string(kOpenMeteoAttribution);
        doc.expires = expiryText(expiresMs(a->forecast, place, r));
        return doc;
    }

    ProviderResult<HourlyItemForecast> hourly(const Place& place, int count, bool metric,
                                              const ProviderRequest& r) override {
        const auto a = answers(place, r.nowMs);
        if (!a)
            return a.error();
        // The hourly document gets no source or expiry set here, unlike info and daily.
        return hourlyDocument(*a, count, metric);
    }

    ProviderResult<Location> location(const Place& place, const ProviderRequest& r) override {
        const auto f = forecast(place, r.nowMs);
        if (!f)
            return f.error();
        // A location needs the forecast only, so no air-quality request is made for it.
        return locationDocument(place, *f, floorDiv(r.nowMs, 1000), r.language);
    }

    ProviderResult<std::vector<Location>> search(std::string_view keyword, std::size_t limit,
                                                 const ProviderRequest& r) override {
        std::vector<Location> found;
        // The provider answers nothing useful for one letter, and nothing at all is sent for none.
        if (keyword.size() < 2)
            return found;
        const std::string language = languageBase(r.language);
        // The limit is not part of the key, so a search cached with count 5 answers a later call
        // asking for 10 with at most those 5 hits until the entry ages out.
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
        // The body has already passed that check, so the empty-object fallback yields no results
        // rather than an error.
        const QJsonObject root = objectOf(*body, nullptr).value_or(QJsonObject());
        const std::int64_t now = floorDiv(r.nowMs, 1000);
        for (const auto& value : root.value("results").toArray()) {
            const QJsonObject o = value.toObject();
            // Hits lacking a numeric id, either coordinate or a name are skipped; a missing
            // country or time zone becomes an empty string and a missing population 0.
            if (!o.value("id").isDouble() || !o.value("latitude").isDouble() ||
                !o.value("longitude").isDouble() || o.value("name").toString().isEmpty())
                continue;
            Place p;
            // The provider's numeric id becomes the code, which place() later finds through
            // cache().place when the catalogue lacks it.
            p.code = std::to_string(o.value("id").toInteger());
            p.name = o.value("name").toString().toStdString();
            p.asciiName = p.name;
            p.countryCode = o.value("country_code").toString().toStdString();
            p.countryName = o.value("country").toString().toStdString();
            p.latitude = o.value("latitude").toDouble();
            p.longitude = o.value("longitude").toDouble();
            p.timeZone = o.value("timezone").toString().toStdString();
            p.population = o.value("population").toInteger();
            // Stored before it is returned, so a code the user picks from these results can be
            // resolved by a later request.
            m_client.cache().remember(p);
            // No weather per hit: that would cost a forecast request for each of them; the page asks
            // for the weather of the place the user picks.
            found.push_back(bareLocation(
                p, LocalClock(QByteArray::fromStdString(p.timeZone), solarOffset(p.longitude)), now));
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
    // The provider's current values change at the end of their interval, and nothing of the answer is
    // newer before that. The gateway asks again only once its cached answer is old, so the document never
    // expires before then, nor later than the gateway's own TTL.
    std::int64_t expiresMs(const ForecastAnswer& f, const Place& place, const ProviderRequest& r) const {
        // With nowMs 10,000,000 and a TTL of 3,600 s, ttlEnd is 13,600,000.
        const std::int64_t ttlEnd = r.nowMs + r.ttlSeconds * 1000;
        if (f.currentInterval <= 0)
            return ttlEnd;
        // currentTime and currentInterval are in seconds: 9,000 and 900 give 9,900,000 ms.
        const std::int64_t nextUpdate = (f.currentTime + f.currentInterval) * 1000;
        const auto fetched = m_client.cache().fetchedAt("forecast:" + place.code);
        // Fetched at 9,800,000 with a 600-second cache gives 10,400,000; with no recorded fetch it
        // is now.
        const std::int64_t askAgain =
            fetched ? *fetched + m_client.settings().cacheFor.count() * 1000 : r.nowMs;
        // Continuing the example: max(9,900,000, 10,400,000) is 10,400,000, below ttlEnd, so that
        // is the expiry.
        return std::min(ttlEnd, std::max(nextUpdate, askAgain));
    }

    // Four decimals go into the query, so 48.85661 is sent as "48.8566".
    static CachedHttpsClient::Query coordinates(const Place& place) {
        char lat[32], lon[32];
        std::snprintf(lat, sizeof lat, "%.4f", place.latitude);
        std::snprintf(lon, sizeof lon, "%.4f", place.longitude);
        return {{"latitude", lat}, {"longitude", lon}};
    }

    // The forecast's error ends the request; air quality that fails is carried as an empty
    // optional.
    ProviderResult<ForecastSources> answers(const Place& place, std::int64_t nowMs) {
        auto f = forecast(place, nowMs);
        if (!f)
            return f.error();
        // The last field is now in whole seconds, floored toward the past.
        return ForecastSources{*f, airQuality(place, nowMs), floorDiv(nowMs, 1000)};
    }

    ProviderResult<ForecastAnswer> forecast(const Place& place, std::int64_t nowMs) {
        CachedHttpsClient::Query q = coordinates(place);
        q.emplace("current", kCurrentVariables);
        q.emplace("hourly", kHourlyVariables);
        q.emplace("daily", kDailyVariables);
        q.emplace("timezone", "auto");
        q.emplace("forecast_days", std::to_string(kForecastDays));
        // One key per place code, so every request for a place within the cache period shares a
        // single fetched body.
        const auto body = m_client.fetchCached(
            "forecast:" + place.code, nowMs, m_forecast, "/v1/forecast", q,
            [](const std::string& text, std::string* why) { return readForecast(text, why).has_value(); });
        if (!body)
            return body.error();
        std::string why;
        // The body is parsed again because fetchCached returns text, not the result of the check.
        auto f = readForecast(*body, &why);
        if (!f)
            return ProviderError{502, "provider_bad_answer",
                                 "Open-Meteo's forecast could not be read: " + why};
        return std::move(*f);
    }

    // Air quality, UV and pollen add to a forecast; without them the forecast is still worth showing.
    std::optional<AirAnswer> airQuality(const Place& place, std::int64_t nowMs) {
        // Same coordinates as the forecast, so both answers describe one point.
        CachedHttpsClient::Query q = coordinates(place);
        q.emplace("current", kAirCurrentVariables);
        q.emplace("hourly", kAirHourlyVariables);
        q.emplace("timezone", "auto");
        q.emplace("forecast_days", std::to_string(kAirQualityDays));
        const auto body = m_client.fetchCached(
            "air:" + place.code, nowMs, m_airQuality, "/v1/air-quality", q,
            [](const std::string& text, std::string* why) { return readAirQuality(text, why).has_value(); });
        // Any fetch failure is dropped here and the documents are built without air quality.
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
    // Every endpoint shares the error pointer, and a set base URL is used for all three.
    const auto endpoint = [&](std::string_view standard) {
        return endpointOf(options.baseUrl.empty() ? standard : std::string_view(options.baseUrl), error);
    };
    const auto forecast = endpoint(kForecastHost);
    const auto geocoding = endpoint(kGeocodingHost);
    const auto air = endpoint(kAirQualityHost);
    // Any unreadable URL ends construction with nullptr before the trust store or cache is
    // touched.
    if (!forecast || !geocoding || !air)
        return nullptr;
    // The system's authorities, and the one more the gateway was told to trust.
    TrustStore trust = loadTrustStore(options.caFile, error);
    if (!trust)
        return nullptr;
    // Opened last, so a bad URL or authority file never creates or alters the SQLite file.
    auto cache = ProviderCache::open(options.cacheFile, options.cacheFor, error);
    if (!cache)
        return nullptr;
    // The log callback is moved into the client, leaving options.log empty afterwards.
    CachedHttpsClient client(HttpsClientSettings{"Open-Meteo", "open-meteo", std::string(kOpenMeteoUserAgent),
                                                 options.timeout, options.cacheFor, std::move(options.log)},
                             std::move(cache), std::move(trust));
    return std::make_unique<OpenMeteoProvider>(std::move(places), std::move(client), *forecast, *geocoding,
                                               *air);
}

} // namespace kivo::gatewaysim
