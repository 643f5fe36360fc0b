// The gateway in front of Open-Meteo, with a loopback HTTPS stand-in for the forecast, geocoding and
// air-quality endpoints serving small answers in the provider's format: the weather-code table, both unit
// systems from one answer, local times with a half-hour offset and across the date line, variables the
// provider left out, the per-place cache, what is sent, and a provider that fails.

#include "gateway_server.h"
#include "open_meteo_provider.h"
#include "synthetic_weather.h"

#include "model/json.h"
#include "support/local_gateway.h"
#include "support/test_https_server.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimeZone>

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace kivo;
using namespace kivo::gatewaysim;
using kivo::test::ScriptedResponse;

namespace {

// Every request the tests send to the gateway goes under this path prefix, with kDefaultApiKey
// embedded; get() appends an endpoint tail such as weather/forecast/daily.
const std::string kPrefix = "/aa_service=server7/aa_apikey=" + std::string(kDefaultApiKey) + "/v1/";
// 12:05 UTC: 17:35 in Kolkata (+05:30), 01:05 of the next day in Apia (+13:00).
const std::int64_t kNowMs = *parseInstant("2026-06-20T12:05:00Z");
// Location codes the gateway resolves for the two fixture places; both are passed as the code
// parameter of info, daily and hourly.
const char* kKolkata = "1275004";
const char* kApia = "4035413";

// Reads a fixture from the open_meteo folder under KIVO_FIXTURES. A missing file stops the whole
// run with qFatal rather than failing one case, because no check can mean anything without its
// input.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(KIVO_FIXTURES "/open_meteo/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot open fixture %s", name);
    return file.readAll();
}

// The gateway's answer as the tests see it; status stays -1 when get() got no HTTP response at all
// (connection or TLS failure), which no real HTTP status can equal.
struct Reply {
    int status = -1;
    std::string body;
};

// A body that is not JSON, or is JSON but not an object, yields an empty object, so providerFails'
// checks on "error" and "message" fail instead of crashing.
QJsonObject jsonObject(const std::string& body) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
}

// Turns a reply into a typed document, stopping the run with the status and body when the status
// is not 200 or decodeJson reports an error; callers then only assert on fields.
template <class T> T decoded(const Reply& r) {
    if (r.status != 200)
        qFatal("HTTP %d: %s", r.status, r.body.c_str());
    auto result = decodeJson<T>(r.body);
    if (!result)
        qFatal("the document does not decode: %s", result.error().message().c_str());
    return std::move(result).value();
}

// An answer for Lisbon given at `answeredAt`, written as the provider writes it: every time with the one
// offset valid when it answered. Three days of hours from the first day's midnight at that offset; each
// hour's temperature is its index in the answer, and it rains exactly from 07:00 to 19:00 on Lisbon's
// clocks. Sunrise and sunset are given as UTC instants and written at the answer's offset too.
QByteArray lisbonAnswer(const QDateTime& answeredAt, int offset, const QDate& firstDay,
                        const std::map<QDate, std::pair<QDateTime, QDateTime>>& sun) {
    // Used only to decide which hours are wet, so the rain follows Lisbon's real clocks across the
    // change, while every written time keeps the one fixed offset.
    const QTimeZone lisbon("Europe/Lisbon");
    // Shifts a UTC instant to the answer's fixed offset and formats it without seconds or offset.
    // With offset 0, 2026-03-29T01:00Z is written "2026-03-29T01:00" although Lisbon's clocks then
    // read 02:00.
    const auto written = [offset](const QDateTime& utc) {
        return utc.toOffsetFromUtc(offset).toString("yyyy-MM-ddTHH:mm");
    };
    // Midnight of firstDay at the fixed offset, as a UTC instant: offset 3600 with firstDay
    // 2026-10-24 gives 2026-10-23T23:00Z. The test rebuilds the same instant as answerStart to map
    // each label back to its index.
    const QDateTime start = QDateTime(firstDay, QTime(0, 0), Qt::UTC).addSecs(-offset);
    QJsonArray times, temperature, precipitation, rain, code, isDay;
    // 72 hours covers the three days; entry i is the instant start + i hours, and its temperature
    // i tells the test which entry a forecast hour came from.
    for (int i = 0; i < 72; ++i) {
        const QDateTime t = start.addSecs(i * 3600);
        // Each day has twelve wet hours by Lisbon's clocks, 07:00 up to but not including 19:00,
        // the count acrossADaylightSavingChange expects for the change day too.
        const int localHour = t.toTimeZone(lisbon).time().hour();
        const bool wet = localHour >= 7 && localHour < 19;
        times.append(written(t));
        temperature.append(i);
        precipitation.append(wet ? 1.0 : 0.0);
        rain.append(wet ? 1.0 : 0.0);
        // The code and the is_day flag follow the same wet window, so wet hours are daytime rain
        // (61) and dry hours clear nights (0).
        code.append(wet ? 61 : 0);
        isDay.append(wet ? 1 : 0);
    }
    // The daily arrays hold one entry per day, with the same code, low and high for all three.
    QJsonArray days, sunrise, sunset, dailyCode, low, high;
    for (int d = 0; d < 3; ++d) {
        const QDate day = firstDay.addDays(d);
        days.append(day.toString(Qt::ISODate));
        // Only days present in `sun` get sunrise and sunset; the others get JSON null, which the
        // provider uses for values it leaves out.
        const auto it = sun.find(day);
        sunrise.append(it == sun.end() ? QJsonValue() : QJsonValue(written(it->second.first)));
        sunset.append(it == sun.end() ? QJsonValue() : QJsonValue(written(it->second.second)));
        dailyCode.append(61);
        low.append(10.0);
        high.append(18.0);
    }
    // utc_offset_seconds is the single offset every local time in this answer is written at;
    // current.time is the answering instant at that offset.
    QJsonObject root{{"utc_offset_seconds", offset},
                     {"timezone", "Europe/Lisbon"},
                     {"current", QJsonObject{{"time", written(answeredAt)},
                                             {"interval", 900},
                                             {"temperature_2m", 12.0},
                                             {"weather_code", 0},
                                             {"is_day", 0}}},
                     {"hourly", QJsonObject{{"time", times},
                                            {"temperature_2m", temperature},
                                            {"precipitation", precipitation},
                                            {"rain", rain},
                                            {"weather_code", code},
                                            {"is_day", isDay}}},
                     {"daily", QJsonObject{{"time", days},
                                           {"sunrise", sunrise},
                                           {"sunset", sunset},
                                           {"weather_code", dailyCode},
                                           {"temperature_2m_min", low},
                                           {"temperature_2m_max", high}}}};
    // Compact JSON bytes, ready to hand to ScriptedResponse as the forecast endpoint's body.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test gets a fresh scripted HTTPS server and a fresh gateway, via init and cleanup. The
// server records every request it receives, which requests() counts, and the gateway's log lines
// are gathered into m_log.
class OpenMeteoProviderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<kivo::test::TestHttpsServer> m_provider;
    // Declared after m_provider; cleanup resets it first so the gateway stops before the server it
    // calls goes away.
    std::unique_ptr<kivo::test::LocalGateway> m_gateway;
    // Guards m_log, because the log callback may run on the gateway's own threads while a test
    // reads the lines.
    std::mutex m_logMutex;
    std::vector<std::string> m_log;

    // trustProvider false leaves providerCaFile empty, so the server's certificate cannot be
    // verified. The 400 ms timeout keeps the held-response case short, and clockMs pins the
    // gateway's clock at kNowMs until a test moves it with advance or freeze.
    void startGateway(std::int64_t ttlSeconds = 600, bool trustProvider = true) {
        GatewayOptions o;
        o.provider = ProviderKind::openMeteo;
        o.providerBaseUrl = "https://" + m_provider->host().toStdString();
        if (trustProvider)
            o.providerCaFile = m_provider->caFile().toStdString();
        o.providerTimeout = std::chrono::milliseconds(400);
        o.clockMs = kNowMs;
        o.ttlSeconds = ttlSeconds;
        o.log = [this](std::string_view line) {
            std::lock_guard lock(m_logMutex);
            m_log.emplace_back(line);
        };
        // Replacing m_gateway lets a test restart with other options, as expiry and
        // untrustedProvider do after init already started one.
        m_gateway = std::make_unique<kivo::test::LocalGateway>(std::move(o));
        QVERIFY2(m_gateway->start(), m_gateway->error().c_str());
    }

    // The same fixtures answer every place asked, so other codes (Paris, the small Berlin) also
    // get Kolkata's weather; those tests check only counts, status and the query sent.
    void serveKolkata() {
        m_provider->script("GET", "/v1/forecast", ScriptedResponse(200, fixture("forecast_kolkata.json")));
        m_provider->script("GET", "/v1/air-quality",
                           ScriptedResponse(200, fixture("air_quality_kolkata.json")));
    }

    // Opens a new TLS client per call that verifies the gateway's certificate against its CA file.
    // It sends a user and device identifier that whatIsSent checks never reach the provider; with
    // no response it returns Reply{} with status -1.
    Reply get(const std::string& tail, const httplib::Params& params) {
        httplib::SSLClient c("127.0.0.1", m_gateway->server().port());
        c.set_ca_cert_path(m_gateway->server().caFile().string().c_str());
        c.enable_server_certificate_verification(true);
        // Ten seconds is far above the provider timeout, so a slow provider shows as a gateway
        // error status, not a client time-out.
        c.set_read_timeout(10, 0);
        const httplib::Headers h{
            {"X-Schema-Version", "2"}, {"Kivo-User-Id", "user-a"}, {"Kivo-Idfv", "device-1"}};
        const auto result = c.Get((kPrefix + tail).c_str(), params, h);
        return result ? Reply{result->status, result->body} : Reply{};
    }
    // Location info by provider code: the WeatherDataDTO with current conditions and the short
    // hourly and daily lists.
    Reply info(const char* code) {
        return get("weather/location/info", {{"codeType", "provider"}, {"code", code}, {"language", "en"}});
    }
    // The request names accuweather in codeType and provider, yet the gateway answers from its
    // configured provider, as dailyDocument's attribution check shows.
    Reply daily(const char* code, int days = 15, bool metric = true) {
        return get("weather/forecast/daily", {{"code", code},
                                              {"days", std::to_string(days)},
                                              {"metric", metric ? "true" : "false"},
                                              {"codeType", "ACCUWEATHER"},
                                              {"provider", "accuweather"}});
    }
    Reply hourly(const char* code, int hours = 120, bool metric = true) {
        return get("weather/forecast/hourly", {{"code", code},
                                               {"hours", std::to_string(hours)},
                                               {"metric", metric ? "true" : "false"},
                                               {"codeType", "ACCUWEATHER"},
                                               {"provider", "accuweather"}});
    }
    // How many GETs on `path` the server has received in this test; the server is new in each
    // init, so counts start at zero.
    std::size_t requests(const char* path) const { return m_provider->requests("GET", path).size(); }

private slots:
    // A fresh server and gateway per test keep scripts, recorded requests, the cache and the clock
    // from carrying over; m_log is cleared before the new gateway can log.
    void init() {
        m_log.clear();
        m_provider = std::make_unique<kivo::test::TestHttpsServer>();
        QVERIFY2(m_provider->isRunning(), qPrintable(m_provider->errorString()));
        startGateway();
    }
    // Gateway first, then server, the reverse of the order init builds them in.
    void cleanup() {
        m_gateway.reset();
        m_provider.reset();
    }

    // ---- the weather-code table ----------------------------------------------------------------

    void weatherCodes_data() {
        // One row per WMO code: the condition expected by day and by night.
        QTest::addColumn<int>("wmo");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("night");
        QTest::newRow("0 clear sky") << 0 << 1 << 33;
        QTest::newRow("1 mainly clear") << 1 << 2 << 34;
        QTest::newRow("2 partly cloudy") << 2 << 3 << 35;
        QTest::newRow("3 overcast") << 3 << 8 << 38;
        QTest::newRow("45 fog") << 45 << 11 << 37;
        QTest::newRow("48 rime fog") << 48 << 11 << 37;
        QTest::newRow("51 light drizzle") << 51 << 12 << 40;
        QTest::newRow("53 drizzle") << 53 << 12 << 40;
        QTest::newRow("55 dense drizzle") << 55 << 18 << 40;
        QTest::newRow("56 light freezing drizzle") << 56 << 24 << 40;
        QTest::newRow("57 dense freezing drizzle") << 57 << 26 << 40;
        QTest::newRow("61 slight rain") << 61 << 12 << 40;
        QTest::newRow("63 rain") << 63 << 18 << 40;
        QTest::newRow("65 heavy rain") << 65 << 18 << 40;
        QTest::newRow("66 light freezing rain") << 66 << 26 << 40;
        QTest::newRow("67 heavy freezing rain") << 67 << 26 << 40;
        QTest::newRow("71 slight snow") << 71 << 19 << 43;
        QTest::newRow("73 snow") << 73 << 22 << 44;
        QTest::newRow("75 heavy snow") << 75 << 22 << 44;
        QTest::newRow("77 snow grains") << 77 << 19 << 43;
        QTest::newRow("80 slight showers") << 80 << 14 << 39;
        QTest::newRow("81 showers") << 81 << 13 << 40;
        QTest::newRow("82 violent showers") << 82 << 12 << 40;
        QTest::newRow("85 slight snow showers") << 85 << 21 << 43;
        QTest::newRow("86 heavy snow showers") << 86 << 23 << 44;
        QTest::newRow("95 thunderstorm") << 95 << 15 << 42;
        QTest::newRow("96 thunderstorm, slight hail") << 96 << 16 << 42;
        QTest::newRow("99 thunderstorm, heavy hail") << 99 << 16 << 42;
    }
    // conditionForWmo's second argument picks the day or night half of the table.
    void weatherCodes() {
        QFETCH(int, wmo);
        QFETCH(int, day);
        QFETCH(int, night);
        QCOMPARE(conditionForWmo(wmo, true), std::optional<int>(day));
        QCOMPARE(conditionForWmo(wmo, false), std::optional<int>(night));
        // Both are conditions the app shows, with a phrase; night ones only by night.
        QVERIFY(!conditionPhrase(day, "en").empty());
        QVERIFY(!conditionPhrase(night, "en").empty());
        // Day conditions lie below 33 and night ones in 33..44, so a half can never answer with
        // the other half's condition.
        QVERIFY(day < 33);
        QVERIFY(night >= 33 && night <= 44);
    }

    // The table holds each documented code exactly once per half, and nothing else.
    void weatherCodeTableIsComplete() {
        // Pairs of code and half; insert returns false on a repeat, and the code becomes the
        // failure message.
        std::set<std::pair<int, bool>> rows;
        for (const auto& row : kWmoConditions)
            QVERIFY2(rows.insert({row.wmo, row.day}).second, qPrintable(QString::number(row.wmo)));
        // 56 is the 28 codes listed in weatherCodes_data, each once by day and once by night, with
        // no repeat allowed by the loop above.
        QCOMPARE(rows.size(), std::size_t(56));
        // Codes in the gaps between documented ones and outside their range give no condition in
        // either half.
        for (const int undocumented : {-1, 4, 10, 50, 100})
            QVERIFY(!conditionForWmo(undocumented, true) && !conditionForWmo(undocumented, false));
    }

    // ---- documents -----------------------------------------------------------------------------

    // Kolkata at 17:35 local (+05:30): the current conditions, both unit systems from the one answer.
    void currentConditions() {
        // info asks the forecast and air-quality endpoints and merges both into one document.
        serveKolkata();
        const auto dto = decoded<WeatherDataDTO>(info(kKolkata));
        QCOMPARE(dto.locationName.value_or(""), std::string("Kolkata"));
        const CurrentWeather& c = *dto.current;
        // Row 80 of the table by day, since 17:35 local is before Kolkata's sunset.
        QCOMPARE(c.weatherIcon, Integer(14)); // slight showers by day
        QCOMPARE(c.weatherIconText.value_or(""), std::string("Partly sunny with showers"));
        QCOMPARE(c.temperature->metric, (UnitData{31.4f, "C"}));
        // Imperial values come from the same metric answer: 31.4 °C is 88.52 °F, written as 89.0,
        // whole degrees.
        QCOMPARE(c.temperature->imperial, (UnitData{89.0f, "F"}));
        QCOMPARE(c.temperatureFeel->metric, (UnitData{38.2f, "C"}));
        QCOMPARE(c.wind->speed->metric, (UnitData{14.4f, "km/h"}));
        // 14.4 km/h is about 8.95 mi/h; wind keeps one decimal, giving 8.9.
        QCOMPARE(c.wind->speed->imperial, (UnitData{8.9f, "mi/h"}));
        QCOMPARE(c.visibility->metric, (UnitData{24.1f, "km"}));
        // Visibility also keeps one decimal: 24.1 km in metric, 15.0 mi in imperial.
        QCOMPARE(c.visibility->imperial, (UnitData{15.0f, "mi"}));
        QCOMPARE(c.pressure->measure->metric, (UnitData{1002.0f, "mb"}));
        QCOMPARE(c.pressure->tendency->text.value_or(""), std::string("Falling")); // 1.5 hPa in six hours
        QCOMPARE(c.humidity, Integer(74));
        QCOMPARE(c.cloud->percentage, Integer(62));
        QCOMPARE(c.rain->probability, Integer(85)); // the 17:00 hour
        // Sun times are written with the place's own offset, here +05:30.
        QCOMPARE(c.sun->rise->datetime.value_or(""), std::string("2026-06-20T04:51:00+05:30"));
        QCOMPARE(c.sun->set->datetime.value_or(""), std::string("2026-06-20T18:21:00+05:30"));
        // Either moon time may be missing on a given day, so only one of them is required.
        QVERIFY(c.moon && (c.moon->rise || c.moon->set));
        // Air quality and UV come from the air-quality endpoint.
        QCOMPARE(c.airQuality->value, Integer(112));
        QCOMPARE(c.airQuality->category.value_or(""), std::string("Unhealthy (Sensitive)"));
        QCOMPARE(c.airQuality->type.value_or(""), std::string("PM2.5"));
        QCOMPARE(c.uvIndex->value, Integer(6));
        QCOMPARE(c.uvIndex->text.value_or(""), std::string("High"));
        // The short lists start at the current hour and today.
        QCOMPARE(dto.hourlyForecast->size(), std::size_t(12));
        // The current hour is 17:35 truncated to 17:00; the list holds twelve hours from there.
        QCOMPARE(dto.hourlyForecast->front().datetime.value_or(""), std::string("2026-06-20T17:00:00+05:30"));
        QCOMPARE(dto.dailyForecast->size(), std::size_t(2));
        // A day's entry is dated 07:00 local on its date, not midnight.
        QCOMPARE(dto.dailyForecast->front().datetime.value_or(""), std::string("2026-06-20T07:00:00+05:30"));
    }

    // Unit types are compared as integers; the expected numbers differ between the metric and
    // imperial rows.
    void hourlyUnits_data() {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<double>("temperature");
        QTest::addColumn<qint64>("temperatureUnit");
        QTest::addColumn<double>("wind");
        QTest::addColumn<qint64>("windUnit");
        QTest::addColumn<double>("visibility");
        QTest::addColumn<qint64>("visibilityUnit");
        // The 17:00 hour: 30.8 °C, 16.5 km/h, 22 440 m.
        QTest::newRow("metric") << true << 30.8 << qint64(17) << 16.5 << qint64(7) << 22.4 << qint64(6);
        // The same 17:00 hour converted: 30.8 °C is 87.44 °F, written 87.0; 16.5 km/h is 10.25
        // mi/h, 10.3; 22.4 km is 13.92 mi, 13.9.
        QTest::newRow("imperial") << false << 87.0 << qint64(18) << 10.3 << qint64(9) << 13.9 << qint64(2);
    }
    // Runs once per row; QTEST reads each expected value from the row's column of that name.
    void hourlyUnits() {
        QFETCH(bool, metric);
        serveKolkata();
        const auto doc = decoded<HourlyItemForecast>(hourly(kKolkata, 120, metric));
        // The answer holds two days of hours: from the current one to the end, not 120.
        QCOMPARE(doc.forecast.hourly.size(), std::size_t(31));
        // Seven hours of the 20th (17:00 to 23:00) plus 24 of the 21st make the 31 entries.
        const Hourly& h = doc.forecast.hourly.front();
        QCOMPARE(h.date, std::string("2026-06-20T17:00:00+05:30"));
        QCOMPARE(h.icon, Integer(14));
        QTEST(h.temperature->value, "temperature");
        QTEST(qint64(h.temperature->unitType), "temperatureUnit");
        QTEST(h.wind->speed->value, "wind");
        QTEST(qint64(h.wind->speed->unitType), "windUnit");
        QTEST(h.visibility->value, "visibility");
        QTEST(qint64(h.visibility->unitType), "visibilityUnit");
        QCOMPARE(h.uvIndexText.value_or(""), std::string("Low"));
        QCOMPARE(h.precipitationProbability, Integer(85));
        // The provider has no thunderstorm, rain or snow chances: absent, not zero.
        QVERIFY(!h.thunderstormProbability && !h.rainProbability && !h.snowProbability);
        // Index 2 is 19:00, after sunset, so the rain code maps to its night condition.
        QCOMPARE(doc.forecast.hourly[2].date, std::string("2026-06-20T19:00:00+05:30"));
        QCOMPARE(doc.forecast.hourly[2].icon, Integer(40)); // rain by night
        // The list ends with the answer's last hour.
        QCOMPARE(doc.forecast.hourly.back().date, std::string("2026-06-21T23:00:00+05:30"));
    }

    void dailyDocument_data() {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<double>("high");
        QTest::addColumn<QString>("unit");
        QTest::newRow("metric") << true << 31.5 << "C";
        QTest::newRow("imperial") << false << 89.0 << "F";
    }
    // One request per row: only the metric parameter changes, and with it the value and unit of
    // the high.
    void dailyDocument() {
        QFETCH(bool, metric);
        QFETCH(double, high);
        QFETCH(QString, unit);
        serveKolkata();
        // 15 days are asked, but the gateway returns only the days the answer holds.
        const auto doc = decoded<DailyItemForecast>(daily(kKolkata, 15, metric));
        // The daily document names the provider it came from.
        QCOMPARE(doc.source, std::string(kOpenMeteoAttribution));
        QCOMPARE(doc.forecast.daily.size(), std::size_t(2)); // what the answer holds
        const DailyItem& today = doc.forecast.daily[0];
        QCOMPARE(today.date, std::string("2026-06-20T07:00:00+05:30"));
        // 31.5 °C converts to 88.7 °F, written 89.0 in whole degrees.
        QCOMPARE(today.temperature->maximum->value, Real(high));
        QCOMPARE(today.temperature->maximum->unit.value_or(""), unit.toStdString());
        QCOMPARE(today.sun->rise.value_or(""), std::string("2026-06-20T04:51:00+05:30"));
        QCOMPARE(today.sun->sunSet.value_or(""), std::string("2026-06-20T18:21:00+05:30"));
        QCOMPARE(today.sun->hours, Real(8.0));
        QVERIFY(today.moon);
        // Any moon time present falls on the same local date as the day.
        for (const auto& t : {today.moon->rise, today.moon->moonSet})
            QVERIFY(!t || t->substr(0, 10) == "2026-06-20");
        // Day 07:00-19:00 had slight showers, the night after it rain.
        QCOMPARE(today.day->icon, Integer(14));
        // Precipitation type and intensity are derived by the gateway for each half of the day.
        QCOMPARE(today.day->precipitationType.value_or(""), std::string("Rain"));
        QCOMPARE(today.day->precipitationIntensity.value_or(""), std::string("Moderate"));
        QCOMPARE(today.day->hoursOfPrecipitation, Real(2));
        // The night half uses the night half of the table.
        QCOMPARE(today.night->icon, Integer(40));
        QCOMPARE(today.night->precipitationIntensity.value_or(""), std::string("Heavy"));
        QVERIFY(!today.day->thunderstormProbability && !today.day->snowProbability);
        QCOMPARE(doc.forecast.daily[1].day->icon, Integer(16)); // thunderstorm with hail
        // Air quality, UV and the one pollen the answer has; no mould count.
        std::map<AirPollenName, std::string> air;
        // Keyed by name so the order of entries does not matter.
        for (const auto& a : *today.airAndPollen)
            air[*a.name] = a.category.value_or("");
        // Only air quality and UV for today: the answer has no pollen that day, so no pollen entry
        // appears.
        QCOMPARE(air.size(), std::size_t(2));
        QCOMPARE(air[AirPollenName::airQuality], std::string("Unhealthy (Sensitive)"));
        QCOMPARE(air[AirPollenName::uvIndex], std::string("Very High"));
        std::map<AirPollenName, std::string> tomorrow;
        // Tomorrow's entries carry the grass pollen the answer holds for that day.
        for (const auto& a : *doc.forecast.daily[1].airAndPollen)
            tomorrow[*a.name] = a.category.value_or("");
        QCOMPARE(tomorrow[AirPollenName::grass], std::string("High"));
    }

    // Apia is thirteen hours ahead of UTC: at 12:05 UTC its day is already the 21st. Its answer leaves
    // variables out or null: those fields are absent, not zero.
    void acrossTheDateLineWithMissingValues() {
        // Apia's fixture leaves variables out or null.
        m_provider->script("GET", "/v1/forecast", ScriptedResponse(200, fixture("forecast_apia.json")));
        // A failing air-quality endpoint alone does not fail the request; only the fields it
        // supplies go missing.
        m_provider->script("GET", "/v1/air-quality", ScriptedResponse(500, "{\"error\":true}"));
        const auto dto = decoded<WeatherDataDTO>(info(kApia));
        const CurrentWeather& c = *dto.current;
        // Row 2 of the table by night: 01:05 local is before sunrise.
        QCOMPARE(c.weatherIcon, Integer(35)); // partly cloudy by night
        QVERIFY(!c.humidity);
        QVERIFY(!c.pressure);
        QVERIFY(!c.visibility);
        QVERIFY(!c.rain);
        QVERIFY(!c.airQuality && !c.uvIndex); // the air-quality endpoint failed; the forecast still shows
        // The sunrise is on the 21st, Apia's local date, and written at +13:00.
        QCOMPARE(c.sun->rise->datetime.value_or(""), std::string("2026-06-21T07:09:00+13:00"));

        // Two days in the answer, the first dated the 21st at 07:00 local.
        const auto days = decoded<DailyItemForecast>(daily(kApia));
        QCOMPARE(days.forecast.daily.size(), std::size_t(2));
        QCOMPARE(days.forecast.daily[0].date, std::string("2026-06-21T07:00:00+13:00"));
        // The second day has no temperatures in the answer, so the whole temperature object is
        // absent.
        QVERIFY(!days.forecast.daily[1].temperature);
        QVERIFY(!days.forecast.daily[0].airAndPollen);
        QVERIFY(!days.forecast.daily[0].realFeelTemperature);
        QVERIFY(!days.forecast.daily[0].sun->hours);

        // The first hour is 12:05 UTC seen at +13:00, truncated to 01:00 on the 21st.
        const auto hours = decoded<HourlyItemForecast>(hourly(kApia));
        QCOMPARE(hours.forecast.hourly[0].date, std::string("2026-06-21T01:00:00+13:00"));
        const Hourly& second = hours.forecast.hourly[1];
        QCOMPARE(second.date, std::string("2026-06-21T02:00:00+13:00"));
        QVERIFY(!second.temperature);
        QVERIFY(!second.icon); // a code the provider does not document
        // Variables are taken one by one: a missing temperature does not drop the feels-like one.
        QVERIFY(second.realFeelTemperature);
        QVERIFY(!second.precipitationProbability && !second.visibility && !second.relativeHumidity);
        QVERIFY(!second.uvIndex);

        // Searches by "latitude:longitude"; the place found is Apia, with its local time 12:05 UTC
        // moved to +13:00.
        const auto place = decoded<Location>(
            get("weather/location/coordinates/search", {{"latLong", "-13.83:-171.76"}, {"language", "en"}}));
        QCOMPARE(place.code.value_or(""), std::string(kApia));
        QCOMPARE(place.localTime.value_or(""), std::string("2026-06-21T01:05:00+13:00"));
        QCOMPARE(place.temperature->maximum->metric, (UnitData{28.9f, "C"}));
    }

    // Lisbon's clocks go forward on the last Sunday of March and back on the last Sunday of October; an
    // answer given the evening before is written at the offset of that evening throughout. Every hour
    // is read at that offset and written with the offset valid at it: consecutive hours, none lost or
    // doubled, each with its own values; the day's date is 07:00 on its clocks, its daytime 07:00 to
    // 19:00 by them, and sunrise and sunset are where the sun is.
    void acrossADaylightSavingChange_data() {
        // answeredAt is both the answer's current time and the instant the gateway's clock is
        // frozen at.
        QTest::addColumn<QString>("answeredAt"); // UTC
        QTest::addColumn<int>("offset");         // the answer's utc_offset_seconds
        QTest::addColumn<QStringList>("firstHours");
        QTest::addColumn<QString>("changeDay");
        QTest::addColumn<QString>("changeDayDate");
        QTest::addColumn<QString>("sunriseUtc");
        QTest::addColumn<QString>("sunrise");
        QTest::addColumn<QString>("sunsetUtc");
        QTest::addColumn<QString>("sunset");
        // Forward: the answer is written at +00:00 throughout. The instant after 00:00+00:00 is
        // 01:00Z, and at it Lisbon's clocks read 02:00+01:00, so local 01:00 never appears.
        // Sunrise 06:12Z becomes 07:12+01:00.
        QTest::newRow("forward in March")
            << "2026-03-28T22:00:00Z" << 0
            << QStringList{"2026-03-28T22:00:00+00:00", "2026-03-28T23:00:00+00:00",
                           "2026-03-29T00:00:00+00:00", "2026-03-29T02:00:00+01:00",
                           "2026-03-29T03:00:00+01:00"}
            << "2026-03-29"
            << "2026-03-29T07:00:00+01:00"
            << "2026-03-29T06:12:00Z"
            << "2026-03-29T07:12:00+01:00"
            << "2026-03-29T18:50:00Z"
            << "2026-03-29T19:50:00+01:00";
        // Back: the answer is written at +01:00. 00:00Z is 01:00+01:00, and 01:00Z is 01:00 again
        // at +00:00, so the local label repeats with different offsets and instants.
        QTest::newRow("back in October")
            << "2026-10-24T22:00:00Z" << 3600
            << QStringList{"2026-10-24T23:00:00+01:00", "2026-10-25T00:00:00+01:00",
                           "2026-10-25T01:00:00+01:00", "2026-10-25T01:00:00+00:00",
                           "2026-10-25T02:00:00+00:00"}
            << "2026-10-25"
            << "2026-10-25T07:00:00+00:00"
            << "2026-10-25T06:50:00Z"
            << "2026-10-25T06:50:00+00:00"
            << "2026-10-25T17:35:00Z"
            << "2026-10-25T17:35:00+00:00";
    }
    // Builds a Lisbon answer from the row, serves it, then reads the hourly, daily and info
    // documents and checks them against it.
    void acrossADaylightSavingChange() {
        QFETCH(QString, answeredAt);
        QFETCH(int, offset);
        QFETCH(QStringList, firstHours);
        QFETCH(QString, changeDay);
        QFETCH(QString, changeDayDate);
        QFETCH(QString, sunriseUtc);
        QFETCH(QString, sunrise);
        QFETCH(QString, sunsetUtc);
        QFETCH(QString, sunset);
        const QDateTime now = QDateTime::fromString(answeredAt, Qt::ISODate);
        const QDate change = QDate::fromString(changeDay, Qt::ISODate);
        // The answer starts the day before the change, so the change day is the second daily
        // entry.
        const QDate firstDay = change.addDays(-1);
        const QByteArray answer = lisbonAnswer(now, offset, firstDay,
                                               {{change,
                                                 {QDateTime::fromString(sunriseUtc, Qt::ISODate),
                                                  QDateTime::fromString(sunsetUtc, Qt::ISODate)}}});
        m_provider->script("GET", "/v1/forecast", ScriptedResponse(200, answer));
        // Air quality fails, so only the forecast answer shapes what is checked.
        m_provider->script("GET", "/v1/air-quality", ScriptedResponse(500, "{}"));
        // Freezing at answeredAt makes the gateway's current hour 22:00Z, the first hour of each
        // row's labels.
        m_gateway->server().clock().freeze(now.toMSecsSinceEpoch());
        const char* lisbon = "2267057";
        // The same instant lisbonAnswer uses as hour 0, so any label maps back to its index.
        const QDateTime answerStart = QDateTime(firstDay, QTime(0, 0), Qt::UTC).addSecs(-offset);

        const auto hours = decoded<HourlyItemForecast>(hourly(lisbon)).forecast.hourly;
        // Enough hours to cover the change, which falls within the first few.
        QVERIFY(hours.size() >= 20);
        QStringList labels;
        for (std::size_t i = 0; i < 5; ++i)
            labels << QString::fromStdString(hours[i].date);
        QCOMPARE(labels, firstHours);
        // Every label must parse, and each must be exactly one hour after the one before, so no
        // hour is lost or doubled across the change.
        for (std::size_t i = 0; i < hours.size(); ++i) {
            const QDateTime at = QDateTime::fromString(QString::fromStdString(hours[i].date), Qt::ISODate);
            QVERIFY2(at.isValid(), hours[i].date.c_str());
            if (i > 0)
                QCOMPARE(at.toSecsSinceEpoch(),
                         QDateTime::fromString(QString::fromStdString(hours[i - 1].date), Qt::ISODate)
                                 .toSecsSinceEpoch() +
                             3600);
            // The values of the hour the label names.
            QCOMPARE(hours[i].temperature->value, double(answerStart.secsTo(at) / 3600));
        }

        // The three days of the answer, each in its own entry.
        const auto days = decoded<DailyItemForecast>(daily(lisbon)).forecast.daily;
        QCOMPARE(days.size(), std::size_t(3));
        const DailyItem& changing = days[1];
        // The change day's date is 07:00 at the offset valid that morning, not the answer's
        // offset.
        QCOMPARE(QString::fromStdString(changing.date), changeDayDate);
        QCOMPARE(QString::fromStdString(changing.sun->rise.value_or("")), sunrise);
        QCOMPARE(QString::fromStdString(changing.sun->sunSet.value_or("")), sunset);
        // It rained through the daytime and not at night, by Lisbon's clocks.
        QCOMPARE(changing.day->hoursOfPrecipitation, Real(12));
        // The change day's night has no rain, and neither has the first day's night.
        QCOMPARE(changing.night->hoursOfPrecipitation, Real(0));
        QCOMPARE(days[0].night->hoursOfPrecipitation, Real(0));
        // Every day is dated 07:00, whichever offset its date carries.
        for (const auto& day : days)
            QCOMPARE(QString::fromStdString(day.date).mid(10, 6), QStringLiteral("T07:00"));

        // info's short lists must agree with the separate daily and hourly documents, including
        // the hour across the change.
        const auto dto = decoded<WeatherDataDTO>(info(lisbon));
        QCOMPARE(QString::fromStdString(dto.dailyForecast->at(1).datetime.value_or("")), changeDayDate);
        QCOMPARE(QString::fromStdString(dto.hourlyForecast->at(3).datetime.value_or("")), firstHours[3]);
    }

    // The document expires when the provider next updates, but never before the gateway would ask it
    // again, nor later than the gateway's own time to live.
    void expiry_data() {
        // ttl is the gateway's time to live; advanceSeconds moves the clock before the first
        // request.
        QTest::addColumn<qint64>("ttl");
        QTest::addColumn<qint64>("advanceSeconds");
        QTest::addColumn<QString>("expires");
        // At 12:05 with a long time to live, the document expires at the provider's next update,
        // 12:15.
        QTest::newRow("next update") << qint64(3600) << qint64(0) << "2026-06-20T12:15:00.000+0000";
        // A 300-second time to live caps it at 12:05 plus five minutes.
        QTest::newRow("time to live") << qint64(300) << qint64(0) << "2026-06-20T12:10:00.000+0000";
        // Fetched at 12:09: the provider's 12:15 update comes before the gateway asks again at 12:19.
        QTest::newRow("asked again after the update")
            << qint64(3600) << qint64(240) << "2026-06-20T12:19:00.000+0000";
    }
    // Each row restarts the gateway with its own time to live.
    void expiry() {
        QFETCH(qint64, ttl);
        QFETCH(qint64, advanceSeconds);
        QFETCH(QString, expires);
        startGateway(ttl);
        serveKolkata();
        // Moving the clock before any request makes the fetch happen at 12:05 plus the advance.
        m_gateway->server().clock().advance(advanceSeconds * 1000);
        // info triggers the fetch; the daily document then reports the expiry of that cached
        // answer.
        QCOMPARE(info(kKolkata).status, 200);
        const auto doc = decoded<DailyItemForecast>(daily(kKolkata));
        QCOMPARE(QString::fromStdString(doc.expires), expires);
    }

    // ---- what is sent, and how often ------------------------------------------------------------

    void oneRequestPerPlaceAndKindInTenMinutes() {
        // Info, daily, imperial hourly and a coordinate search near Kolkata are all served from
        // one forecast and one air-quality request.
        serveKolkata();
        QCOMPARE(info(kKolkata).status, 200);
        QCOMPARE(daily(kKolkata).status, 200);
        QCOMPARE(hourly(kKolkata, 24, false).status, 200);
        QCOMPARE(get("weather/location/coordinates/search", {{"latLong", "22.57:88.36"}}).status, 200);
        QCOMPARE(requests("/v1/forecast"), std::size_t(1));
        QCOMPARE(requests("/v1/air-quality"), std::size_t(1));

        // At 599 seconds the entry is still fresh, and no new request is made.
        m_gateway->server().clock().advance(599 * 1000);
        QCOMPARE(info(kKolkata).status, 200);
        QCOMPARE(requests("/v1/forecast"), std::size_t(1));

        // Two more seconds take it past 600, so both endpoints are asked again.
        m_gateway->server().clock().advance(2 * 1000);
        QCOMPARE(info(kKolkata).status, 200);
        QCOMPARE(requests("/v1/forecast"), std::size_t(2));
        QCOMPARE(requests("/v1/air-quality"), std::size_t(2));

        // Another place has its own entry.
        QCOMPARE(info("2988507").status, 200);
        // A different code misses the cache, a third forecast request.
        QCOMPARE(requests("/v1/forecast"), std::size_t(3));
    }

    // Six concurrent info calls must all succeed on one provider request, so concurrent misses for
    // the same place wait on a single fetch.
    void manyAtOnceShareOneRequest() {
        serveKolkata();
        std::vector<std::thread> threads;
        // Results are counted in an atomic instead of asserted on the threads; QTest checks are
        // made on the test's own thread after the joins.
        std::atomic<int> good{0};
        for (int i = 0; i < 6; ++i)
            threads.emplace_back([&] { good += info(kKolkata).status == 200; });
        for (auto& t : threads)
            t.join();
        QCOMPARE(good.load(), 6);
        QCOMPARE(requests("/v1/forecast"), std::size_t(1));
    }

    // Only what the request needs leaves the machine: the coordinates and the variables, with a polite
    // User-Agent; no user or device identifier. Nor do the coordinates reach the gateway's log.
    void whatIsSent() {
        // Checks the provider's recorded request parameters and headers, then makes a request fail
        // and inspects the gateway's log.
        serveKolkata();
        QCOMPARE(info(kKolkata).status, 200);
        const auto forecast = m_provider->requests("GET", "/v1/forecast");
        QCOMPARE(forecast.size(), std::size_t(1));
        const auto& r = forecast.front();
        QStringList names;
        // Sorted names, compared whole: the query holds exactly these seven parameters and nothing
        // more.
        for (const auto& [name, value] : r.sortedQuery())
            names << name;
        QCOMPARE(names, (QStringList{"current", "daily", "forecast_days", "hourly", "latitude", "longitude",
                                     "timezone"}));
        // Coordinates are sent with four decimals.
        QCOMPARE(r.queryValue("latitude"), QString("22.5626"));
        QCOMPARE(r.queryValue("longitude"), QString("88.3630"));
        QCOMPARE(r.queryValue("timezone"), QString("auto"));
        QCOMPARE(r.queryValue("forecast_days"), QString("16"));
        // The current block must name at least these variables among the comma-separated list.
        for (const char* variable : {"weather_code", "is_day", "temperature_2m", "apparent_temperature"})
            QVERIFY(r.queryValue("current").split(',').contains(variable));
        QCOMPARE(r.header("user-agent"), QByteArray(kOpenMeteoUserAgent.data()));
        // No header may have a name starting with "kivo" or carry the user or device identifier
        // that get() sent to the gateway.
        for (const auto& [name, value] : r.headers) {
            QVERIFY2(!name.startsWith("kivo") && !value.contains("user-a") && !value.contains("device-1"),
                     name.constData());
        }
        const auto air = m_provider->requests("GET", "/v1/air-quality");
        QCOMPARE(air.size(), std::size_t(1));
        // The air-quality request asks for grass pollen among its hourly variables.
        QVERIFY(air.front().queryValue("hourly").split(',').contains("grass_pollen"));

        // The forecast now fails, so the next uncached place gets 502 and the gateway logs the
        // failure.
        m_provider->script("GET", "/v1/forecast", ScriptedResponse(500, "{}"));
        QCOMPARE(info("2988507").status, 502); // Paris: a failure is logged
        // Locking stops a late log line from changing m_log while it is read.
        std::lock_guard lock(m_logMutex);
        QVERIFY(!m_log.empty());
        // No line may carry either coordinate fragment or the word "latitude".
        for (const auto& line : m_log)
            QVERIFY2(line.find("22.56") == std::string::npos && line.find("48.85") == std::string::npos &&
                         line.find("latitude") == std::string::npos,
                     line.c_str());
    }

    // ---- places ---------------------------------------------------------------------------------

    void searchFindsPlacesTheBundledListLacks() {
        // Search with a keyword is passed on to the geocoding endpoint.
        m_provider->script("GET", "/v1/search", ScriptedResponse(200, fixture("search_berlin.json")));
        const auto list = decoded<LocationList>(
            get("weather/location/search", {{"keyword", "Berlin"}, {"language", "de-DE"}}));
        QCOMPARE(list.locationList->size(), std::size_t(2));
        const Location& first = list.locationList->front();
        // Search results are given in the gateway's own location format, provider included.
        QCOMPARE(first.code.value_or(""), std::string("2950159"));
        QCOMPARE(first.provider.value_or(""), std::string("accuweather"));
        QCOMPARE(first.locationCountry->id.value_or(""), std::string("DE"));
        // Local time is 12:05 UTC at Berlin's +02:00.
        QCOMPARE(first.localTime.value_or(""), std::string("2026-06-20T14:05:00+02:00"));
        // Search results carry no weather, so neither temperature nor icon is set.
        QVERIFY(!first.temperature && !first.weatherIcon);
        const auto sent = m_provider->requests("GET", "/v1/search");
        QCOMPARE(sent.size(), std::size_t(1));
        QCOMPARE(sent.front().queryValue("name"), QString("Berlin"));
        // de-DE is reduced to the language alone, and up to 20 hits are asked for.
        QCOMPARE(sent.front().queryValue("language"), QString("de"));
        QCOMPARE(sent.front().queryValue("count"), QString("20"));

        // The small Berlin in New Hampshire is not bundled; its weather is asked at its own position.
        const std::string small = *list.locationList->back().code;
        // A code from the search result is asked for weather at the coordinates the search
        // returned for it.
        serveKolkata();
        QCOMPARE(info(small.c_str()).status, 200);
        QCOMPARE(m_provider->requests("GET", "/v1/forecast").front().queryValue("latitude"),
                 QString("44.4687"));

        // The same keyword again comes from the cache.
        QCOMPARE(get("weather/location/search", {{"keyword", "Berlin"}, {"language", "de"}}).status, 200);
        // The repeat search is served from the cache even though its language is given as de
        // rather than de-DE.
        QCOMPARE(requests("/v1/search"), std::size_t(1));
    }

    // A search with no hits gives a present but empty list, not an absent one.
    void searchWithoutHits() {
        m_provider->script("GET", "/v1/search", ScriptedResponse(200, fixture("search_none.json")));
        const auto list = decoded<LocationList>(get("weather/location/search", {{"keyword", "Xqzt"}}));
        QVERIFY(list.locationList && list.locationList->empty());
    }

    // Saved places are the gateway's own: they are listed whether or not the provider can tell their
    // weather now.
    void savedPlacesListedWhenTheProviderFails() {
        // Saves Kolkata through the gateway with a POST, then lists the saved places after the
        // provider starts failing.
        serveKolkata();
        httplib::SSLClient c("127.0.0.1", m_gateway->server().port());
        c.set_ca_cert_path(m_gateway->server().caFile().string().c_str());
        const httplib::Headers h{{"X-Schema-Version", "2"}, {"Kivo-User-Id", "user-a"}};
        const auto saved = c.Post((kPrefix + "weather/location?provider=accuweather").c_str(), h,
                                  "{\"locationName\":\"Kolkata\",\"code\":\"1275004\",\"provider\":"
                                  "\"accuweather\",\"locationType\":\"City\"}",
                                  "application/json");
        QVERIFY(saved);
        // Saving answers with the place and its weather, drawn from the Kolkata fixture.
        QCOMPARE(saved->status, 200);
        const auto withWeather = decoded<Location>(Reply{saved->status, saved->body});
        QCOMPARE(withWeather.weatherIcon, Integer(14));

        // The provider now fails, and 11 minutes take the clock past the cache's ten, so the
        // listing must ask again.
        m_provider->script("GET", "/v1/forecast", ScriptedResponse(500, "{}"));
        m_gateway->server().clock().advance(11 * 60 * 1000);
        const auto list = decoded<LocationList>(get("weather/location", {{"provider", "accuweather"}}));
        QCOMPARE(list.locationList->size(), std::size_t(1));
        QCOMPARE(list.locationList->front().code.value_or(""), std::string(kKolkata));
        // The second forecast request was made and failed, yet the saved place is still listed.
        QCOMPARE(requests("/v1/forecast"), std::size_t(2));
    }

    // A code the gateway cannot resolve gets 404 without any request to the provider.
    void unknownCode() {
        QCOMPARE(info("999999999").status, 404);
        QCOMPARE(requests("/v1/forecast"), std::size_t(0));
    }

    // ---- a provider that fails --------------------------------------------------------------------

    void providerFails_data() {
        // status, body and contentType describe the provider's answer; hold delays it;
        // gatewayStatus is what every endpoint must then return.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<bool>("hold");
        QTest::addColumn<int>("gatewayStatus");
        QTest::newRow("server error") << 500 << QByteArray("{\"error\":true,\"reason\":\"x\"}")
                                      << QByteArray("application/json") << false << 502;
        // Rate limiting maps to 503; the other failures map to 502.
        QTest::newRow("too many requests")
            << 429 << QByteArray("{\"error\":true,\"reason\":\"Minutely API request limit exceeded\"}")
            << QByteArray("application/json") << false << 503;
        QTest::newRow("html") << 200 << QByteArray("<!DOCTYPE html><html><body>Bad gateway</body></html>")
                              << QByteArray("text/html") << false << 502;
        QTest::newRow("not a forecast")
            << 200 << QByteArray("{\"hourly\":[]}") << QByteArray("application/json") << false << 502;
        // A valid forecast, but held past the gateway's 400 ms timeout.
        QTest::newRow("time-out") << 200 << fixture("forecast_kolkata.json") << QByteArray("application/json")
                                  << true << 502;
    }
    void providerFails() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(bool, hold);
        QFETCH(int, gatewayStatus);
        // held() keeps the response back until releaseHeld.
        ScriptedResponse bad(status, body, contentType);
        m_provider->script("GET", "/v1/forecast", hold ? bad.held() : bad);
        // Info, daily and hourly must all fail the same way, each with an error code beginning
        // "provider_" and a message.
        for (const Reply& r : {info(kKolkata), daily(kKolkata), hourly(kKolkata)}) {
            QCOMPARE(r.status, gatewayStatus);
            const QJsonObject error = jsonObject(r.body);
            QVERIFY2(error.value("error").toString().startsWith("provider_"), r.body.c_str());
            QVERIFY(!error.value("message").toString().isEmpty());
        }
        // Lets any held response go so the server is not left waiting.
        m_provider->releaseHeld();
        // A failure is not kept: once the provider answers again, so does the gateway.
        serveKolkata();
        // The new script answers, and the failure was not cached, so info succeeds.
        QCOMPARE(info(kKolkata).status, 200);
    }

    // Verification is on: without the stand-in's authority, its certificate is not trusted.
    void untrustedProvider() {
        // Restarts without the server's CA file, so the TLS handshake fails.
        startGateway(600, false);
        serveKolkata();
        QCOMPARE(info(kKolkata).status, 502);
        // No request was recorded, because the handshake fails before any HTTP request is sent.
        QCOMPARE(requests("/v1/forecast"), std::size_t(0));
    }

    // Options start must reject: a plain-http URL, a URL with a path, a port out of range, no
    // host, and a CA file that cannot be read.
    void badOptions_data() {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("caFile");
        QTest::newRow("plain http") << "http://127.0.0.1:1"
                                    << "";
        QTest::newRow("with a path") << "https://127.0.0.1:1/v1"
                                     << "";
        QTest::newRow("bad port") << "https://127.0.0.1:99999"
                                  << "";
        QTest::newRow("no host") << "https://:443"
                                 << "";
        QTest::newRow("unreadable authority") << "https://127.0.0.1:1"
                                              << "/nonexistent/ca.pem";
    }
    // Builds a gateway directly from the row, not through startGateway; start must fail and report
    // why.
    void badOptions() {
        QFETCH(QString, baseUrl);
        QFETCH(QString, caFile);
        GatewayOptions o;
        o.provider = ProviderKind::openMeteo;
        o.providerBaseUrl = baseUrl.toStdString();
        o.providerCaFile = caFile.toStdString();
        kivo::test::LocalGateway gateway(std::move(o));
        QVERIFY(!gateway.start());
        QVERIFY(!gateway.error().empty());
    }
};

// Runs the tests without a GUI application; the moc include is needed because the QObject class is
// defined in this file.
QTEST_GUILESS_MAIN(OpenMeteoProviderTest)
#include "open_meteo_provider_test.moc"
