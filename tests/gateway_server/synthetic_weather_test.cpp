// The gateway's made-up weather: every document decodes strictly for many places and times, the three
// documents agree with each other, and the sky, sun and temperatures look like the real thing.

#include "gateway_server.h"
#include "synthetic_weather.h"

#include "model/json.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <set>

using namespace kivo;
using namespace kivo::gatewaysim;

namespace {

// Returns the parsed instant in milliseconds, which callers divide by 1000 where seconds are
// needed. The text must parse, because the returned optional is dereferenced without a check.
std::int64_t instant(const char* iso) {
    return *parseInstant(iso);
}

// "2026-06-21T05:47:00+02:00" → seconds since 1970.
std::int64_t seconds(const std::string& local) {
    // The offset written in the text decides the result, so this is a UTC second count. For
    // example, 05:47+02:00 lands on the second of 03:47 UTC.
    return *parseInstant(local) / 1000;
}

// Counts icon numbers 33 to 44 inclusive as night icons. The tests compare this against whether
// the sun is up.
bool nightIcon(std::int64_t icon) {
    return icon >= 33 && icon <= 44;
}

} // namespace

// Holds the loaded catalogue for the whole run; each test builds its own SyntheticWeather objects
// from places looked up by code.
class SyntheticWeatherTest : public QObject {
    Q_OBJECT
    std::shared_ptr<const CityCatalogue> m_places;

    // A missing code aborts the whole run through qFatal rather than failing one test, because the
    // function must hand back a reference to a real Place.
    const Place& place(const char* code) {
        const Place* p = m_places->byCode(code);
        if (!p)
            qFatal("no bundled place %s", code);
        return *p;
    }

private slots:
    // The error text from the loader becomes the failure message, so a wrong path or a bad file
    // shows why it failed.
    void initTestCase() {
        std::string error;
        m_places = CityCatalogue::load(KIVO_PLACES_FOR_TESTS, &error);
        QVERIFY2(m_places, error.c_str());
        QVERIFY(m_places->size() > 20000);
    }

    // Many places over a whole year, both unit systems: everything decodes and hangs together.
    void documentsDecodeAndAgree() {
        // The start is a few minutes past midnight UTC, so none of the derived instants falls on a
        // round hour.
        const std::int64_t start = instant("2026-01-03T00:17:00Z");
        int checked = 0;
        // The stride of 131 spreads the sample across the whole catalogue instead of testing only
        // its first entries.
        for (std::size_t index = 0; index < m_places->size(); index += 131) {
            const Place* p = &m_places->at(index);
            const SyntheticWeather weather(*p);
            // Spreads the sampled instants over the year and the day. For index 262 the offset is
            // 262 days plus 22 hours (262 % 24) after the start, plus 123 ms so that now never
            // sits exactly on a second.
            const std::int64_t nowMs = start + static_cast<std::int64_t>(index % 365) * 86400000LL +
                                       static_cast<std::int64_t>(index % 24) * 3600000LL + 123;
            // Alternates metric and imperial by index parity, so both unit systems get about equal
            // coverage.
            const bool metric = index % 2 == 0;

            // Each document is encoded to JSON and decoded back strictly as its DTO type. Any
            // rejected field fails the test with the place name and the decoder's message.
            const auto info = decodeJson<WeatherDataDTO>(encodeJson(weather.info(nowMs, 600, "en")));
            QVERIFY2(info, (p->name + ": " + (info ? "" : info.error().message())).c_str());
            const auto daily =
                decodeJson<DailyItemForecast>(encodeJson(weather.daily(nowMs, 15, metric, 600, "en")));
            QVERIFY2(daily, (p->name + ": " + (daily ? "" : daily.error().message())).c_str());
            const auto hourly =
                decodeJson<HourlyItemForecast>(encodeJson(weather.hourly(nowMs, 120, metric)));
            QVERIFY2(hourly, (p->name + ": " + (hourly ? "" : hourly.error().message())).c_str());
            const auto location = decodeJson<Location>(encodeJson(weather.location(nowMs, "en")));
            QVERIFY(location);

            // The requested counts of 15 days and 120 hours must come back exactly.
            QCOMPARE(daily->forecast.daily.size(), std::size_t(15));
            QCOMPARE(hourly->forecast.hourly.size(), std::size_t(120));
            const auto& today = daily->forecast.daily[0];
            // Today's minimum and maximum come in the requested unit system, the same one as the
            // hourly values checked below.
            const double low = *today.temperature->minimum->value;
            const double high = *today.temperature->maximum->value;
            QVERIFY(low <= high);
            // Today's hours stay inside today's range, and so does the current reading.
            const std::string todayDate = today.date.substr(0, 10);
            for (const auto& h : hourly->forecast.hourly) {
                // Every hourly icon must be present, between 1 and 44, and none of 9, 10, 27 or
                // 28. Each must also have a non-empty English phrase.
                QVERIFY(h.icon && *h.icon >= 1 && *h.icon <= 44 && *h.icon != 9 && *h.icon != 10 &&
                        *h.icon != 27 && *h.icon != 28);
                QVERIFY(!conditionPhrase(static_cast<int>(*h.icon), "en").empty());
                // The unit type follows the metric flag: 17 for metric, 18 for imperial.
                QCOMPARE(h.temperature->unitType, metric ? std::int64_t(17) : std::int64_t(18));
                // Only hours whose local date prefix equals today's date are held to today's
                // range. The 1e-9 slack absorbs floating-point rounding.
                if (h.date.substr(0, 10) == todayDate) {
                    QVERIFY2(h.temperature->value >= low - 1e-9 && h.temperature->value <= high + 1e-9,
                             (p->name + " " + h.date).c_str());
                }
                QVERIFY(*h.relativeHumidity >= 0 && *h.relativeHumidity <= 100);
                QVERIFY(*h.precipitationProbability >= 0 && *h.precipitationProbability <= 100);
            }
            // The current reading and the location's range are both read in metric, whatever the
            // flag says, and the comparison allows a slack of 0.051.
            const double current = *info->current->temperature->metric->value;
            const double lowC = *location->temperature->minimum->metric->value;
            const double highC = *location->temperature->maximum->metric->value;
            QVERIFY2(current >= lowC - 0.051 && current <= highC + 0.051, p->name.c_str());
            // Info and location must report the same icon, and info's icon text must be the
            // English phrase for that icon.
            QCOMPARE(info->current->weatherIcon, location->weatherIcon);
            QCOMPARE(info->current->weatherIconText.value_or(""),
                     conditionPhrase(static_cast<int>(*info->current->weatherIcon), "en"));
            // The first hour is the one that contains now, in the place's own time.
            QCOMPARE(hourly->forecast.hourly[0].date.substr(0, 13), location->localTime->substr(0, 13));
            ++checked;
        }
        // Fails if sampling reached too few places, so a shrunken catalogue cannot quietly weaken
        // the check.
        QVERIFY(checked > 100);
    }

    void nightAndDayIcons() {
        // Paris through a summer day: icons of the night range exactly while the sun is down.
        const SyntheticWeather paris(place("2988507"));
        // Confirms the sun rises and sets on this day at this place. The loop below dereferences
        // sunTimes without checking it.
        const auto sun = paris.sunTimes(instant("2026-06-21T12:00:00Z") / 1000);
        QVERIFY(sun);
        // Starting at 22:00 UTC, 48 hours span two whole local days, so the loop crosses both
        // sunrises and sunsets.
        const auto hourly = paris.hourly(instant("2026-06-20T22:00:00Z"), 48, true);
        for (const auto& h : hourly.forecast.hourly) {
            const std::int64_t t = seconds(h.date);
            const auto times = paris.sunTimes(t);
            // Strict comparisons mean an hour falling exactly at sunrise or sunset counts as
            // night.
            const bool up = t > times->first && t < times->second;
            // A night icon is required exactly when the sun is down, and a day icon exactly when
            // it is up.
            QVERIFY2(nightIcon(*h.icon) != up, h.date.c_str());
        }
    }

    void sunriseAndSunset_data() {
        // Each row gives a place code, an instant that picks the day, and the expected local
        // sunrise and sunset with their offsets.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("sunrise");
        QTest::addColumn<QString>("sunset");
        // Published times, to the minute.
        QTest::newRow("Paris, midsummer") << "2988507"
                                          << "2026-06-21T12:00:00Z"
                                          << "2026-06-21T05:47:00+02:00"
                                          << "2026-06-21T21:58:00+02:00";
        QTest::newRow("Paris, midwinter") << "2988507"
                                          << "2026-12-21T12:00:00Z"
                                          << "2026-12-21T08:41:00+01:00"
                                          << "2026-12-21T16:56:00+01:00";
        QTest::newRow("Sydney, December") << "2147714"
                                          << "2026-12-21T02:00:00Z"
                                          << "2026-12-21T05:41:00+11:00"
                                          << "2026-12-21T20:05:00+11:00";
        QTest::newRow("New York, March") << "5128581"
                                         << "2026-03-20T16:00:00Z"
                                         << "2026-03-20T06:59:00-04:00"
                                         << "2026-03-20T19:10:00-04:00";
    }

    void sunriseAndSunset() {
        QFETCH(QString, code);
        QFETCH(QString, date);
        QFETCH(QString, sunrise);
        QFETCH(QString, sunset);
        const SyntheticWeather weather(place(code.toStdString().c_str()));
        // sunTimes takes seconds, hence the division of the millisecond instant by 1000. Its
        // result is a pair of rise and set seconds.
        const auto sun = weather.sunTimes(instant(date.toStdString().c_str()) / 1000);
        QVERIFY(sun);
        // Allows 180 seconds, three minutes either way. On failure the message shows the computed
        // time as local text.
        QVERIFY2(std::abs(sun->first - seconds(sunrise.toStdString())) <= 180,
                 weather.localText(sun->first).c_str());
        QVERIFY2(std::abs(sun->second - seconds(sunset.toStdString())) <= 180,
                 weather.localText(sun->second).c_str());
    }

    void polarDayAndNight() {
        const SyntheticWeather tromso(place("3133895")); // Tromsø
        // Here sunTimes returns nothing at both solstices, because on those days the sun neither
        // rises nor sets at this place.
        QVERIFY(!tromso.sunTimes(instant("2026-12-21T12:00:00Z") / 1000));
        QVERIFY(!tromso.sunTimes(instant("2026-06-21T12:00:00Z") / 1000));
        const auto winter = tromso.daily(instant("2026-12-21T12:00:00Z"), 1, true, 600, "en");
        // In the daily forecast, polar night leaves both rise and set unset and reports zero hours
        // of sun.
        QVERIFY(!winter.forecast.daily[0].sun->rise && !winter.forecast.daily[0].sun->sunSet);
        QCOMPARE(*winter.forecast.daily[0].sun->hours, 0.0);
        // 11:00 UTC is around local midday, yet in polar night the icon must still be a night
        // icon.
        QVERIFY(nightIcon(*tromso.hourly(instant("2026-12-21T11:00:00Z"), 1, true).forecast.hourly[0].icon));
    }

    void localTimesCarryTheirOffset_data() {
        // The rows cover a half-hour offset, both sides of a daylight-saving change in one zone,
        // and a UTC time that is already the next local day.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("local");
        QTest::newRow("Kolkata, half hour") << "1275004"
                                            << "2026-06-20T12:00:00Z"
                                            << "2026-06-20T17:30:00+05:30";
        QTest::newRow("New York, summer") << "5128581"
                                          << "2026-06-20T12:00:00Z"
                                          << "2026-06-20T08:00:00-04:00";
        QTest::newRow("New York, winter") << "5128581"
                                          << "2026-01-20T12:00:00Z"
                                          << "2026-01-20T07:00:00-05:00";
        QTest::newRow("Tokyo, next day") << "1850147"
                                         << "2026-01-20T20:00:00Z"
                                         << "2026-01-21T05:00:00+09:00";
    }

    void localTimesCarryTheirOffset() {
        QFETCH(QString, code);
        QFETCH(QString, at);
        QFETCH(QString, local);
        const SyntheticWeather weather(place(code.toStdString().c_str()));
        // The instant must render in the place's own time and offset. For example, 12:00Z at
        // Kolkata gives 17:30:00+05:30.
        QCOMPARE(QString::fromStdString(weather.localText(instant(at.toStdString().c_str()) / 1000)), local);
        // The forecast's hours fall on the place's whole hours, even where the offset has half hours.
        const auto hourly = weather.hourly(instant(at.toStdString().c_str()) + 1000, 2, true);
        // Characters 13 to 18 of the ISO text are the minutes and seconds with their colons.
        QVERIFY(hourly.forecast.hourly[1].date.substr(13, 6) == ":00:00");
    }

    void temperaturesFollowLatitudeAndSeason() {
        // Builds ten days of metric forecast from the given instant and returns the lowest daily
        // minimum and the highest daily maximum.
        const auto middayRange = [this](const char* code, const char* when) {
            const SyntheticWeather w(place(code));
            const auto days = w.daily(instant(when), 10, true, 600, "en");
            double low = 1e9, high = -1e9;
            for (const auto& d : days.forecast.daily) {
                low = std::min(low, *d.temperature->minimum->value);
                high = std::max(high, *d.temperature->maximum->value);
            }
            return std::make_pair(low, high);
        };
        const auto parisJanuary = middayRange("2988507", "2026-01-10T12:00:00Z");
        const auto parisJuly = middayRange("2988507", "2026-07-10T12:00:00Z");
        const auto singapore = middayRange("1880252", "2026-01-10T12:00:00Z");
        const auto sydneyJanuary = middayRange("2147714", "2026-01-10T12:00:00Z");
        const auto sydneyJuly = middayRange("2147714", "2026-07-10T12:00:00Z");
        // The seasons must flip between hemispheres: Paris is warmer in July, Sydney in January.
        QVERIFY(parisJanuary.second < parisJuly.second);
        QVERIFY(sydneyJanuary.second > sydneyJuly.second);
        // These are rough plausibility bounds in Celsius. Singapore's lowest value must also
        // exceed the highest value in Paris in January.
        QVERIFY(parisJanuary.first > -20 && parisJanuary.second < 18);
        QVERIFY(parisJuly.first > 3 && parisJuly.second < 40);
        QVERIFY(singapore.first > 17 && singapore.second < 38);
        QVERIFY(singapore.first > parisJanuary.second);
    }

    void theSkyChanges() {
        // Over two weeks a place sees more than one kind of weather, but not a new sky every hour.
        const SyntheticWeather london(place("2643743"));
        // 240 hourly entries, ten days from the first of March UTC.
        const auto hourly = london.hourly(instant("2026-03-01T00:00:00Z"), 240, true);
        std::set<std::int64_t> icons;
        int changes = 0;
        for (std::size_t i = 0; i < hourly.forecast.hourly.size(); ++i) {
            icons.insert(*hourly.forecast.hourly[i].icon);
            // Compares neighbouring optional icons directly and counts each hour that differs from
            // the one before.
            if (i > 0 && hourly.forecast.hourly[i].icon != hourly.forecast.hourly[i - 1].icon)
                ++changes;
        }
        // Needs at least four distinct icons, and fewer than 160 changes across the 239
        // neighbouring pairs.
        QVERIFY(icons.size() >= 4);
        QVERIFY(changes < 160);
    }

    void sameInputSameAnswer() {
        const std::int64_t now = instant("2026-12-13T14:27:12Z");
        const SyntheticWeather a(place("1850147"));
        const SyntheticWeather b(place("1850147"));
        // Two separately built objects for one place must give identical JSON for the same instant
        // and arguments.
        QCOMPARE(encodeJson(a.info(now, 600, "en")), encodeJson(b.info(now, 600, "en")));
        QCOMPARE(encodeJson(a.daily(now, 15, false, 600, "en")),
                 encodeJson(b.daily(now, 15, false, 600, "en")));
        QCOMPARE(encodeJson(a.hourly(now, 120, true)), encodeJson(b.hourly(now, 120, true)));
        const SyntheticWeather other(place("2988507"));
        // A different place at the same instant must produce different hours.
        QVERIFY(encodeJson(a.hourly(now, 24, true)) != encodeJson(other.hourly(now, 24, true)));
    }

    void unitsAgree() {
        const std::int64_t now = instant("2026-04-02T09:00:00Z");
        const SyntheticWeather w(place("2950159"));
        const auto metric = w.hourly(now, 24, true);
        const auto imperial = w.hourly(now, 24, false);
        for (std::size_t i = 0; i < 24; ++i) {
            const double c = metric.forecast.hourly[i].temperature->value;
            const double f = imperial.forecast.hourly[i].temperature->value;
            // Fahrenheit must equal C × 9/5 + 32 within 0.6, so each side may be rounded. For
            // example, 20 C matches anything from 67.4 to 68.6 F.
            QVERIFY(std::abs(c * 9 / 5 + 32 - f) <= 0.6);
            // Imperial wind speed carries unit type 9 and must equal the metric speed divided by
            // 1.609344, within 0.1.
            QCOMPARE(imperial.forecast.hourly[i].wind->speed->unitType, std::int64_t(9));
            QVERIFY(std::abs(metric.forecast.hourly[i].wind->speed->value / 1.609344 -
                             imperial.forecast.hourly[i].wind->speed->value) <= 0.1);
        }
        // The info document carries both unit systems at once, each labelled with its own unit
        // string.
        const auto info = w.info(now, 600, "en");
        QCOMPARE(info.current->temperature->metric->unit.value_or(""), std::string("C"));
        QCOMPARE(info.current->temperature->imperial->unit.value_or(""), std::string("F"));
        QCOMPARE(info.current->wind->speed->imperial->unit.value_or(""), std::string("mi/h"));
        QCOMPARE(info.current->pressure->measure->metric->unit.value_or(""), std::string("mb"));
    }
};

// Runs once before any test: it loads the place catalogue from the KIVO_PLACES_FOR_TESTS path and
// requires more than 20000 places. With the stride of 131 used below, that yields over 150 sampled
// places.
QTEST_GUILESS_MAIN(SyntheticWeatherTest)
#include "synthetic_weather_test.moc"
