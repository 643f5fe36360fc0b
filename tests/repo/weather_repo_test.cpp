// WeatherRepo against the real weather endpoints and a scripted HTTPS server on loopback, with its cache
// in the real SQLite suite store and an injected clock.

#include "repo/weather_repo.h"
#include "repo_test_support.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace kivo;
using namespace kivo::test;

// Tests WeatherRepo, which loads a location code's weather as three requests, info then daily then
// hourly, through the real gateway endpoints to a scripted HTTPS server on loopback. The assembled
// snapshot is cached as JSON text under the code in the SQLite suite store, and its expiry is
// judged against the bench's hand-set clock. A per-code pending-request claim keeps one fetch per
// code at a time: loadWeather claims the code, answers from the cache or fetches, and then
// releases the claim, while fetchWeatherData expects the caller to have claimed the code already.
// Each test builds a new bench, cache and repository in init and drops them in the reverse order.
// These metatype declarations let QFETCH carry scripted responses and stored values.
Q_DECLARE_METATYPE(kivo::test::ScriptedResponse)
Q_DECLARE_METATYPE(DefaultsValue)

namespace {

// The three paths are given relative to the gateway prefix, in the form requestedPaths reports
// them.
const QString kInfo = QStringLiteral("weather/location/info");
const QString kDaily = QStringLiteral("weather/forecast/daily");
const QString kHourly = QStringLiteral("weather/forecast/hourly");
// The default expiry for scripted documents, one day after the bench clock's starting time, so a
// freshly fetched snapshot is not expired.
const QString kFuture = QStringLiteral("2030-01-01T00:00:00.000+0000");

// The three payloads the server sends for one code.
struct Documents {
    WeatherDataDTO info;
    DailyItemForecast daily;
    HourlyItemForecast hourly;
};

// Builds the three payloads from the snapshot fixture; info is given a location name of its own,
// so the tests can see that the assembled snapshot uses the requested code as its name instead.
Documents documents(const QString& expires = kFuture) {
    const WeatherData snapshot = snapshotFixture();
    Documents docs;
    docs.info.expires = expires.toStdString();
    docs.info.locationName = "Gateway's own name";
    docs.info.locationType = snapshot.locationType;
    docs.info.current = snapshot.current;
    docs.daily = *snapshot.dailyForecast;
    docs.hourly = *snapshot.hourlyForecast;
    return docs;
}

// Logs when each request starts and when its answer is back, to show the order of the three.
class RecordingSource final : public WeatherDataSourcable {
public:
    RecordingSource(std::shared_ptr<WeatherDataSourcable> inner)
        : m_inner(std::move(inner)) {}
    // Written only on the thread that runs the coroutines and read after the fetch completes.
    QStringList log;

    QCoro::Task<ServiceResult<WeatherDataDTO>> weatherInformation(QString code, WeatherDataType type,
                                                                  std::optional<QString> language,
                                                                  RequestPriority priority) override {
        log << QStringLiteral("info>");
        // The inner source does the real network request; this wrapper changes no argument or
        // result.
        auto result = co_await m_inner->weatherInformation(code, type, language, priority);
        log << QStringLiteral("info<");
        co_return result;
    }
    QCoro::Task<DocumentResult<DailyItemForecast>> dailyForecast(QString code, int days,
                                                                 std::optional<QString> language,
                                                                 RequestPriority priority) override {
        log << QStringLiteral("daily>");
        auto result = co_await m_inner->dailyForecast(code, days, language, priority);
        log << QStringLiteral("daily<");
        co_return result;
    }
    QCoro::Task<DocumentResult<HourlyItemForecast>> hourlyForecast(QString code, int hours,
                                                                   std::optional<QString> language,
                                                                   RequestPriority priority) override {
        log << QStringLiteral("hourly>");
        auto result = co_await m_inner->hourlyForecast(code, hours, language, priority);
        log << QStringLiteral("hourly<");
        co_return result;
    }

private:
    std::shared_ptr<WeatherDataSourcable> m_inner;
};

// Loads with specificLocation and English; force defaults to false, so a fresh cache entry is
// used.
QCoro::Task<WeatherLoadResult> load(WeatherRepo& repo, const QString& code, bool force = false) {
    return repo.loadWeather(code, WeatherDataType::specificLocation, QStringLiteral("en"), force);
}

} // namespace

// Each test gets a new bench with an empty data directory, a cache opened there and a repository
// over the bench's API and clock.
class WeatherRepoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GatewayBench> m_bench;
    // The same cache the repository writes, kept here so tests can seed and inspect raw entries.
    std::shared_ptr<UserDefaultsProtocol> m_cache;
    std::unique_ptr<WeatherRepo> m_repo;

    // Scripts a 200 JSON answer for each of the three paths; loadWeather and the abandoned-load
    // test script the info path again afterwards and expect the later script to be the one served.
    void scriptAll(const Documents& docs) {
        m_bench->server.script("GET", gatewayPath(kInfo),
                               ScriptedResponse(200, bytes(encodeJson(docs.info))));
        m_bench->server.script("GET", gatewayPath(kDaily),
                               ScriptedResponse(200, bytes(encodeJson(docs.daily))));
        m_bench->server.script("GET", gatewayPath(kHourly),
                               ScriptedResponse(200, bytes(encodeJson(docs.hourly))));
    }
    // The raw stored value under a code, or nothing when the key is absent.
    std::optional<DefaultsValue> cacheEntry(const QString& code) const { return m_cache->object(code); }

private slots:
    // The server's error text is shown if it failed to start.
    void init() {
        m_bench = std::make_unique<GatewayBench>();
        QVERIFY2(m_bench->server.isRunning(), qPrintable(m_bench->server.errorString()));
        // Opened while the bench's data directory scope is active.
        m_cache = WeatherRepo::openCache();
        QVERIFY(m_cache);
        m_repo = std::make_unique<WeatherRepo>(m_bench->api, m_bench->clock(), m_cache);
    }
    // Repository first, then cache, then the bench: the reverse of init.
    void cleanup() {
        m_repo.reset();
        m_cache.reset();
        m_bench.reset();
    }

    void fetchAsksInfoThenDailyThenHourlyOneAtATime() {
        const Documents docs = documents();
        scriptAll(docs);
        auto recorder = std::make_shared<RecordingSource>(m_bench->api);
        // A repository over the recorder rather than the API, sharing the test's cache.
        WeatherRepo repo(recorder, m_bench->clock(), m_cache);
        // fetchWeatherData does not claim the code itself; the caller registers first, and the
        // claim is gone once the fetch completes.
        QVERIFY(repo.registerPendingRequest(QStringLiteral("623")));

        // 15 days and 120 hours are passed through unchanged as the daily and hourly query values.
        const WeatherFetchResult result = awaitTask(repo.fetchWeatherData(
            QStringLiteral("623"), WeatherDataType::specificLocation, QStringLiteral("de"), 15, 120));

        // Each request's answer is back before the next one starts.
        QCOMPARE(recorder->log, QStringList({"info>", "info<", "daily>", "daily<", "hourly>", "hourly<"}));
        QCOMPARE(m_bench->requestedPaths(), QStringList({kInfo, kDaily, kHourly}));
        const auto requests = m_bench->server.requests();
        QCOMPARE(requests[1].queryValue(QStringLiteral("days")), QStringLiteral("15"));
        QCOMPARE(requests[2].queryValue(QStringLiteral("hours")), QStringLiteral("120"));
        QVERIFY(!result.failed);
        QVERIFY(result.weatherData);
        QCOMPARE(*result.weatherData, assembleWeatherData(docs.info, "623", docs.daily, docs.hourly));
        // The name comes from the code, not from info's own locationName.
        QCOMPARE(result.weatherData->locationName, std::optional<std::string>("623"));
        // Cached as the JSON text of the snapshot under the code exactly as sent.
        QCOMPARE(cacheEntry(QStringLiteral("623")),
                 std::optional(DefaultsValue(QString::fromStdString(encodeJson(*result.weatherData)))));
        // Reading the cache back gives the same snapshot that was returned.
        QCOMPARE(repo.cachedWeatherData(QStringLiteral("623")), result.weatherData);
        QVERIFY(repo.pendingRequests().empty());
    }

    // An info failure fails the whole fetch: nothing more is requested and the previous cache
    // entry stays. A forecast failure only leaves that forecast out; the fetch still succeeds and
    // its snapshot replaces the cache entry.
    void failuresAndWhatIsCached_data() {
        QTest::addColumn<ScriptedResponse>("info");
        QTest::addColumn<ScriptedResponse>("daily");
        QTest::addColumn<ScriptedResponse>("hourly");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<bool>("hasDaily");
        QTest::addColumn<bool>("hasHourly");
        QTest::addColumn<QStringList>("paths");

        const Documents docs = documents();
        const ScriptedResponse info(200, bytes(encodeJson(docs.info)));
        const ScriptedResponse daily(200, bytes(encodeJson(docs.daily)));
        const ScriptedResponse hourly(200, bytes(encodeJson(docs.hourly)));
        // A server error answered as HTML rather than JSON.
        const ScriptedResponse errorPage(500, "<html>upstream error</html>", "text/html");
        const QStringList all{kInfo, kDaily, kHourly};
        const QStringList infoOnly{kInfo};

        QTest::newRow("all answer") << info << daily << hourly << false << true << true << all;
        QTest::newRow("info not found")
            << ScriptedResponse(404) << daily << hourly << true << false << false << infoOnly;
        QTest::newRow("info unauthorised")
            << ScriptedResponse(401) << daily << hourly << true << false << false << infoOnly;
        QTest::newRow("info error page")
            << errorPage << daily << hourly << true << false << false << infoOnly;
        QTest::newRow("info empty body")
            << ScriptedResponse(200, "") << daily << hourly << true << false << false << infoOnly;
        QTest::newRow("info connection dropped")
            << info.dropped() << daily << hourly << true << false << false << infoOnly;
        // A failed daily forecast does not stop the hourly request.
        QTest::newRow("daily error page") << info << errorPage << hourly << false << false << true << all;
        QTest::newRow("daily not found")
            << info << ScriptedResponse(404) << hourly << false << false << true << all;
        QTest::newRow("hourly undecodable")
            << info << daily << ScriptedResponse(200, R"({"forecast": 5})") << false << true << false << all;
        // With both forecasts lost the fetch still succeeds and caches a snapshot holding only the
        // current conditions.
        QTest::newRow("both forecasts fail")
            << info << ScriptedResponse(401) << hourly.dropped() << false << false << false << all;
    }
    void failuresAndWhatIsCached() {
        QFETCH(ScriptedResponse, info);
        QFETCH(ScriptedResponse, daily);
        QFETCH(ScriptedResponse, hourly);
        QFETCH(bool, failed);
        QFETCH(bool, hasDaily);
        QFETCH(bool, hasHourly);
        QFETCH(QStringList, paths);

        m_bench->server.script("GET", gatewayPath(kInfo), info);
        m_bench->server.script("GET", gatewayPath(kDaily), daily);
        m_bench->server.script("GET", gatewayPath(kHourly), hourly);
        // A previous entry is seeded so that a failure can be seen to keep it and a success to
        // overwrite it.
        const DefaultsValue previous(QString::fromStdString(encodeJson(snapshotFixture())));
        m_cache->set(previous, QStringLiteral("623"));
        QVERIFY(m_repo->registerPendingRequest(QStringLiteral("623")));

        const WeatherFetchResult result = awaitTask(m_repo->fetchWeatherData(
            QStringLiteral("623"), WeatherDataType::specificLocation, std::nullopt, 15, 120));

        // The exact paths asked show whether the fetch stopped after info.
        QCOMPARE(m_bench->requestedPaths(), paths);
        QCOMPARE(result.failed, failed);
        QVERIFY(m_repo->pendingRequests().empty());
        // On failure no snapshot is returned and the seeded entry is unchanged.
        if (failed) {
            QVERIFY(!result.weatherData);
            QCOMPARE(cacheEntry(QStringLiteral("623")), std::optional(previous));
            return;
        }
        QVERIFY(result.weatherData);
        QCOMPARE(result.weatherData->dailyForecast.has_value(), hasDaily);
        QCOMPARE(result.weatherData->hourlyForecast.has_value(), hasHourly);
        // Current conditions come from info and are present whenever the fetch succeeds.
        QVERIFY(result.weatherData->current);
        QCOMPARE(cacheEntry(QStringLiteral("623")),
                 std::optional(DefaultsValue(QString::fromStdString(encodeJson(*result.weatherData)))));
    }

    // Stored values that must read as no snapshot: non-text values, snapshot JSON stored as data
    // instead of text, empty text, truncated JSON, a top-level field of the wrong type and a
    // nested value of the wrong type.
    void cacheEntriesThatAreNotSnapshotsReadAsAbsent_data() {
        QTest::addColumn<DefaultsValue>("stored");
        const std::string json = encodeJson(snapshotFixture());
        QTest::newRow("double") << DefaultsValue(42.0);
        QTest::newRow("integer") << DefaultsValue(qint64(42));
        QTest::newRow("Boolean") << DefaultsValue(true);
        QTest::newRow("snapshot JSON as data") << DefaultsValue(bytes(json));
        QTest::newRow("empty text") << DefaultsValue(QString());
        QTest::newRow("not JSON") << DefaultsValue(QStringLiteral("{\"expires\": "));
        QTest::newRow("wrong field type") << DefaultsValue(QStringLiteral(R"({"expires": 20300101})"));
        QTest::newRow("bad nested value") << DefaultsValue(
            QStringLiteral(R"({"current": {"temperature": {"metric": {"value": "warm"}}}})"));
    }
    void cacheEntriesThatAreNotSnapshotsReadAsAbsent() {
        QFETCH(DefaultsValue, stored);
        m_cache->set(stored, QStringLiteral("623"));
        // Both read paths treat the entry as absent.
        QVERIFY(!m_repo->cachedWeatherData(QStringLiteral("623")));
        QVERIFY(!m_repo->cachedWeatherWithExpiry(QStringLiteral("623")));
        // The bad entry stays until a fetch replaces it.
        QCOMPARE(cacheEntry(QStringLiteral("623")), std::optional(stored));
    }

    // The cached expiry equals the bench clock's starting time, so the entry is not expired at
    // that exact instant but is one millisecond later.
    void cachedSnapshotWithItsExpiry() {
        WeatherData snapshot = snapshotFixture();
        snapshot.expires = "2029-12-31T00:00:00.000+0000";
        m_cache->set(DefaultsValue(QString::fromStdString(encodeJson(snapshot))), QStringLiteral("623"));
        // Another code has no entry and reads as absent.
        QVERIFY(!m_repo->cachedWeatherData(QStringLiteral("other")));

        auto cached = m_repo->cachedWeatherWithExpiry(QStringLiteral("623"));
        QVERIFY(cached);
        QCOMPARE(cached->weatherData, snapshot);
        QVERIFY(!cached->isExpired);
        m_bench->now = m_bench->now.addMSecs(1);
        QVERIFY(m_repo->cachedWeatherWithExpiry(QStringLiteral("623"))->isExpired);
    }

    // With a null cache the fetch still answers, nothing is stored and cache reads miss.
    void withoutACacheEveryReadMissesAndFetchesStillAnswer() {
        scriptAll(documents());
        WeatherRepo repo(m_bench->api, m_bench->clock(), nullptr);
        const WeatherFetchResult result = awaitTask(repo.fetchWeatherData(
            QStringLiteral("US"), WeatherDataType::defaultLocation, std::nullopt, 15, 120));
        QVERIFY(!result.failed && result.weatherData);
        QVERIFY(!repo.cachedWeatherData(QStringLiteral("US")));
        // Nothing reached the shared cache either.
        QVERIFY(!cacheEntry(QStringLiteral("US")));
        // defaultLocation is expected to send codeType as countryCode.
        QCOMPARE(m_bench->server.requests().front().queryValue(QStringLiteral("codeType")),
                 QStringLiteral("countryCode"));
    }

    // Only the exact form with milliseconds and a four-digit numeric offset is read; every other
    // form, an impossible calendar value, empty text and an absent expiry count as expired. A
    // snapshot expires only once the clock is strictly past the instant, so 01:00 at +0100, 19:00
    // the previous day at -0500 and 05:30 at +0530 each equal midnight UTC and are not yet expired
    // at midnight.
    void expiry_data() {
        QTest::addColumn<QString>("expires"); // a null text stands for no expiry at all
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("expired");
        const QDateTime newYear(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC);
        const QDateTime eve(QDate(2029, 12, 31), QTime(0, 0), Qt::UTC);

        QTest::newRow("before the instant") << kFuture << eve << false;
        QTest::newRow("at the instant") << kFuture << newYear << false;
        QTest::newRow("a millisecond after") << kFuture << newYear.addMSecs(1) << true;
        QTest::newRow("milliseconds count")
            << "2029-12-31T23:59:59.999+0000" << newYear.addMSecs(-1) << false;
        QTest::newRow("positive offset") << "2030-01-01T01:00:00.000+0100" << newYear << false;
        // One millisecond before midnight UTC, so it has already passed at midnight.
        QTest::newRow("positive offset, passed") << "2030-01-01T00:59:59.999+0100" << newYear << true;
        QTest::newRow("negative offset") << "2029-12-31T19:00:00.000-0500" << newYear << false;
        // At one second past midnight UTC the -0500 expiry has passed.
        QTest::newRow("negative offset, passed")
            << "2029-12-31T19:00:00.000-0500" << newYear.addSecs(1) << true;
        QTest::newRow("half-hour offset") << "2030-01-01T05:30:00.000+0530" << newYear << false;
        QTest::newRow("no milliseconds, no offset") << "2030-01-01T00:00:00" << eve << true;
        QTest::newRow("no milliseconds") << "2030-01-01T00:00:00+0000" << eve << true;
        QTest::newRow("no offset") << "2030-01-01T00:00:00.000" << eve << true;
        QTest::newRow("zone letter") << "2030-01-01T00:00:00.000Z" << eve << true;
        QTest::newRow("offset with colon") << "2030-01-01T00:00:00.000+00:00" << eve << true;
        QTest::newRow("two fraction digits") << "2030-01-01T00:00:00.00+0000" << eve << true;
        QTest::newRow("space separator") << "2030-01-01 00:00:00.000+0000" << eve << true;
        QTest::newRow("no such day") << "2030-02-30T00:00:00.000+0000" << eve << true;
        QTest::newRow("hour 24") << "2030-01-01T24:00:00.000+0000" << eve << true;
        QTest::newRow("leap second") << "2030-01-01T23:59:60.000+0000" << eve << true;
        QTest::newRow("empty") << "" << eve << true;
        QTest::newRow("absent") << QString() << eve << true;
    }
    // Uses a default snapshot with only the expiry set, and the row's instant as the repository's
    // clock.
    void expiry() {
        QFETCH(QString, expires);
        QFETCH(QDateTime, now);
        QFETCH(bool, expired);
        WeatherData snapshot;
        if (!expires.isNull())
            snapshot.expires = expires.toStdString();
        m_bench->now = now;
        QCOMPARE(m_repo->isExpired(snapshot), expired);
    }

    // Claims are per code: a second claim of one code fails while another code can be claimed.
    // Clearing an unknown code does nothing, pendingRequests lists codes in the order they were
    // claimed, and a cleared code can be claimed again.
    void registrationIsPerCode() {
        QVERIFY(m_repo->registerPendingRequest(QStringLiteral("623")));
        QVERIFY(!m_repo->registerPendingRequest(QStringLiteral("623")));
        QVERIFY(m_repo->registerPendingRequest(QStringLiteral("62")));
        m_repo->clearPendingRequest(QStringLiteral("never registered"));
        QCOMPARE(m_repo->pendingRequests(), std::vector<QString>({"623", "62"}));
        m_repo->clearPendingRequest(QStringLiteral("623"));
        QCOMPARE(m_repo->pendingRequests(), std::vector<QString>({"62"}));
        QVERIFY(m_repo->registerPendingRequest(QStringLiteral("623")));
    }

    // Several callers asking for one code while its fetch is under way: one set of requests, and the
    // others get nothing; another code is fetched alongside.
    void concurrentLoadsOfOneCodeFetchOnce() {
        const Documents docs = documents();
        // Holding the info answer stalls every started fetch at its first request.
        m_bench->server.script("GET", gatewayPath(kInfo),
                               ScriptedResponse(200, bytes(encodeJson(docs.info))).held());
        m_bench->server.script("GET", gatewayPath(kDaily),
                               ScriptedResponse(200, bytes(encodeJson(docs.daily))));
        m_bench->server.script("GET", gatewayPath(kHourly),
                               ScriptedResponse(200, bytes(encodeJson(docs.hourly))));

        const std::vector<std::shared_ptr<std::optional<WeatherLoadResult>>> results{
            startTask(load(*m_repo, QStringLiteral("623"))),
            startTask(load(*m_repo, QStringLiteral("623"))),
            startTask(load(*m_repo, QStringLiteral("99"))),
            startTask(load(*m_repo, QStringLiteral("623"), true)),
        };
        // Right after the four tasks start, both codes are already claimed; the second and fourth
        // loads were turned away, and force does not get past a claim.
        QCOMPARE(m_repo->pendingRequests(), std::vector<QString>({"623", "99"}));
        // Both fetches' info requests are waiting at the server before the held answers are
        // released.
        QVERIFY(spinUntil([&] { return m_bench->server.requests().size() == 2; }));
        m_bench->server.releaseHeld();
        QVERIFY(spinUntil([&] {
            return std::all_of(results.begin(), results.end(), [](auto& r) { return r->has_value(); });
        }));

        const auto fetched = [](const WeatherLoadResult& r) {
            return r.weatherData && !r.fromCache && !r.alreadyPending && !r.failed;
        };
        const auto turnedAway = [](const WeatherLoadResult& r) {
            return !r.weatherData && !r.fromCache && r.alreadyPending && !r.failed;
        };
        QVERIFY(fetched(**results[0]));
        QVERIFY(turnedAway(**results[1]));
        QVERIFY(fetched(**results[2]));
        QVERIFY(turnedAway(**results[3]));
        // Two of each request: one set for each of the two codes.
        QCOMPARE(m_bench->server.requests("GET", gatewayPath(kInfo)).size(), size_t(2));
        QCOMPARE(m_bench->server.requests("GET", gatewayPath(kDaily)).size(), size_t(2));
        QCOMPARE(m_bench->server.requests("GET", gatewayPath(kHourly)).size(), size_t(2));
        QVERIFY(m_repo->pendingRequests().empty());
    }

    // The one calling order for a code: claim, cache or fetch, release.
    void loadWeather_data() {
        // "undecodable" stores text whose expiry field has the wrong type.
        QTest::addColumn<QString>("cached"); // "none", "fresh", "expired" or "undecodable"
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("infoFails");
        QTest::addColumn<int>("requests");
        QTest::addColumn<QString>("outcome"); // "cache", "fetched" or "failed"

        QTest::newRow("nothing cached") << "none" << false << false << 3 << "fetched";
        QTest::newRow("fresh entry") << "fresh" << false << false << 0 << "cache";
        QTest::newRow("fresh entry, forced") << "fresh" << true << false << 3 << "fetched";
        QTest::newRow("expired entry") << "expired" << false << false << 3 << "fetched";
        QTest::newRow("entry that does not decode") << "undecodable" << false << false << 3 << "fetched";
        QTest::newRow("nothing cached, info fails") << "none" << false << true << 1 << "failed";
        QTest::newRow("expired entry, info fails") << "expired" << false << true << 1 << "failed";
        QTest::newRow("fresh entry, forced, info fails") << "fresh" << true << true << 1 << "failed";
    }
    void loadWeather() {
        QFETCH(QString, cached);
        QFETCH(bool, force);
        QFETCH(bool, infoFails);
        QFETCH(int, requests);
        QFETCH(QString, outcome);

        const Documents docs = documents();
        scriptAll(docs);
        if (infoFails)
            m_bench->server.script("GET", gatewayPath(kInfo), ScriptedResponse(404));
        WeatherData entry = snapshotFixture();
        // The expired entry expires one day before the bench clock's starting time; every other
        // entry has the future expiry.
        entry.expires = (cached == "expired" ? "2029-12-30T00:00:00.000+0000" : kFuture.toStdString());
        std::optional<DefaultsValue> stored;
        if (cached == "undecodable")
            stored = DefaultsValue(QStringLiteral("{\"expires\": 5}"));
        else if (cached != "none")
            stored = DefaultsValue(QString::fromStdString(encodeJson(entry)));
        if (stored)
            m_cache->set(*stored, QStringLiteral("623"));

        const WeatherLoadResult result = awaitTask(m_repo->loadWeather(
            QStringLiteral("623"), WeatherDataType::defaultLocation, std::nullopt, force));

        // The total request count: 0 when served from the cache, 1 when info fails, 3 for a full
        // fetch.
        QCOMPARE(int(m_bench->server.requests().size()), requests);
        QVERIFY(m_repo->pendingRequests().empty());
        // With no other caller, a load is never turned away.
        QVERIFY(!result.alreadyPending);
        QCOMPARE(result.fromCache, outcome == "cache");
        QCOMPARE(result.failed, outcome == "failed");
        if (outcome == "cache") {
            QCOMPARE(result.weatherData, std::optional(entry));
        } else if (outcome == "fetched") {
            QCOMPARE(result.weatherData,
                     std::optional(assembleWeatherData(docs.info, "623", docs.daily, docs.hourly)));
            const auto sent = m_bench->server.requests();
            // defaultLocation sends countryCode, and loadWeather asks for kForecastDays days and
            // kForecastHours hours.
            QCOMPARE(sent[0].queryValue(QStringLiteral("codeType")), QStringLiteral("countryCode"));
            QCOMPARE(sent[1].queryValue(QStringLiteral("days")), QString::number(kForecastDays));
            QCOMPARE(sent[2].queryValue(QStringLiteral("hours")), QString::number(kForecastHours));
            QCOMPARE(cacheEntry(QStringLiteral("623")),
                     std::optional(DefaultsValue(QString::fromStdString(encodeJson(*result.weatherData)))));
        } else {
            QVERIFY(!result.weatherData);
            // On failure the cache holds exactly what was seeded, or nothing in the "none" row.
            QCOMPARE(cacheEntry(QStringLiteral("623")), stored);
        }
    }

    // A load whose caller drops the task (and even the repository) mid-fetch still finishes: the snapshot
    // is cached and the claim released, so the code can be loaded again.
    void abandonedLoadStillReleasesItsClaim_data() {
        QTest::addColumn<bool>("dropRepository");
        QTest::newRow("repository kept") << false;
        QTest::newRow("repository destroyed") << true;
    }
    void abandonedLoadStillReleasesItsClaim() {
        QFETCH(bool, dropRepository);
        const Documents docs = documents();
        scriptAll(docs);
        // The info answer is held, so the load is still under way when its task is dropped.
        m_bench->server.script("GET", gatewayPath(kInfo),
                               ScriptedResponse(200, bytes(encodeJson(docs.info))).held());
        {
            // The task object is destroyed at the end of this block, before the fetch completes.
            auto abandoned = load(*m_repo, QStringLiteral("623"));
            Q_UNUSED(abandoned);
        }
        // The request still reaches the server after the task is gone, and the code stays claimed.
        QVERIFY(spinUntil([&] { return m_bench->server.requests().size() == 1; }));
        QCOMPARE(m_repo->pendingRequests(), std::vector<QString>({"623"}));
        if (dropRepository)
            m_repo.reset();
        m_bench->server.releaseHeld();
        // The snapshot is cached even when the repository itself has been destroyed.
        QVERIFY(spinUntil([&] { return cacheEntry(QStringLiteral("623")).has_value(); }));
        if (dropRepository)
            return;
        // Once the claim is released, the code can be loaded again and is answered from the cache
        // without any request.
        QVERIFY(spinUntil([&] { return m_repo->pendingRequests().empty(); }));
        m_bench->server.clearRequests();
        const WeatherLoadResult again = awaitTask(load(*m_repo, QStringLiteral("623")));
        QVERIFY(again.fromCache && again.weatherData);
        QVERIFY(m_bench->server.requests().empty());
    }

    // Registration from many threads: never two holders of one code at once.
    void registrationIsAtomicAcrossThreads() {
        std::atomic<int> holders{0}, maxHolders{0}, registrations{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&] {
                for (int i = 0; i < 2000; ++i) {
                    if (!m_repo->registerPendingRequest(QStringLiteral("shared")))
                        continue;
                    const int now = ++holders;
                    int seen = maxHolders.load();
                    // Raises maxHolders to now unless another thread has already stored a value at
                    // least as high; a failed exchange refreshes seen, and the loop tries again.
                    while (now > seen && !maxHolders.compare_exchange_weak(seen, now)) {
                    }
                    ++registrations;
                    --holders;
                    m_repo->clearPendingRequest(QStringLiteral("shared"));
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(maxHolders.load(), 1);
        // At least one claim must have succeeded, so the check on maxHolders is not empty.
        QVERIFY(registrations.load() > 0);
        QVERIFY(m_repo->pendingRequests().empty());
    }
};

// Runs the tests without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(WeatherRepoTest)
#include "weather_repo_test.moc"
