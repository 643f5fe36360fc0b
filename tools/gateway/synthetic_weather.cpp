/*
 * Makes up repeatable weather for a place. A seed hashed from the place code sets the phases and
 * periods of slow sine waves, and these combine with latitude, season and sun position into one
 * WeatherSample per hour. at blends the two local hours around an instant; dayRange, summarizeHalf
 * and makeDay fold those samples into daily figures; info, daily, hourly and location assemble the
 * response documents. Local times come from the place's time zone or, when the system does not
 * know it, from a fixed offset based on longitude. An hour's sample depends only on the time, the
 * place and its seed.
 */
#include "synthetic_weather.h"

#include "day_halves.h"
#include "moon_astronomy.h"
#include "weather_categories.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string_view>

namespace kivo::gatewaysim {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRad = kPi / 180.0;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// Clamps before rounding, so 0.456 gives 46, 1.3 gives 100 and -0.2 gives 0.
std::int64_t percent(double fraction) {
    return std::llround(std::clamp(fraction, 0.0, 1.0) * 100.0);
}

// Mixes a 64-bit value so that neighbouring inputs give unrelated outputs. It is the only mixing
// step behind the seed and the noise phases.
std::uint64_t splitmix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Gives a repeatable number in [0, 1) for each seed, channel and term. The top 53 bits of the
// mixed value divided by 2^53 fit a double exactly.
double unitHash(std::uint64_t seed, int channel, int term) {
    const std::uint64_t h = splitmix(seed ^ splitmix(static_cast<std::uint64_t>(channel) * 131 + term));
    return static_cast<double>(h >> 11) / static_cast<double>(1ull << 53);
}

// ---- sun and moon -------------------------------------------------------------------------------

struct SunState {
    double declination;    // radians
    double equationOfTime; // minutes
};

// Approximate solar position from the days elapsed since a fixed epoch. Mean longitude and anomaly
// give the ecliptic longitude lambda, and declination and right ascension follow from it. The
// equation of time is mean longitude minus right ascension, converted to minutes at 4 minutes per
// degree.
SunState sunState(double unixSeconds) {
    const double n = unixSeconds / 86400.0 + 2440587.5 - 2451545.0;
    const double meanLongitude = std::fmod(280.460 + 0.9856474 * n, 360.0);
    const double anomaly = std::fmod(357.528 + 0.9856003 * n, 360.0) * kRad;
    const double lambda = (meanLongitude + 1.915 * std::sin(anomaly) + 0.020 * std::sin(2 * anomaly)) * kRad;
    const double obliquity = (23.439 - 0.0000004 * n) * kRad;
    const double declination = std::asin(std::sin(obliquity) * std::sin(lambda));
    const double rightAscension = std::atan2(std::cos(obliquity) * std::sin(lambda), std::cos(lambda)) / kRad;
    double eq = meanLongitude - rightAscension;
    // Wraps the difference into [-180, 180): a difference of 359 degrees becomes 899, then 179,
    // then -1.
    eq = std::fmod(eq + 540.0, 360.0) - 180.0;
    return {declination, 4.0 * eq};
}

// Hour angle of the sun in degrees (0 at solar noon), in [-180, 180).
double hourAngle(double unixSeconds, double longitude, const SunState& sun) {
    // Minutes since UTC midnight. Longitude adds 4 minutes per degree east, and the equation of
    // time turns mean solar time into apparent solar time.
    const double utcMinutes = std::fmod(unixSeconds / 60.0, 1440.0);
    const double solarMinutes = utcMinutes + 4.0 * longitude + sun.equationOfTime;
    // Dividing by 4 turns minutes into degrees. At solar noon, 720 minutes gives 180 + 720 = 900,
    // then 180 after fmod, then 0; at solar midnight the result is -180.
    return std::fmod(solarMinutes / 4.0 + 720.0, 360.0) - 180.0;
}

double sunElevation(double unixSeconds, double latitude, double longitude) {
    const SunState sun = sunState(unixSeconds);
    const double ha = hourAngle(unixSeconds, longitude, sun) * kRad;
    const double lat = latitude * kRad;
    const double s =
        std::sin(lat) * std::sin(sun.declination) + std::cos(lat) * std::cos(sun.declination) * std::cos(ha);
    // The clamp stops rounding error from pushing asin's argument just outside [-1, 1].
    return std::asin(std::clamp(s, -1.0, 1.0)) / kRad;
}

// ---- condition codes and their phrases ----------------------------------------------------------

int iconFor(const WeatherSample& s) {
    // Picks a numeric condition code. Day and night use separate code sets. Within each, thunder
    // comes before precipitation, precipitation before fog, and fog before the temperature, wind
    // and cloud checks. Cloud thresholds split each family by amount of cover: for example,
    // daytime rain below rate 1.5 at cloud 0.7 gives 13.
    const double c = s.cloud;
    if (s.isDay) {
        if (s.thunder)
            return c < 0.6 ? 17 : c < 0.85 ? 16 : 15;
        switch (s.precipitation) {
        case Precipitation::rain:
            // A rate of 1.5 or more overrides cloud cover.
            if (s.precipitationRate >= 1.5)
                return 18;
            return c < 0.6 ? 14 : c < 0.85 ? 13 : 12;
        case Precipitation::snow:
            if (s.precipitationRate < 0.8)
                return c < 0.6 ? 21 : c < 0.85 ? 20 : 19;
            return c < 0.85 ? 23 : 22;
        case Precipitation::mixed:
            return s.temperature <= 1.0 ? 25 : 29;
        case Precipitation::ice:
            return s.precipitationRate < 0.3 ? 24 : 26;
        case Precipitation::none:
            break;
        }
        if (s.fog)
            return 11;
        // The heat and cold codes need cloud under 0.5, and both come before the wind check, so a
        // hot, windy, clear afternoon gets 30.
        if (s.temperature >= 35 && c < 0.5)
            return 30;
        if (s.temperature <= -18 && c < 0.5)
            return 31;
        if (s.wind >= 42)
            return 32;
        if (c < 0.12)
            return 1;
        if (c < 0.28)
            return 2;
        if (c < 0.45)
            return 3;
        if (c < 0.6)
            return s.humidity > 80 ? 5 : 4;
        if (c < 0.78)
            return 6;
        return c < 0.92 ? 7 : 8;
    }
    // At night there are no heat, cold or wind codes, and ice shares the rain codes.
    if (s.thunder)
        return c < 0.7 ? 41 : 42;
    switch (s.precipitation) {
    case Precipitation::rain:
    case Precipitation::ice:
        return c < 0.7 ? 39 : 40;
    case Precipitation::snow:
        return s.precipitationRate < 0.8 ? 43 : 44;
    case Precipitation::mixed:
        return 44;
    case Precipitation::none:
        break;
    }
    if (s.fog)
        return 37;
    if (c < 0.12)
        return 33;
    if (c < 0.28)
        return 34;
    if (c < 0.45)
        return 35;
    if (c < 0.6)
        return s.humidity > 80 ? 37 : 36;
    return 38;
}

// The synthetic weather's pollen level, from 0 (none) to 1 (the season's peak).
constexpr PollenScale kPollenLevel{0.25, 0.5, 0.75};

// One half (day or night) of a forecast day, folded from its hours.
struct HalfSummary {
    // Built at the end of summarizeHalf from the half's averages and extremes; its icon stands for
    // the whole half.
    WeatherSample look; // a representative sample for choosing the icon
    double cloud = 0;
    int precipitationHours = 0, rainHours = 0, snowHours = 0, iceHours = 0;
    double chance = 0, thunderChance = 0, rainChance = 0, snowChance = 0, iceChance = 0;
    double maxRate = 0, maxWind = 0;
    Precipitation kind = Precipitation::none;
};

// Averages cloud, humidity and wind over the hours (each term is divided by the count), keeps the
// highest chances, rate and wind, and counts wet hours by kind. It then builds the representative
// sample that chooses the half's icon.
HalfSummary summarizeHalf(const std::vector<WeatherSample>& hours, bool day) {
    HalfSummary h;
    std::map<Precipitation, int> kinds;
    bool thunder = false;
    int fogHours = 0;
    double low = 1e9, high = -1e9, humidity = 0, wind = 0;
    for (const auto& s : hours) {
        h.cloud += s.cloud / static_cast<double>(hours.size());
        humidity += s.humidity / static_cast<double>(hours.size());
        wind += s.wind / static_cast<double>(hours.size());
        low = std::min(low, s.temperature);
        high = std::max(high, s.temperature);
        h.chance = std::max(h.chance, s.precipitationChance);
        h.thunderChance = std::max(h.thunderChance, s.thunderChance);
        // Rain counts fully above 2 degrees, half between 0 and 2, and not at all at or below 0.
        // Snow counts at or below 1, and ice counts at 0.4 within 1 degree of zero. Example: an
        // hour at 0.5 degrees with chance 0.8 gives rain 0.4, snow 0.8 and ice 0.32.
        const double rainShare = s.temperature > 2 ? 1.0 : s.temperature > 0 ? 0.5 : 0.0;
        h.rainChance = std::max(h.rainChance, s.precipitationChance * rainShare);
        h.snowChance = std::max(h.snowChance, s.precipitationChance * (s.temperature <= 1 ? 1.0 : 0.0));
        h.iceChance =
            std::max(h.iceChance, s.precipitationChance * (std::abs(s.temperature) < 1 ? 0.4 : 0.0));
        h.maxWind = std::max(h.maxWind, s.wind);
        fogHours += s.fog ? 1 : 0;
        if (s.precipitation != Precipitation::none) {
            ++h.precipitationHours;
            ++kinds[s.precipitation];
            h.maxRate = std::max(h.maxRate, s.precipitationRate);
            // A mixed hour counts both as a rain hour and as a snow hour.
            h.rainHours +=
                (s.precipitation == Precipitation::rain || s.precipitation == Precipitation::mixed);
            h.snowHours +=
                (s.precipitation == Precipitation::snow || s.precipitation == Precipitation::mixed);
            h.iceHours += s.precipitation == Precipitation::ice;
            thunder = thunder || s.thunder;
        }
    }
    // The most frequent wet kind becomes the half's kind. Only a strictly larger count replaces
    // it, so on a tie the kind earliest in map order stays. With no wet hours the kind stays none.
    int best = 0;
    for (const auto& [kind, count] : kinds)
        if (count > best) {
            best = count;
            h.kind = kind;
        }
    h.look.isDay = day;
    h.look.cloud = h.cloud;
    h.look.humidity = humidity;
    // The day half is judged by its high and the night half by its low, which decides the heat and
    // cold codes.
    h.look.temperature = day ? high : low;
    // One gusty hour does not make a windy day.
    h.look.wind = wind;
    h.look.thunder = thunder;
    h.look.precipitation = h.kind;
    // A few wet hours read as showers or flurries, a wet half as steady rain or snow.
    h.look.precipitationRate = h.precipitationHours <= 3 ? std::min(h.maxRate, 0.7) : h.maxRate;
    // Fog needs at least four foggy hours and a dry half.
    h.look.fog = fogHours >= 4 && h.kind == Precipitation::none;
    h.look.icon = iconFor(h.look);
    return h;
}

std::string_view precipitationName(Precipitation p) {
    switch (p) {
    case Precipitation::rain:
        return "Rain";
    case Precipitation::snow:
        return "Snow";
    case Precipitation::mixed:
        return "Mixed";
    case Precipitation::ice:
        return "Ice";
    case Precipitation::none:
        break;
    }
    // none gives an empty name, but makeDay only asks for a name when some hour was wet.
    return "";
}

// Turns a half's summary into a Day. It sets the icon and its phrase, adds the precipitation type
// and intensity only when an hour was wet, and converts the chances and cloud to percentages. The
// long phrase appends a thunder note and the clause for the strongest wind.
Day makeDay(const HalfSummary& h, bool metric, const std::string& language) {
    Day d;
    d.icon = h.look.icon;
    d.iconPhrase = conditionPhrase(h.look.icon, language);
    d.hasPrecipitation = h.precipitationHours > 0;
    if (h.precipitationHours > 0) {
        d.precipitationType = std::string(precipitationName(h.kind));
        d.precipitationIntensity = std::string(precipitationIntensity(h.maxRate));
    }
    d.shortPhrase = d.iconPhrase;
    std::string longPhrase = *d.iconPhrase;
    if (h.look.thunder)
        longPhrase += "; a thunderstorm in spots";
    longPhrase += windClause(h.maxWind);
    d.longPhrase = longPhrase;
    d.precipitationProbability = percent(h.chance);
    d.thunderstormProbability = percent(h.thunderChance);
    d.rainProbability = percent(h.rainChance);
    d.snowProbability = percent(h.snowChance);
    d.iceProbability = percent(h.iceChance);
    d.hoursOfPrecipitation = static_cast<double>(h.precipitationHours);
    d.hoursOfRain = static_cast<double>(h.rainHours);
    d.hoursOfSnow = h.snowHours;
    d.hoursOfIce = h.iceHours;
    d.cloudCover = percent(h.cloud);
    // Wind here is the half's strongest hour, while the icon used the average wind.
    d.wind = DayWind{MaximumSpeed{distanceIn(h.maxWind, metric)}};
    return d;
}

} // namespace

SyntheticWeather::SyntheticWeather(const Place& place)
    : m_place(place)
    , m_zone(QByteArray::fromStdString(place.timeZone)) {
    // Hashes the place code byte by byte and mixes the result once more, so every instance for the
    // same code gets the same seed and therefore the same weather.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : place.code)
        h = (h ^ c) * 1099511628211ull;
    m_seed = splitmix(h);
    // A zone the system does not know still gets its solar offset, so local times stay plausible.
    if (!m_zone.isValid())
        m_zone = QTimeZone(solarOffset(place.longitude));
}

int SyntheticWeather::offsetAt(std::int64_t unixSeconds) const {
    // The offset is looked up at that instant, so daylight-saving changes are followed.
    return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC));
}

std::int64_t SyntheticWeather::localMidnight(std::int64_t unixSeconds) const {
    // Tries 00:00, 01:00 and 02:00 on the local date and takes the first valid one, because a
    // clock change can skip midnight. If none is valid, the local time is floored to a whole day
    // using the current offset: with offset 3600, local time is floored to 00:00 and that midnight
    // is reported as 23:00 UTC.
    const QDate date = QDateTime::fromSecsSinceEpoch(unixSeconds, m_zone).date();
    for (int hour = 0; hour < 3; ++hour) {
        const QDateTime start(date, QTime(hour, 0), m_zone);
        if (start.isValid())
            return start.toSecsSinceEpoch();
    }
    const std::int64_t off = offsetAt(unixSeconds);
    return floorDiv(unixSeconds + off, kDay) * kDay - off;
}

std::string SyntheticWeather::localText(std::int64_t unixSeconds) const {
    return offsetTimeText(unixSeconds, offsetAt(unixSeconds));
}

std::optional<std::pair<std::int64_t, std::int64_t>>
SyntheticWeather::sunTimes(std::int64_t unixSeconds) const {
    // Starts at local noon, moves by the hour angle (240 seconds per degree) to solar noon, and
    // recomputes the sun there. It then solves the hour-angle equation for the -0.833 degree
    // elevation that isDay also uses.
    const std::int64_t guess = localMidnight(unixSeconds) + 12 * kHour;
    SunState sun = sunState(static_cast<double>(guess));
    const double noon =
        static_cast<double>(guess) - hourAngle(static_cast<double>(guess), m_place.longitude, sun) * 240.0;
    sun = sunState(noon);
    const double lat = m_place.latitude * kRad;
    const double cosH = (std::sin(-0.833 * kRad) - std::sin(lat) * std::sin(sun.declination)) /
                        (std::cos(lat) * std::cos(sun.declination));
    // A cosH outside (-1, 1) means the sun stays above or below that elevation all day, so there
    // are no times. Writing the test in negated form also rejects NaN.
    if (!(cosH > -1.0 && cosH < 1.0))
        return std::nullopt;
    // acos gives the half-arc in degrees, at 240 seconds each: a half-arc of 90 degrees is 21600
    // seconds, six hours either side of solar noon.
    const double halfDay = std::acos(cosH) / kRad * 240.0;
    return std::make_pair(static_cast<std::int64_t>(std::llround(noon - halfDay)),
                          static_cast<std::int64_t>(std::llround(noon + halfDay)));
}

// Smooth values in [-1, 1]: a few slow waves with phases drawn from the place, so each place has its own
// sequence of fronts, spells and calm days.
double SyntheticWeather::noise(double hours, int channel) const {
    // Four sines with base periods of 31, 53, 89 and 151 hours, each stretched by 0.8 to 1.2 per
    // place and channel, weighted 1, 1/√2, 1/√3 and 1/2. Terms 0 to 3 draw the phases and terms
    // 100 to 103 the stretches, so channels stay independent. The sum is divided by the total
    // weight and multiplied by 1.6, so peaks saturate at ±1.
    static constexpr std::array<double, 4> periods{31.0, 53.0, 89.0, 151.0};
    double sum = 0, norm = 0;
    for (int i = 0; i < static_cast<int>(periods.size()); ++i) {
        const double amplitude = 1.0 / std::sqrt(i + 1.0);
        const double period = periods[i] * (0.8 + 0.4 * unitHash(m_seed, channel, 100 + i));
        sum += amplitude * std::sin(2 * kPi * hours / period + 2 * kPi * unitHash(m_seed, channel, i));
        norm += amplitude;
    }
    return std::clamp(1.6 * sum / norm, -1.0, 1.0);
}

WeatherSample SyntheticWeather::hourSample(std::int64_t t) const {
    WeatherSample s;
    s.time = t;
    const double hours = static_cast<double>(t) / 3600.0;
    const double lat = m_place.latitude;
    const double absLat = std::abs(lat);
    const double days = static_cast<double>(t) / 86400.0;
    // Equals +1 when the days since the epoch minus 200 make a whole number of years, about 200
    // days after each start of year. The sign flips south of the equator.
    const double season = std::cos(2 * kPi * (days - 200.0) / 365.2422) * (lat >= 0 ? 1.0 : -1.0);
    // Solar hour is UTC hour plus one hour per 15 degrees of longitude. The +48 keeps fmod's
    // argument positive for western longitudes and for times before the epoch.
    const double solarHour = std::fmod(std::fmod(hours, 24.0) + m_place.longitude / 15.0 + 48.0, 24.0);
    const double afternoon =
        std::cos(2 * kPi * (solarHour - 15.0) / 24.0); // +1 mid-afternoon, -1 small hours
    // A bell that is 1 at 25 degrees latitude and about 0.37 at 17 or 33 degrees; it clears and
    // dries the subtropics.
    const double drySubtropics = std::exp(-std::pow((absLat - 25.0) / 8.0, 2));

    s.sunElevation = sunElevation(static_cast<double>(t), lat, m_place.longitude);
    s.isDay = s.sunElevation > -0.833;

    s.cloud = std::clamp(0.5 - 0.3 * drySubtropics + (absLat > 45 ? 0.1 : 0.0) + 0.5 * noise(hours, 1) +
                             0.2 * noise(hours * 3.0, 7),
                         0.0, 1.0);
    // wetness is channel 2 mapped to [0, 1]. Precipitation falls when wetIndex exceeds 0.45.
    // Example: wetIndex 0.6 gives chance (0.6 - 0.15) / 0.4 = 1.125, clamped to 1, and rate 1.5.
    const double wetness = (noise(hours * 1.5, 2) + 1.0) / 2.0;
    const double wetIndex = wetness * 0.7 + (s.cloud - 0.6) * 1.2 - 0.2 * drySubtropics;
    s.precipitationChance = std::clamp((wetIndex - 0.15) / 0.4, 0.0, 1.0);
    const bool wet = wetIndex > 0.45;
    s.precipitationRate = wet ? (wetIndex - 0.45) * 10.0 : 0.0;

    // Gives about 27.5 at the equator (30 - 4 + 1.5) and falls with cos(lat)^1.5 to about -4 at
    // the poles.
    const double meanTemperature =
        30.0 * std::pow(std::cos(lat * kRad), 1.5) - 4.0 + 1.5 * std::exp(-std::pow(lat / 20.0, 2));
    // 0.21 degrees of seasonal swing per degree of latitude, capped at 13 from about 62 degrees.
    const double seasonalSwing = std::min(0.21 * absLat, 13.0);
    // Spells of unusual warmth or cold matter far from the equator, hardly at all near it.
    const double spells = 1.5 + 3.0 * std::min(1.0, absLat / 50.0);
    // Clear summer days swing widely between night and afternoon; cloudy winter days hardly at all.
    const double dailySwing = (1.5 + 4.0 * (1.0 - s.cloud) + 3.0 * drySubtropics) *
                              (1.0 - 0.5 * absLat / 90.0) *
                              (0.75 + 0.25 * season * std::min(1.0, absLat / 30.0));
    // Wet hours are 1.5 degrees colder.
    s.temperature = meanTemperature + seasonalSwing * season + dailySwing * afternoon +
                    spells * noise(hours / 2.0, 0) - (wet ? 1.5 : 0.0);

    // Snow at or below -0.5; ice or mixed up to 0.5, ice when wetness exceeds 0.8; mixed up to 2;
    // rain above.
    if (wet) {
        if (s.temperature <= -0.5)
            s.precipitation = Precipitation::snow;
        else if (s.temperature <= 0.5)
            s.precipitation = wetness > 0.8 ? Precipitation::ice : Precipitation::mixed;
        else if (s.temperature <= 2.0)
            s.precipitation = Precipitation::mixed;
        else
            s.precipitation = Precipitation::rain;
    }
    const double convective = noise(hours * 2.0, 3);
    // Thunder needs a wet hour above 15 degrees with the convective channel above 0.25. A thunder
    // hour then gets a chance of at least 0.55.
    s.thunder = wet && s.temperature > 15.0 && convective > 0.25;
    s.thunderChance =
        s.temperature > 15.0 ? std::clamp(s.precipitationChance * (convective + 0.6), 0.0, 1.0) : 0.0;
    if (s.thunder)
        s.thunderChance = std::max(s.thunderChance, 0.55);

    s.humidity = std::clamp(
        52.0 + 38.0 * s.cloud + (wet ? 12.0 : 0.0) - 12.0 * afternoon - 22.0 * drySubtropics, 12.0, 100.0);
    const double breeze = noise(hours * 1.3, 4);
    // A base of 6 to 18 from the breeze channel, plus 6 when wet and 12 with thunder. A breeze
    // above 0.9 adds a gust of up to 20 (200 × 0.1), and the time of day adds up to 3 in the
    // afternoon and takes up to 3 in the small hours.
    s.wind = 6.0 + 12.0 * (breeze + 1.0) / 2.0 + (wet ? 6.0 : 0.0) + (s.thunder ? 12.0 : 0.0) +
             (breeze > 0.9 ? 200.0 * (breeze - 0.9) : 0.0) + 3.0 * afternoon;
    // Pressure follows channel 5 and drops under cloud. The change compares with the channel six
    // hours earlier, using the current cloud for both.
    const auto pressureAt = [&](double h) { return 1013.0 + 13.0 * noise(h, 5) - 6.0 * (s.cloud - 0.5); };
    s.pressure = pressureAt(hours);
    s.pressureChange = s.pressure - pressureAt(hours - 6.0);
    // Fog only forms in dry, near-saturated, calm hours before 10:00 or after 20:00 solar time.
    s.fog = !wet && s.humidity >= 92.0 && s.wind < 12.0 && (solarHour < 10.0 || solarHour > 20.0);

    // Visibility starts at 16.1 and drops for rain (by rate), other precipitation, fog or humidity
    // above 85, checked in that order.
    s.visibility = 16.1;
    if (s.precipitation == Precipitation::rain)
        s.visibility = std::max(2.0, 11.0 - 1.5 * s.precipitationRate);
    else if (s.precipitation != Precipitation::none)
        s.visibility = std::max(0.8, 4.0 - s.precipitationRate);
    else if (s.fog)
        s.visibility = 0.4;
    else if (s.humidity > 85.0)
        s.visibility = 9.7;

    // UV grows with the sine of the elevation to the power 2.5, up to 11.5 with the sun overhead
    // and clear sky, and full cloud cuts it by 70%.
    s.uvIndex = s.sunElevation > 0
                    ? 11.5 * std::pow(std::sin(s.sunElevation * kRad), 2.5) * (1.0 - 0.7 * s.cloud)
                    : 0.0;

    s.feelsLike = s.temperature;
    // Below 10 degrees with wind above 4.8, the feel falls as wind rises (speed to the power
    // 0.16). Above 26 degrees it rises with humidity: 32 degrees at 50% feels like 33.8.
    if (s.temperature < 10.0 && s.wind > 4.8) {
        const double v = std::pow(s.wind, 0.16);
        s.feelsLike = 13.12 + 0.6215 * s.temperature - 11.37 * v + 0.3965 * s.temperature * v;
    } else if (s.temperature > 26.0) {
        s.feelsLike = s.temperature + (s.temperature - 26.0) * 0.6 * (s.humidity / 100.0);
    }
    s.icon = iconFor(s);
    return s;
}

WeatherSample SyntheticWeather::at(std::int64_t t) const {
    const std::int64_t off = offsetAt(t);
    // Hour boundaries are local ones: t plus the offset, floored to whole hours, minus the offset.
    // This matters in zones with half-hour offsets.
    const std::int64_t g0 = floorDiv(t + off, kHour) * kHour - off;
    const WeatherSample a = hourSample(g0);
    if (t == g0)
        return a;
    const WeatherSample b = hourSample(g0 + kHour);
    const double f = static_cast<double>(t - g0) / static_cast<double>(kHour);
    const auto mix = [f](double x, double y) { return x + (y - x) * f; };
    // Continuous fields are blended linearly, and the categories (precipitation, thunder, fog)
    // come from the nearer hour. Example: 20 minutes past the hour gives f = 1/3 and the earlier
    // hour's categories. Sun elevation and icon are then recomputed for t itself.
    WeatherSample s = f < 0.5 ? a : b;
    s.time = t;
    s.temperature = mix(a.temperature, b.temperature);
    s.feelsLike = mix(a.feelsLike, b.feelsLike);
    s.cloud = mix(a.cloud, b.cloud);
    s.precipitationChance = mix(a.precipitationChance, b.precipitationChance);
    s.thunderChance = mix(a.thunderChance, b.thunderChance);
    s.humidity = mix(a.humidity, b.humidity);
    s.wind = mix(a.wind, b.wind);
    s.pressure = mix(a.pressure, b.pressure);
    s.pressureChange = mix(a.pressureChange, b.pressureChange);
    s.visibility = mix(a.visibility, b.visibility);
    s.uvIndex = mix(a.uvIndex, b.uvIndex);
    s.sunElevation = sunElevation(static_cast<double>(t), m_place.latitude, m_place.longitude);
    s.isDay = s.sunElevation > -0.833;
    s.icon = iconFor(s);
    return s;
}

namespace {

struct DayRange {
    double low = 1e9, high = -1e9, feelLow = 1e9, feelHigh = -1e9, cloud = 0;
};

} // namespace

// Hours 00:00 to 24:00 inclusive, so a reading between 23:00 and midnight stays inside the day's range.
static DayRange dayRange(const SyntheticWeather& weather, std::int64_t midnight,
                         std::vector<WeatherSample>* samples) {
    DayRange r;
    for (int h = 0; h <= 24; ++h) {
        const WeatherSample s = weather.at(midnight + h * kHour);
        r.low = std::min(r.low, s.temperature);
        r.high = std::max(r.high, s.temperature);
        r.feelLow = std::min(r.feelLow, s.feelsLike);
        r.feelHigh = std::max(r.feelHigh, s.feelsLike);
        // Dividing by 25 averages the cloud over all 25 samples.
        r.cloud += s.cloud / 25.0;
        if (samples)
            samples->push_back(s);
    }
    return r;
}

WeatherDataDTO SyntheticWeather::info(std::int64_t nowMs, std::int64_t ttlSeconds,
                                      const std::string& language) const {
    const std::int64_t now = floorDiv(nowMs, 1000);
    const WeatherSample s = at(now);
    WeatherDataDTO dto;
    dto.expires = expiryText(nowMs + ttlSeconds * 1000);
    dto.locationName = m_place.name;
    dto.locationType = "City";

    CurrentWeather c;
    c.weatherIcon = s.icon;
    c.weatherIconText = conditionPhrase(s.icon, language);
    c.temperature = dualTemperature(s.temperature);
    c.temperatureFeel = dualTemperature(s.feelsLike);
    c.cloud = Cloud{percent(s.cloud)};
    c.humidity = std::llround(s.humidity);
    const std::int64_t midnight = localMidnight(now);
    if (const auto sun = sunTimes(now))
        c.sun = RiseSetData{Time{localText(sun->first)}, Time{localText(sun->second)}};
    // The current report's moon times come from the first daily item, so the two documents agree.
    const DailyItemForecast today = daily(nowMs, 1, true, ttlSeconds, language);
    if (!today.forecast.daily.empty() && today.forecast.daily[0].moon) {
        const auto& moon = *today.forecast.daily[0].moon;
        c.moon = RiseSetData{Time{moon.rise}, Time{moon.moonSet}};
    }
    c.pressure =
        Pressure{pressureUnits(s.pressure), Tendency{std::string(pressureTendency(s.pressureChange))}};
    // 30, plus up to ±25 from channel 6, plus 20 per factor of ten of population above 10,000,
    // clamped to 5..300. Example: a population of 1,000,000 adds 40. A population of zero or below
    // counts as 1 and adds nothing.
    const auto aqIndex = std::clamp<std::int64_t>(
        std::llround(
            30.0 + 25.0 * noise(static_cast<double>(now) / 3600.0, 6) +
            10.0 *
                std::max(0.0, std::log10(static_cast<double>(std::max<std::int64_t>(m_place.population, 1))) -
                                  4.0) *
                2.0),
        5, 300);
    const Category aq = airQualityCategory(aqIndex);
    c.airQuality = AirQuality{aqIndex, std::string(aq.text), aq.value, "Ozone"};
    const auto uv = std::llround(s.uvIndex);
    c.uvIndex = UVIndex{std::string(uvCategory(s.uvIndex).text), uv};
    c.visibility = dualDistance(s.visibility);
    c.rain = Rain{percent(s.precipitationChance)};
    c.wind = Wind{dualSpeed(s.wind)};
    dto.current = std::move(c);

    std::vector<HourlyForecast> hours;
    const std::int64_t off = offsetAt(now);
    // Starts at the current local hour, so the twelve entries begin at or just before now.
    const std::int64_t firstHour = floorDiv(now + off, kHour) * kHour - off;
    for (int i = 0; i < 12; ++i) {
        const WeatherSample h = at(firstHour + i * kHour);
        hours.push_back(HourlyForecast{conditionPhrase(h.icon, language), h.icon, percent(h.cloud),
                                       localText(h.time), static_cast<double>(h.time),
                                       dualTemperature(h.temperature), dualTemperature(h.feelsLike)});
    }
    dto.hourlyForecast = std::move(hours);

    std::vector<DailyForecast> days;
    const DailyItemForecast five = daily(nowMs, 5, true, ttlSeconds, language);
    for (int i = 0; i < 5; ++i) {
        // Each day is found from noon of the i-th day, so 23- and 25-hour days still land on the
        // right date.
        const std::int64_t dayStart = localMidnight(midnight + i * kDay + 12 * kHour);
        const DayRange r = dayRange(*this, dayStart, nullptr);
        const auto& item = five.forecast.daily[static_cast<std::size_t>(i)];
        // Uses the current icon when the daily item has no day icon.
        const int icon = item.day && item.day->icon ? static_cast<int>(*item.day->icon) : s.icon;
        days.push_back(
            DailyForecast{conditionPhrase(icon, language), icon, percent(r.cloud), item.date,
                          static_cast<double>(dayStart + 7 * kHour),
                          DailyForecastTemperature{dualTemperature(r.low), dualTemperature(r.high)},
                          DailyForecastTemperature{dualTemperature(r.feelLow), dualTemperature(r.feelHigh)}});
    }
    dto.dailyForecast = std::move(days);
    return dto;
}

DailyItemForecast SyntheticWeather::daily(std::int64_t nowMs, int days, bool metric, std::int64_t ttlSeconds,
                                          const std::string& language) const {
    const std::int64_t now = floorDiv(nowMs, 1000);
    DailyItemForecast doc;
    doc.source = "Kivo local gateway (synthetic)";
    doc.expires = expiryText(nowMs + ttlSeconds * 1000);
    const std::int64_t firstMidnight = localMidnight(now);
    const auto temperature = [metric](double celsius) { return temperatureUnit(celsius, metric); };
    for (int i = 0; i < days; ++i) {
        // Steps from noon as in info, so the midnights follow daylight-saving changes.
        const std::int64_t midnight = localMidnight(firstMidnight + i * kDay + 12 * kHour);
        std::vector<WeatherSample> samples;
        const DayRange range = dayRange(*this, midnight, &samples);
        DailyItem item;
        item.date = localText(midnight + 7 * kHour);

        const auto sun = sunTimes(midnight + 12 * kHour);
        Sun sunRecord;
        double daylightCloud = 0;
        int daylightHours = 0;
        for (const auto& s : samples)
            if (s.isDay) {
                daylightCloud += s.cloud;
                ++daylightHours;
            }
        // Daylight runs from sunrise to sunset. Without sun times it counts as 24 or 0 hours,
        // depending on whether the sun is up in sample 12, local noon on normal days. Sunshine is
        // daylight times the clear share of the daytime samples: 10 hours of daylight at mean
        // daytime cloud 0.4 gives 6.0. With no daytime samples it is 0.
        const double daylight = sun ? static_cast<double>(sun->second - sun->first) / 3600.0
                                    : (samples[12].sunElevation > 0 ? 24.0 : 0.0);
        sunRecord.hours = round1(daylight * (1.0 - (daylightHours ? daylightCloud / daylightHours : 1.0)));
        // Without a sunrise, moonrise is reckoned from 06:00.
        std::int64_t sunrise = midnight + 6 * kHour;
        if (sun) {
            sunRecord.rise = localText(sun->first);
            sunRecord.sunSet = localText(sun->second);
            sunrise = sun->first;
        }
        item.sun = sunRecord;

        // The moon rises about 50 minutes later each day, at sunrise when new and at sunset when full.
        const double age = moonAge(midnight);
        // Moonrise is moonAge times 50.47 minutes after sunrise, wrapped into one day. Example: an
        // age of 15 gives about 757 minutes, roughly 12.6 hours after sunrise. Moonset is set 12
        // hours 25 minutes after rise.
        const std::int64_t riseOfDay =
            (sunrise - midnight + static_cast<std::int64_t>(age * 50.47 * 60.0)) % kDay;
        const std::int64_t moonrise = midnight + riseOfDay;
        item.moon = Moon{localText(moonrise), localText(moonrise + 12 * kHour + 25 * 60)};

        item.temperature = DailyTemperature{temperature(range.low), temperature(range.high)};
        item.realFeelTemperature = DailyTemperature{temperature(range.feelLow), temperature(range.feelHigh)};

        // Pollen follows the season of the hemisphere: trees in spring, grass in early summer, ragweed
        // late in summer, mould into autumn; the tropics stay moderate all year.
        const double dayOfYear = std::fmod(static_cast<double>(midnight) / 86400.0, 365.2422) -
                                 (m_place.latitude < 0 ? 182.6 : 0.0);
        // A bell around peakDay with width in days; remainder makes the distance wrap across the
        // year's end. The tropics never fall below 0.35, and clearer days raise the level by up to
        // 30%. Example: 30 days from a peak of width 30 under a clear sky gives exp(-0.5) ≈ 0.61.
        const auto bump = [&](double peakDay, double width) {
            const double d = std::remainder(dayOfYear - peakDay, 365.2422);
            const double tropical = std::abs(m_place.latitude) < 23.5 ? 0.35 : 0.0;
            return std::max(tropical, std::exp(-d * d / (2 * width * width))) *
                   (0.7 + 0.3 * (1 - range.cloud));
        };
        const auto pollen = [&](AirPollenName name, double level) {
            const Category c = pollenCategory(level, kPollenLevel);
            return AirPollen{name, std::string(c.text), c.value};
        };
        // dayRange has stored 25 samples, so the range is never empty.
        const double peakUv =
            std::max_element(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
                return a.uvIndex < b.uvIndex;
            })->uvIndex;
        const auto aqIndex = std::clamp<std::int64_t>(
            std::llround(30.0 + 25.0 * noise(static_cast<double>(midnight + 12 * kHour) / 3600.0, 6) +
                         20.0 * std::max(0.0, std::log10(static_cast<double>(
                                                  std::max<std::int64_t>(m_place.population, 1))) -
                                                  4.0)),
            5, 300);
        const Category aq = airQualityCategory(aqIndex);
        const Category uv = uvCategory(peakUv);
        item.airAndPollen = std::vector<AirPollen>{
            AirPollen{AirPollenName::airQuality, std::string(aq.text), aq.value},
            pollen(AirPollenName::grass, bump(160, 30)),
            pollen(AirPollenName::mold, bump(250, 45)),
            pollen(AirPollenName::ragweed, bump(235, 20)),
            pollen(AirPollenName::tree, bump(105, 30)),
            AirPollen{AirPollenName::uvIndex, std::string(uv.text), uv.value},
        };

        // Day is 07:00 to 19:00, night 19:00 to 07:00 the next morning.
        std::vector<WeatherSample> dayHours, nightHours;
        // Day hours reuse samples 7 to 18. Night hours 19 to 30 reach past the 25 stored samples,
        // so they are computed with at.
        for (int h = 7; h < 19; ++h)
            dayHours.push_back(samples[static_cast<std::size_t>(h)]);
        for (int h = 19; h < 31; ++h)
            nightHours.push_back(at(midnight + h * kHour));
        item.day = makeDay(summarizeHalf(dayHours, true), metric, language);
        item.night = makeDay(summarizeHalf(nightHours, false), metric, language);
        doc.forecast.daily.push_back(std::move(item));
    }
    return doc;
}

// Starts at the current local hour, as info does. The rain and snow splits repeat those in
// summarizeHalf.
HourlyItemForecast SyntheticWeather::hourly(std::int64_t nowMs, int hours, bool metric) const {
    const std::int64_t now = floorDiv(nowMs, 1000);
    const std::int64_t off = offsetAt(now);
    const std::int64_t firstHour = floorDiv(now + off, kHour) * kHour - off;
    HourlyItemForecast doc;
    for (int i = 0; i < hours; ++i) {
        const WeatherSample s = at(firstHour + i * kHour);
        Hourly h;
        h.date = localText(s.time);
        h.icon = s.icon;
        h.temperature = hourlyTemperature(s.temperature, metric);
        h.realFeelTemperature = hourlyTemperature(s.feelsLike, metric);
        h.visibility = hourlyDistance(s.visibility, metric);
        h.wind = HourlyWind{hourlySpeed(s.wind, metric)};
        h.uvIndex = std::llround(s.uvIndex);
        h.uvIndexText = std::string(uvCategory(s.uvIndex).text);
        h.relativeHumidity = std::llround(s.humidity);
        h.precipitationProbability = percent(s.precipitationChance);
        h.thunderstormProbability = percent(s.thunderChance);
        const double rainShare = s.temperature > 2 ? 1.0 : s.temperature > 0 ? 0.5 : 0.0;
        h.rainProbability = percent(s.precipitationChance * rainShare);
        h.snowProbability = percent(s.precipitationChance * (s.temperature <= 1 ? 1.0 : 0.0));
        doc.forecast.hourly.push_back(std::move(h));
    }
    return doc;
}

Location SyntheticWeather::location(std::int64_t nowMs, const std::string& language) const {
    const std::int64_t now = floorDiv(nowMs, 1000);
    const WeatherSample s = at(now);
    // Today's low and high come from the local day that contains now.
    const DayRange r = dayRange(*this, localMidnight(now), nullptr);
    Location l;
    l.locationName = m_place.name;
    l.code = m_place.code;
    l.provider = "accuweather";
    l.locationType = "City";
    l.weatherIcon = s.icon;
    l.weatherIconText = conditionPhrase(s.icon, language);
    l.temperature =
        Temperature{dualTemperature(s.temperature), dualTemperature(r.low), dualTemperature(r.high)};
    l.localTime = localText(now);
    l.locationCountry = CountryDetails{m_place.countryCode, m_place.countryName};
    if (!m_place.area.empty())
        l.administrativeArea = m_place.area;
    return l;
}

} // namespace kivo::gatewaysim
