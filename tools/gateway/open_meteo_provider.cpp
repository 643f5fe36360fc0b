#include "open_meteo_provider.h"

#include "provider_cache.h"
#include "synthetic_weather.h"
#include "text_parsing.h"
#include "weather_categories.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <httplib.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>

namespace kivo::gatewaysim {

// WMO codes as the provider documents them. By night the app shows only its night conditions (33 to 44),
// as the synthetic weather does, so fog and freezing rain borrow the nearest night picture.
const std::vector<WmoCondition> kWmoConditions = {
    {0, true, 1},   {0, false, 33},  // clear sky
    {1, true, 2},   {1, false, 34},  // mainly clear
    {2, true, 3},   {2, false, 35},  // partly cloudy
    {3, true, 8},   {3, false, 38},  // overcast
    {45, true, 11}, {45, false, 37}, // fog
    {48, true, 11}, {48, false, 37}, // depositing rime fog
    {51, true, 12}, {51, false, 40}, // light drizzle
    {53, true, 12}, {53, false, 40}, // moderate drizzle
    {55, true, 18}, {55, false, 40}, // dense drizzle
    {56, true, 24}, {56, false, 40}, // light freezing drizzle
    {57, true, 26}, {57, false, 40}, // dense freezing drizzle
    {61, true, 12}, {61, false, 40}, // slight rain
    {63, true, 18}, {63, false, 40}, // moderate rain
    {65, true, 18}, {65, false, 40}, // heavy rain
    {66, true, 26}, {66, false, 40}, // light freezing rain
    {67, true, 26}, {67, false, 40}, // heavy freezing rain
    {71, true, 19}, {71, false, 43}, // slight snow fall
    {73, true, 22}, {73, false, 44}, // moderate snow fall
    {75, true, 22}, {75, false, 44}, // heavy snow fall
    {77, true, 19}, {77, false, 43}, // snow grains
    {80, true, 14}, {80, false, 39}, // slight rain showers
    {81, true, 13}, {81, false, 40}, // moderate rain showers
    {82, true, 12}, {82, false, 40}, // violent rain showers
    {85, true, 21}, {85, false, 43}, // slight snow showers
    {86, true, 23}, {86, false, 44}, // heavy snow showers
    {95, true, 15}, {95, false, 42}, // thunderstorm
    {96, true, 16}, {96, false, 42}, // thunderstorm with slight hail
    {99, true, 16}, {99, false, 42}, // thunderstorm with heavy hail
};

std::optional<int> conditionForWmo(int wmo, bool day) {
    for (const auto& row : kWmoConditions)
        if (row.wmo == wmo && row.day == day)
            return row.icon;
    return std::nullopt;
}

namespace {

constexpr std::int64_t kHour = 3600;
constexpr double kMileKm = 1.609344;
constexpr double kRad = std::numbers::pi / 180.0;
constexpr std::int64_t kCelsius = 17, kFahrenheit = 18, kKilometres = 6, kMiles = 2, kKmPerHour = 7,
                       kMilesPerHour = 9;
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

using Series = std::vector<std::optional<double>>;

double round1(double v) {
    return std::round(v * 10.0) / 10.0;
}
double toFahrenheit(double c) {
    return c * 9.0 / 5.0 + 32.0;
}
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

UnitSystem dual(double metric, std::string metricUnit, double imperial, std::string imperialUnit) {
    return UnitSystem{UnitData{static_cast<float>(metric), std::move(metricUnit)},
                      UnitData{static_cast<float>(imperial), std::move(imperialUnit)}};
}
std::optional<UnitSystem> dualTemperature(std::optional<double> celsius) {
    if (!celsius)
        return std::nullopt;
    return dual(round1(*celsius), "C", std::round(toFahrenheit(*celsius)), "F");
}
std::optional<TemperatureUnit> temperatureUnit(std::optional<double> celsius, bool metric) {
    if (!celsius)
        return std::nullopt;
    return TemperatureUnit{metric ? round1(*celsius) : std::round(toFahrenheit(*celsius)), metric ? "C" : "F",
                           metric ? kCelsius : kFahrenheit};
}
Integer whole(std::optional<double> v) {
    return v ? Integer(std::llround(*v)) : std::nullopt;
}

// Pollen in grains per cubic metre: where a plant's count starts to read moderate, high and very high.
struct PollenScale {
    double moderate, high, veryHigh;
};
constexpr PollenScale kTreePollen{15, 90, 1500};
constexpr PollenScale kGrassPollen{5, 20, 200};
constexpr PollenScale kRagweedPollen{10, 50, 500};

Category pollenCategory(double grains, const PollenScale& scale) {
    if (grains < scale.moderate)
        return {1, "Low"};
    if (grains < scale.high)
        return {2, "Moderate"};
    if (grains < scale.veryHigh)
        return {3, "High"};
    return {4, "Very High"};
}

std::string languageBase(const std::string& language) {
    std::string base = language.substr(0, language.find_first_of("-_"));
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool letters = !base.empty() && base.size() <= 3 &&
                         std::all_of(base.begin(), base.end(), [](char c) { return c >= 'a' && c <= 'z'; });
    return letters ? base : "en";
}

// ---- the moon -----------------------------------------------------------------------------------

// The moon's altitude in degrees, from its mean orbit with the largest periodic terms: within a few
// minutes of the published rise and set times, which is all a forecast page shows.
double moonAltitude(double unixSeconds, double latitude, double longitude) {
    const double d = unixSeconds / 86400.0 + 2440587.5 - 2451545.0;
    const double meanLongitude = 218.316 + 13.176396 * d;
    const double anomaly = (134.963 + 13.064993 * d) * kRad;
    const double distance = (93.272 + 13.229350 * d) * kRad;
    const double lambda = (meanLongitude + 6.289 * std::sin(anomaly)) * kRad;
    const double beta = 5.128 * std::sin(distance) * kRad;
    const double epsilon = 23.4397 * kRad;
    const double rightAscension = std::atan2(
        std::sin(lambda) * std::cos(epsilon) - std::tan(beta) * std::sin(epsilon), std::cos(lambda));
    const double declination =
        std::asin(std::sin(beta) * std::cos(epsilon) + std::cos(beta) * std::sin(epsilon) * std::sin(lambda));
    const double siderealTime = (280.16 + 360.9856235 * d + longitude) * kRad;
    const double hourAngle = siderealTime - rightAscension;
    const double lat = latitude * kRad;
    return std::asin(std::sin(lat) * std::sin(declination) +
                     std::cos(lat) * std::cos(declination) * std::cos(hourAngle)) /
           kRad;
}

struct MoonTimes {
    std::optional<std::int64_t> rise, set;
};

// The first rise and set between two instants; either is absent on a day the moon does not cross the
// horizon that way.
MoonTimes moonTimes(std::int64_t from, std::int64_t to, double latitude, double longitude) {
    constexpr double kHorizon = 0.125; // parallax less refraction and the moon's half width
    constexpr std::int64_t kStep = 600;
    MoonTimes out;
    double before = moonAltitude(static_cast<double>(from), latitude, longitude) - kHorizon;
    for (std::int64_t t = from + kStep; t <= to && (!out.rise || !out.set); t += kStep) {
        const double after = moonAltitude(static_cast<double>(t), latitude, longitude) - kHorizon;
        if ((before < 0) != (after < 0)) {
            const auto crossing = t - kStep +
                                  static_cast<std::int64_t>(
                                      std::llround(static_cast<double>(kStep) * before / (before - after)));
            if (after >= 0 && !out.rise)
                out.rise = crossing;
            else if (after < 0 && !out.set)
                out.set = crossing;
        }
        before = after;
    }
    return out;
}

// ---- the provider's answers as read ------------------------------------------------------------

// Local wall-clock times of one place. The provider writes every time of an answer with the one offset
// valid when it answered, not the offset valid at each time, so across a daylight-saving change its
// times are read at the answer's offset; they are written, and days are laid out, by the zone's rules
// when this system knows the zone, else at that same offset.
class LocalClock {
public:
    LocalClock() = default;
    LocalClock(const QByteArray& zoneId, int answerOffset)
        : m_zone(zoneId)
        , m_answerOffset(answerOffset) {
        if (!m_zone.isValid())
            m_zone = QTimeZone(answerOffset);
    }

    int offsetAt(std::int64_t unixSeconds) const {
        return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC));
    }
    // "2026-06-20T14:00" (the provider's local form) to seconds since 1970.
    std::optional<std::int64_t> parse(const QString& local) const {
        const QDateTime wall = QDateTime::fromString(local, Qt::ISODate);
        if (!wall.isValid())
            return std::nullopt;
        if (wall.timeSpec() != Qt::LocalTime) // a time that carries its own offset
            return wall.toSecsSinceEpoch();
        return QDateTime(wall.date(), wall.time(), Qt::UTC).toSecsSinceEpoch() - m_answerOffset;
    }
    // When the place's clocks read `hour`:00 on `date`; an hour a change skips reads as the first one
    // after it.
    std::optional<std::int64_t> at(const QDate& date, int hour) const {
        for (int h = hour; h < std::min(hour + 3, 24); ++h) {
            const QDateTime t(date, QTime(h, 0), m_zone);
            if (t.isValid())
                return t.toSecsSinceEpoch();
        }
        return std::nullopt;
    }
    std::optional<std::int64_t> midnight(const QDate& date) const { return at(date, 0); }
    QDate dateOf(std::int64_t unixSeconds) const {
        return QDateTime::fromSecsSinceEpoch(unixSeconds, m_zone).date();
    }
    // 2026-06-20T14:00:00+05:30, as every document carries its times.
    std::string text(std::int64_t unixSeconds) const {
        return offsetTimeText(unixSeconds, offsetAt(unixSeconds));
    }

private:
    QTimeZone m_zone{0};
    int m_answerOffset = 0;
};

// The hours a forecast day is laid out by, on the place's clocks: the day from midnight to midnight (23
// or 25 hours long on the day of a change), its daytime from 07:00 to 19:00 and the night from 19:00 to
// 07:00 the next morning. The day's date is its 07:00.
struct DayHours {
    std::int64_t start, morning, evening, end, nextMorning;
};

std::optional<DayHours> dayHours(const LocalClock& clock, const QDate& date) {
    const auto start = clock.midnight(date);
    const auto morning = clock.at(date, 7);
    const auto evening = clock.at(date, 19);
    const auto end = clock.midnight(date.addDays(1));
    const auto nextMorning = clock.at(date.addDays(1), 7);
    if (!start || !morning || !evening || !end || !nextMorning)
        return std::nullopt;
    return DayHours{*start, *morning, *evening, *end, *nextMorning};
}

std::optional<double> number(const QJsonValue& v) {
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// The provider's column form: {"time": [...], "name": [...]}. A variable it left out reads as all absent.
struct Columns {
    std::vector<std::int64_t> times;
    std::map<std::string, Series, std::less<>> values;

    std::optional<double> at(std::string_view name, std::size_t i) const {
        const auto it = values.find(name);
        if (it == values.end() || i >= it->second.size())
            return std::nullopt;
        return it->second[i];
    }
    // The row whose hour contains the instant.
    std::optional<std::size_t> hourOf(std::int64_t t) const {
        for (std::size_t i = 0; i < times.size(); ++i)
            if (times[i] <= t && t < times[i] + kHour)
                return i;
        return std::nullopt;
    }
};

bool readColumns(const QJsonObject& block, const LocalClock& clock, Columns& out, std::string* why) {
    const QJsonArray times = block.value("time").toArray();
    for (const auto& t : times) {
        const auto at = clock.parse(t.toString());
        if (!at)
            return fail(why, "a time is not a local date-time");
        out.times.push_back(*at);
    }
    for (auto it = block.begin(); it != block.end(); ++it) {
        if (it.key() == QLatin1String("time") || !it.value().isArray())
            continue;
        Series series;
        for (const auto& v : it.value().toArray())
            series.push_back(number(v));
        out.values.emplace(it.key().toStdString(), std::move(series));
    }
    return true;
}

struct ForecastAnswer {
    LocalClock clock;
    std::int64_t currentTime = 0;
    std::int64_t currentInterval = 0;
    std::map<std::string, std::optional<double>, std::less<>> current;
    Columns hourly;
    std::vector<QDate> days;
    std::map<std::string, Series, std::less<>> daily;
    std::vector<std::optional<std::int64_t>> sunrise, sunset;

    std::optional<double> now(std::string_view name) const {
        const auto it = current.find(name);
        return it == current.end() ? std::nullopt : it->second;
    }
    std::optional<double> day(std::string_view name, std::size_t i) const {
        const auto it = daily.find(name);
        if (it == daily.end() || i >= it->second.size())
            return std::nullopt;
        return it->second[i];
    }
    std::optional<std::size_t> dayIndex(const QDate& date) const {
        const auto it = std::find(days.begin(), days.end(), date);
        return it == days.end() ? std::nullopt : std::optional<std::size_t>(it - days.begin());
    }
};

struct AirAnswer {
    std::map<std::string, std::optional<double>, std::less<>> current;
    Columns hourly;

    std::optional<double> now(std::string_view name) const {
        const auto it = current.find(name);
        return it == current.end() ? std::nullopt : it->second;
    }
};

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
    if (!root.value("utc_offset_seconds").isDouble() || !root.value("hourly").isObject() ||
        !root.value("daily").isObject()) {
        fail(why, "the forecast has no offset, hours or days");
        return std::nullopt;
    }
    ForecastAnswer f;
    f.clock =
        LocalClock(root.value("timezone").toString().toUtf8(), root.value("utc_offset_seconds").toInt());
    if (const QJsonObject current = root.value("current").toObject(); !current.isEmpty()) {
        const auto at = f.clock.parse(current.value("time").toString());
        if (!at) {
            fail(why, "the current time is not a local date-time");
            return std::nullopt;
        }
        f.currentTime = *at;
        f.currentInterval = current.value("interval").toInteger();
        for (auto it = current.begin(); it != current.end(); ++it)
            if (it.key() != QLatin1String("time") && it.key() != QLatin1String("interval"))
                f.current.emplace(it.key().toStdString(), number(it.value()));
    }
    if (!readColumns(root.value("hourly").toObject(), f.clock, f.hourly, why))
        return std::nullopt;
    const QJsonObject daily = root.value("daily").toObject();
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
    for (auto it = daily.begin(); it != daily.end(); ++it) {
        if (!it.value().isArray() || it.key() == QLatin1String("time") ||
            it.key() == QLatin1String("sunrise") || it.key() == QLatin1String("sunset"))
            continue;
        Series series;
        for (const auto& v : it.value().toArray())
            series.push_back(number(v));
        f.daily.emplace(it.key().toStdString(), std::move(series));
    }
    return f;
}

std::optional<AirAnswer> readAirQuality(const std::string& body, std::string* why) {
    const auto parsed = objectOf(body, why);
    if (!parsed)
        return std::nullopt;
    const QJsonObject& root = *parsed;
    AirAnswer a;
    const LocalClock clock(root.value("timezone").toString().toUtf8(),
                           root.value("utc_offset_seconds").toInt());
    const QJsonObject current = root.value("current").toObject();
    for (auto it = current.begin(); it != current.end(); ++it)
        if (it.key() != QLatin1String("time") && it.key() != QLatin1String("interval"))
            a.current.emplace(it.key().toStdString(), number(it.value()));
    if (!readColumns(root.value("hourly").toObject(), clock, a.hourly, why))
        return std::nullopt;
    return a;
}

// ---- one half of a forecast day ----------------------------------------------------------------

bool freezing(int wmo) {
    return wmo == 56 || wmo == 57 || wmo == 66 || wmo == 67;
}

std::optional<Day> makeHalf(const ForecastAnswer& f, std::int64_t from, std::int64_t to, bool isDay,
                            bool metric, std::optional<double> fallbackWmo, const std::string& language) {
    // The provider's own daily code is the day's most severe hour; a half does the same over its hours.
    std::optional<int> wmo;
    double cloud = 0, maxRate = 0;
    int cloudHours = 0, wetHours = 0, rainHours = 0, snowHours = 0, iceHours = 0;
    std::optional<double> chance, wind;
    for (std::size_t i = 0; i < f.hourly.times.size(); ++i) {
        const std::int64_t t = f.hourly.times[i];
        if (t < from || t >= to)
            continue;
        if (const auto code = f.hourly.at("weather_code", i))
            wmo = std::max(wmo.value_or(0), static_cast<int>(*code));
        if (const auto c = f.hourly.at("cloud_cover", i)) {
            cloud += *c;
            ++cloudHours;
        }
        if (const auto p = f.hourly.at("precipitation_probability", i))
            chance = std::max(chance.value_or(0), *p);
        if (const auto w = f.hourly.at("wind_speed_10m", i))
            wind = std::max(wind.value_or(0), *w);
        const double rate = f.hourly.at("precipitation", i).value_or(0);
        const double rain = f.hourly.at("rain", i).value_or(0) + f.hourly.at("showers", i).value_or(0);
        const double snow = f.hourly.at("snowfall", i).value_or(0);
        const auto code = static_cast<int>(f.hourly.at("weather_code", i).value_or(0));
        wetHours += rate > 0;
        rainHours += rain > 0;
        snowHours += snow > 0;
        iceHours += rate > 0 && freezing(code);
        maxRate = std::max(maxRate, rate);
    }
    if (!wmo && isDay && fallbackWmo)
        wmo = static_cast<int>(*fallbackWmo);
    if (!wmo)
        return std::nullopt;
    Day d;
    if (const auto icon = conditionForWmo(*wmo, isDay)) {
        d.icon = *icon;
        d.iconPhrase = conditionPhrase(*icon, language);
        d.shortPhrase = d.iconPhrase;
        std::string longPhrase = *d.iconPhrase;
        if (wind && *wind >= 40)
            longPhrase += "; windy";
        else if (wind && *wind >= 28)
            longPhrase += "; breezy";
        d.longPhrase = longPhrase;
    }
    d.hasPrecipitation = wetHours > 0;
    if (wetHours > 0) {
        d.precipitationType = iceHours > 0                     ? "Ice"
                              : rainHours > 0 && snowHours > 0 ? "Mixed"
                              : snowHours > 0                  ? "Snow"
                                                               : "Rain";
        d.precipitationIntensity = maxRate < 1.0 ? "Light" : maxRate < 4.0 ? "Moderate" : "Heavy";
    }
    d.precipitationProbability = whole(chance);
    d.hoursOfPrecipitation = static_cast<double>(wetHours);
    d.hoursOfRain = static_cast<double>(rainHours);
    d.hoursOfSnow = snowHours;
    d.hoursOfIce = iceHours;
    if (cloudHours > 0)
        d.cloudCover = std::llround(cloud / cloudHours);
    if (wind)
        d.wind = DayWind{MaximumSpeed{round1(metric ? *wind : *wind / kMileKm)}};
    return d;
}

// ---- the adapter -------------------------------------------------------------------------------

struct Endpoint {
    std::string host;
    int port = 443;
};

std::optional<Endpoint> endpointOf(std::string_view url, std::string* why) {
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme) {
        fail(why, "the provider's address must start with https://");
        return std::nullopt;
    }
    std::string_view rest = url.substr(scheme.size());
    if (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty() || rest.find_first_of("/?#@") != std::string_view::npos) {
        fail(why, "the provider's address takes a host and port only, as https://HOST[:PORT]");
        return std::nullopt;
    }
    Endpoint e;
    const auto colon = rest.rfind(':');
    const bool bracketed = rest.front() == '[';
    if (colon != std::string_view::npos && (!bracketed || rest[colon - 1] == ']')) {
        if (!parseWhole(rest.substr(colon + 1), e.port) || e.port < 1 || e.port > 65535) {
            fail(why, "the provider's port must be a number from 1 to 65535");
            return std::nullopt;
        }
        rest = rest.substr(0, colon);
    }
    if (bracketed && rest.size() > 2 && rest.back() == ']')
        rest = rest.substr(1, rest.size() - 2);
    if (rest.empty()) {
        fail(why, "the provider's address has no host");
        return std::nullopt;
    }
    e.host = std::string(rest);
    return e;
}

struct TrustStoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using TrustStore = std::unique_ptr<X509_STORE, TrustStoreFree>;

class OpenMeteoProvider final : public WeatherProvider {
public:
    OpenMeteoProvider(OpenMeteoOptions options, std::shared_ptr<const CityCatalogue> places,
                      std::unique_ptr<ProviderCache> cache, TrustStore trust, Endpoint forecast,
                      Endpoint geocoding, Endpoint airQuality)
        : m_options(std::move(options))
        , m_places(std::move(places))
        , m_cache(std::move(cache))
        , m_trust(std::move(trust))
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
        return countryCode ? std::nullopt : m_cache->place(code);
    }

    ProviderResult<WeatherDataDTO> info(const Place& place, const ProviderRequest& r) override {
        const auto f = forecast(place, r.nowMs);
        if (!f)
            return f.error();
        const auto air = airQuality(place, r.nowMs);
        const std::int64_t now = floorDiv(r.nowMs, 1000);
        WeatherDataDTO dto;
        dto.expires = expiryText(expiresMs(*f, place, r));
        dto.locationName = place.name;
        dto.locationType = "City";

        CurrentWeather c;
        const auto icon = currentIcon(*f);
        if (icon) {
            c.weatherIcon = *icon;
            c.weatherIconText = conditionPhrase(*icon, r.language);
        }
        c.temperature = dualTemperature(f->now("temperature_2m"));
        c.temperatureFeel = dualTemperature(f->now("apparent_temperature"));
        if (const auto cloud = f->now("cloud_cover"))
            c.cloud = Cloud{std::llround(*cloud)};
        c.humidity = whole(f->now("relative_humidity_2m"));
        const auto today = f->dayIndex(f->clock.dateOf(now));
        if (today && *today < f->sunrise.size() && *today < f->sunset.size() && f->sunrise[*today] &&
            f->sunset[*today])
            c.sun = RiseSetData{Time{f->clock.text(*f->sunrise[*today])},
                                Time{f->clock.text(*f->sunset[*today])}};
        if (const auto hours = dayHours(f->clock, f->clock.dateOf(now))) {
            const MoonTimes moon = moonTimes(hours->start, hours->end, place.latitude, place.longitude);
            if (moon.rise || moon.set)
                c.moon = RiseSetData{
                    moon.rise ? std::optional<Time>(Time{f->clock.text(*moon.rise)}) : std::nullopt,
                    moon.set ? std::optional<Time>(Time{f->clock.text(*moon.set)}) : std::nullopt};
        }
        if (const auto pressure = f->now("pressure_msl")) {
            Pressure p{pressureUnits(*pressure), std::nullopt};
            // The tendency is the change over the last six hours, as the synthetic weather reports it.
            if (const auto hour = f->hourly.hourOf(now); hour && *hour >= 6)
                if (const auto before = f->hourly.at("pressure_msl", *hour - 6)) {
                    const double change = *pressure - *before;
                    p.tendency = Tendency{change > 1.0 ? "Rising" : change < -1.0 ? "Falling" : "Steady"};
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
        if (const auto visibility = f->now("visibility"))
            c.visibility =
                dual(round1(*visibility / 1000.0), "km", round1(*visibility / 1000.0 / kMileKm), "mi");
        if (const auto hour = f->hourly.hourOf(now))
            if (const auto chance = f->hourly.at("precipitation_probability", *hour))
                c.rain = Rain{std::llround(*chance)};
        if (const auto wind = f->now("wind_speed_10m"))
            c.wind = Wind{dual(round1(*wind), "km/h", round1(*wind / kMileKm), "mi/h")};
        dto.current = std::move(c);

        std::vector<HourlyForecast> hours;
        for (const std::size_t i : hoursFrom(*f, now, 12)) {
            const std::int64_t t = f->hourly.times[i];
            HourlyForecast h;
            if (const auto hourIcon = hourlyIcon(*f, i)) {
                h.weatherIcon = *hourIcon;
                h.weatherIconText = conditionPhrase(*hourIcon, r.language);
            }
            h.cloudPercentage = whole(f->hourly.at("cloud_cover", i));
            h.datetime = f->clock.text(t);
            h.epochtime = static_cast<double>(t);
            h.temperature = dualTemperature(f->hourly.at("temperature_2m", i));
            h.temperatureFeel = dualTemperature(f->hourly.at("apparent_temperature", i));
            hours.push_back(std::move(h));
        }
        dto.hourlyForecast = std::move(hours);

        std::vector<DailyForecast> days;
        for (const std::size_t i : daysFrom(*f, now, 5)) {
            const auto hours = dayHours(f->clock, f->days[i]);
            if (!hours)
                continue;
            DailyForecast d;
            const auto half = makeHalf(*f, hours->morning, hours->evening, true, true,
                                       f->day("weather_code", i), r.language);
            if (half && half->icon) {
                d.weatherIcon = half->icon;
                d.weatherIconText = half->iconPhrase;
            }
            d.cloudPercentage = meanCloud(*f, hours->start, hours->end);
            d.datetime = f->clock.text(hours->morning);
            d.epochtime = static_cast<double>(hours->morning);
            d.temperature = DailyForecastTemperature{dualTemperature(f->day("temperature_2m_min", i)),
                                                     dualTemperature(f->day("temperature_2m_max", i))};
            d.temperatureFeel =
                DailyForecastTemperature{dualTemperature(f->day("apparent_temperature_min", i)),
                                         dualTemperature(f->day("apparent_temperature_max", i))};
            days.push_back(std::move(d));
        }
        dto.dailyForecast = std::move(days);
        return dto;
    }

    ProviderResult<DailyItemForecast> daily(const Place& place, int count, bool metric,
                                            const ProviderRequest& r) override {
        const auto f = forecast(place, r.nowMs);
        if (!f)
            return f.error();
        const auto air = airQuality(place, r.nowMs);
        const std::int64_t now = floorDiv(r.nowMs, 1000);
        DailyItemForecast doc;
        doc.source = std::string(kOpenMeteoAttribution);
        doc.expires = expiryText(expiresMs(*f, place, r));
        for (const std::size_t i : daysFrom(*f, now, count)) {
            const auto hours = dayHours(f->clock, f->days[i]);
            if (!hours)
                continue;
            DailyItem item;
            item.date = f->clock.text(hours->morning);
            if (i < f->sunrise.size() && i < f->sunset.size() && (f->sunrise[i] || f->sunset[i])) {
                Sun sun;
                if (f->sunrise[i])
                    sun.rise = f->clock.text(*f->sunrise[i]);
                if (f->sunset[i])
                    sun.sunSet = f->clock.text(*f->sunset[i]);
                if (const auto sunshine = f->day("sunshine_duration", i))
                    sun.hours = round1(*sunshine / 3600.0);
                item.sun = sun;
            }
            const MoonTimes moon = moonTimes(hours->start, hours->end, place.latitude, place.longitude);
            if (moon.rise || moon.set)
                item.moon = Moon{moon.rise ? Text(f->clock.text(*moon.rise)) : std::nullopt,
                                 moon.set ? Text(f->clock.text(*moon.set)) : std::nullopt};
            const auto low = temperatureUnit(f->day("temperature_2m_min", i), metric);
            const auto high = temperatureUnit(f->day("temperature_2m_max", i), metric);
            if (low || high)
                item.temperature = DailyTemperature{low, high};
            const auto feelLow = temperatureUnit(f->day("apparent_temperature_min", i), metric);
            const auto feelHigh = temperatureUnit(f->day("apparent_temperature_max", i), metric);
            if (feelLow || feelHigh)
                item.realFeelTemperature = DailyTemperature{feelLow, feelHigh};
            if (air) {
                auto list = airAndPollen(*air, hours->start, hours->end);
                if (!list.empty())
                    item.airAndPollen = std::move(list);
            }
            item.day = makeHalf(*f, hours->morning, hours->evening, true, metric, f->day("weather_code", i),
                                r.language);
            item.night =
                makeHalf(*f, hours->evening, hours->nextMorning, false, metric, std::nullopt, r.language);
            doc.forecast.daily.push_back(std::move(item));
        }
        return doc;
    }

    ProviderResult<HourlyItemForecast> hourly(const Place& place, int count, bool metric,
                                              const ProviderRequest& r) override {
        const auto f = forecast(place, r.nowMs);
        if (!f)
            return f.error();
        const auto air = airQuality(place, r.nowMs);
        const std::int64_t now = floorDiv(r.nowMs, 1000);
        HourlyItemForecast doc;
        const auto measure = [&](std::optional<double> value, auto convert, std::int64_t metricUnit,
                                 std::int64_t imperialUnit) -> std::optional<HourlyTemperature> {
            if (!value)
                return std::nullopt;
            return HourlyTemperature{convert(*value), metric ? metricUnit : imperialUnit};
        };
        const auto temperature = [metric](double c) {
            return metric ? round1(c) : std::round(toFahrenheit(c));
        };
        const auto distance = [metric](double metres) {
            return round1(metric ? metres / 1000.0 : metres / 1000.0 / kMileKm);
        };
        const auto speed = [metric](double kmh) { return round1(metric ? kmh : kmh / kMileKm); };
        for (const std::size_t i : hoursFrom(*f, now, count)) {
            const std::int64_t t = f->hourly.times[i];
            Hourly h;
            h.date = f->clock.text(t);
            if (const auto icon = hourlyIcon(*f, i))
                h.icon = *icon;
            h.temperature = measure(f->hourly.at("temperature_2m", i), temperature, kCelsius, kFahrenheit);
            h.realFeelTemperature =
                measure(f->hourly.at("apparent_temperature", i), temperature, kCelsius, kFahrenheit);
            h.visibility = measure(f->hourly.at("visibility", i), distance, kKilometres, kMiles);
            if (const auto wind =
                    measure(f->hourly.at("wind_speed_10m", i), speed, kKmPerHour, kMilesPerHour))
                h.wind = HourlyWind{wind};
            if (air)
                if (const auto row = air->hourly.hourOf(t))
                    if (const auto uv = air->hourly.at("uv_index", *row)) {
                        h.uvIndex = std::llround(*uv);
                        h.uvIndexText = std::string(uvCategory(*uv).text);
                    }
            h.relativeHumidity = whole(f->hourly.at("relative_humidity_2m", i));
            h.precipitationProbability = whole(f->hourly.at("precipitation_probability", i));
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
        const auto body = fetchCached(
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
            m_cache->remember(p);
            // No weather per hit: that would cost a forecast request for each of them; the page asks
            // for the weather of the place the user picks.
            found.push_back(bare(p, LocalClock(QByteArray::fromStdString(p.timeZone), solarOffset(p)), now));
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
    static int solarOffset(const Place& p) {
        return static_cast<int>(std::lround(p.longitude / 15.0)) * 3600;
    }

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

    static std::string dominantPollutant(const AirAnswer& a) {
        static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
            {"us_aqi_pm2_5", "PM2.5"},         {"us_aqi_pm10", "PM10"},
            {"us_aqi_ozone", "Ozone"},         {"us_aqi_nitrogen_dioxide", "NO2"},
            {"us_aqi_sulphur_dioxide", "SO2"}, {"us_aqi_carbon_monoxide", "CO"}};
        std::string_view best;
        double most = -1;
        for (const auto& [name, text] : kinds)
            if (const auto v = a.now(name); v && *v > most) {
                most = *v;
                best = text;
            }
        return std::string(best);
    }

    static std::vector<AirPollen> airAndPollen(const AirAnswer& a, std::int64_t from, std::int64_t to) {
        const auto peak = [&](std::initializer_list<std::string_view> names) {
            std::optional<double> most;
            for (std::size_t i = 0; i < a.hourly.times.size(); ++i) {
                if (a.hourly.times[i] < from || a.hourly.times[i] >= to)
                    continue;
                for (const auto name : names)
                    if (const auto v = a.hourly.at(name, i))
                        most = std::max(most.value_or(*v), *v);
            }
            return most;
        };
        std::vector<AirPollen> out;
        if (const auto aqi = peak({"us_aqi"})) {
            const Category c = airQualityCategory(std::llround(*aqi));
            out.push_back(AirPollen{AirPollenName::airQuality, std::string(c.text), c.value});
        }
        const auto pollen = [&](AirPollenName name, std::initializer_list<std::string_view> sources,
                                const PollenScale& scale) {
            if (const auto grains = peak(sources)) {
                const Category c = pollenCategory(*grains, scale);
                out.push_back(AirPollen{name, std::string(c.text), c.value});
            }
        };
        // The provider has no mould count, so that entry is left out.
        pollen(AirPollenName::grass, {"grass_pollen"}, kGrassPollen);
        pollen(AirPollenName::ragweed, {"ragweed_pollen"}, kRagweedPollen);
        pollen(AirPollenName::tree, {"alder_pollen", "birch_pollen", "olive_pollen"}, kTreePollen);
        if (const auto uv = peak({"uv_index"})) {
            const Category c = uvCategory(*uv);
            out.push_back(AirPollen{AirPollenName::uvIndex, std::string(c.text), c.value});
        }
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
        const auto fetched = m_cache->fetchedAt("forecast:" + place.code);
        const std::int64_t askAgain = fetched ? *fetched + m_options.cacheFor.count() * 1000 : r.nowMs;
        return std::min(ttlEnd, std::max(nextUpdate, askAgain));
    }

    static httplib::Params coordinates(const Place& place) {
        char lat[32], lon[32];
        std::snprintf(lat, sizeof lat, "%.4f", place.latitude);
        std::snprintf(lon, sizeof lon, "%.4f", place.longitude);
        return {{"latitude", lat}, {"longitude", lon}};
    }

    ProviderResult<ForecastAnswer> forecast(const Place& place, std::int64_t nowMs) {
        httplib::Params q = coordinates(place);
        q.emplace("current", kCurrentVariables);
        q.emplace("hourly", kHourlyVariables);
        q.emplace("daily", kDailyVariables);
        q.emplace("timezone", "auto");
        q.emplace("forecast_days", std::to_string(kForecastDays));
        const auto body = fetchCached(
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
        httplib::Params q = coordinates(place);
        q.emplace("current", kAirCurrentVariables);
        q.emplace("hourly", kAirHourlyVariables);
        q.emplace("timezone", "auto");
        q.emplace("forecast_days", std::to_string(kAirQualityDays));
        const auto body = fetchCached(
            "air:" + place.code, nowMs, m_airQuality, "/v1/air-quality", q,
            [](const std::string& text, std::string* why) { return readAirQuality(text, why).has_value(); });
        if (!body)
            return std::nullopt;
        return readAirQuality(*body, nullptr);
    }

    // The cached answer while it is young; else one request, kept when the check accepts it. Callers
    // asking for the same key at once wait for that one request rather than sending their own.
    ProviderResult<std::string>
    fetchCached(const std::string& key, std::int64_t nowMs, const Endpoint& endpoint, const std::string& path,
                const httplib::Params& query,
                const std::function<bool(const std::string&, std::string*)>& check) {
        const ProviderCache::Gate gate(*m_cache, key);
        if (auto cached = m_cache->answer(key, nowMs - m_options.cacheFor.count() * 1000, nowMs))
            return std::move(*cached);
        auto body = fetch(endpoint, path, query);
        if (!body)
            return body.error();
        std::string why;
        if (!check(*body, &why)) {
            log(path + ": the answer could not be read (" + why + ")");
            return ProviderError{502, "provider_bad_answer", "Open-Meteo's answer could not be read"};
        }
        m_cache->store(key, nowMs, *body);
        return body;
    }

    ProviderResult<std::string> fetch(const Endpoint& endpoint, const std::string& path,
                                      const httplib::Params& query) {
        httplib::SSLClient client(endpoint.host, endpoint.port);
        client.enable_server_certificate_verification(true);
        // The client's TLS context takes a reference to the shared store and drops it with the client.
        X509_STORE_up_ref(m_trust.get());
        client.set_ca_cert_store(m_trust.get());
        const auto timeout = m_options.timeout;
        const auto secs = static_cast<time_t>(timeout.count() / 1000);
        const auto usecs = static_cast<time_t>((timeout.count() % 1000) * 1000);
        client.set_connection_timeout(secs, usecs);
        client.set_read_timeout(secs, usecs);
        client.set_write_timeout(secs, usecs);
        client.set_follow_location(false);
        const httplib::Headers headers{{"User-Agent", std::string(kOpenMeteoUserAgent)},
                                       {"Accept", "application/json"}};
        const auto result = client.Get(path, query, headers);
        // Only the path is logged: the query holds the coordinates or the keyword.
        if (!result) {
            log(path + ": no answer (" + httplib::to_string(result.error()) + ")");
            return ProviderError{502, "provider_unreachable", "Open-Meteo could not be reached"};
        }
        if (result->status == 429) {
            log(path + ": HTTP 429");
            return ProviderError{503, "provider_busy", "Open-Meteo asks the gateway to slow down"};
        }
        if (result->status != 200) {
            log(path + ": HTTP " + std::to_string(result->status));
            return ProviderError{502, "provider_failed",
                                 "Open-Meteo answered HTTP " + std::to_string(result->status)};
        }
        return result->body;
    }

    void log(const std::string& line) {
        if (m_options.log)
            m_options.log("open-meteo " + line);
    }

    OpenMeteoOptions m_options;
    std::shared_ptr<const CityCatalogue> m_places;
    std::unique_ptr<ProviderCache> m_cache;
    TrustStore m_trust;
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
    // The system's authorities, and the one more the gateway was told to trust. Read once: every request
    // verifies against the same store (OpenSSL lets threads share it), rather than parsing the system's
    // whole bundle again for each request.
    TrustStore trust(X509_STORE_new());
    X509_STORE_set_default_paths(trust.get());
    if (!options.caFile.empty() &&
        X509_STORE_load_locations(trust.get(), options.caFile.c_str(), nullptr) != 1) {
        fail(error, "cannot read a certificate from " + options.caFile.string());
        return nullptr;
    }
    auto cache = ProviderCache::open(options.cacheFile, options.cacheFor, error);
    if (!cache)
        return nullptr;
    return std::make_unique<OpenMeteoProvider>(std::move(options), std::move(places), std::move(cache),
                                               std::move(trust), *forecast, *geocoding, *air);
}

} // namespace kivo::gatewaysim
