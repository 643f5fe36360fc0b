// WeatherRepo against the real weather endpoints and a scripted HTTPS server on loopback, with its cache
// in the real SQLite suite store and an injected clock.

#include "repo/weather_repo.h"
#include "repo_test_support.h"

#include <QTest>

#include <atomic>
#include <thread>

using namespace kivo;
using namespace kivo::test;

Q_DECLARE_METATYPE(kivo::test::ScriptedResponse)
Q_DECLARE_METATYPE(DefaultsValue)

namespace {

const QString kInfo = QStringLiteral("weather/location/info");
const QString kDaily = QStringLiteral("weather/forecast/daily");
const QString kHourly = QStringLiteral("weather/forecast/hourly");
const QString kFuture = QStringLiteral("2030-01-01T00:00:00.000+0000");

struct Documents {
    WeatherDataDTO info;
    DailyItemForecast daily;
    HourlyItemForecast hourly;
};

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
    QStringList log;

    QCoro::Task<ServiceResult<WeatherDataDTO>> weatherInformation(QString code, WeatherDataType type,
                                                                  std::optional<QString> language) override {
        log << QStringLiteral("info>");
        auto result = co_await m_inner->weatherInformation(code, type, language);
        log << QStringLiteral("info<");
        co_return result;
    }
    QCoro::Task<DocumentResult<DailyItemForecast>> dailyForecast(QString code, int days,
                                                                 std::optional<QString> language) override {
        log << QStringLiteral("daily>");
        auto result = co_await m_inner->dailyForecast(code, days, language);
        log << QStringLiteral("daily<");
        co_return result;
    }
    QCoro::Task<DocumentResult<HourlyItemForecast>> hourlyForecast(QString code, int hours,
                                                                   std::optional<QString> language) override {
        log << QStringLiteral("hourly>");
        auto result = co_await m_inner->hourlyForecast(code, hours, language);
        log << QStringLiteral("hourly<");
        co_return result;
    }

private:
    std::shared_ptr<WeatherDataSourcable> m_inner;
};

// The calling order the home logic follows for one code.
struct FlowResult {
    bool registered = false;
    bool fromCache = false;
    std::optional<WeatherData> weatherData;
};

QCoro::Task<FlowResult> loadWeather(WeatherRepo& repo, QString code, bool force = false) {
    FlowResult result;
    result.registered = repo.registerPendingRequest(code);
    if (!result.registered)
        co_return result;
    if (std::optional<WeatherData> cached = repo.cachedWeatherData(code);
        cached && !force && !repo.isExpired(*cached)) {
        repo.clearPendingRequest(code);
        result.fromCache = true;
        result.weatherData = std::move(cached);
        co_return result;
    }
    WeatherFetchResult fetched = co_await repo.fetchWeatherData(code, WeatherDataType::specificLocation,
                                                                QStringLiteral("en"), 15, 120);
    result.weatherData = std::move(fetched.weatherData);
    co_return result;
}

} // namespace

class WeatherRepoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GatewayBench> m_bench;
    std::shared_ptr<UserDefaultsProtocol> m_cache;
    std::unique_ptr<WeatherRepo> m_repo;

    void scriptAll(const Documents& docs) {
        m_bench->server.script("GET", gatewayPath(kInfo),
                               ScriptedResponse(200, bytes(encodeJson(docs.info))));
        m_bench->server.script("GET", gatewayPath(kDaily),
                               ScriptedResponse(200, bytes(encodeJson(docs.daily))));
        m_bench->server.script("GET", gatewayPath(kHourly),
                               ScriptedResponse(200, bytes(encodeJson(docs.hourly))));
    }
    std::optional<DefaultsValue> cacheEntry(const QString& code) const { return m_cache->object(code); }

private slots:
    void init() {
        m_bench = std::make_unique<GatewayBench>();
        QVERIFY2(m_bench->server.isRunning(), qPrintable(m_bench->server.errorString()));
        m_cache = WeatherRepo::openCache();
        QVERIFY(m_cache);
        m_repo = std::make_unique<WeatherRepo>(m_bench->api, m_bench->clock(), m_cache);
    }
    void cleanup() {
        m_repo.reset();
        m_cache.reset();
        m_bench.reset();
    }

    void fetchAsksInfoThenDailyThenHourlyOneAtATime() {
        const Documents docs = documents();
        scriptAll(docs);
        auto recorder = std::make_shared<RecordingSource>(m_bench->api);
        WeatherRepo repo(recorder, m_bench->clock(), m_cache);
        QVERIFY(repo.registerPendingRequest(QStringLiteral("623")));

        const WeatherFetchResult result = awaitTask(repo.fetchWeatherData(
            QStringLiteral("623"), WeatherDataType::specificLocation, QStringLiteral("de"), 15, 120));

        QCOMPARE(recorder->log, QStringList({"info>", "info<", "daily>", "daily<", "hourly>", "hourly<"}));
        QCOMPARE(m_bench->requestedPaths(), QStringList({kInfo, kDaily, kHourly}));
        const auto requests = m_bench->server.requests();
        QCOMPARE(requests[1].queryValue(QStringLiteral("days")), QStringLiteral("15"));
        QCOMPARE(requests[2].queryValue(QStringLiteral("hours")), QStringLiteral("120"));
        QVERIFY(!result.failed);
        QVERIFY(result.weatherData);
        QCOMPARE(*result.weatherData, assembleWeatherData(docs.info, "623", docs.daily, docs.hourly));
        QCOMPARE(result.weatherData->locationName, std::optional<std::string>("623"));
        // Cached as the JSON text of the snapshot under the code exactly as sent.
        QCOMPARE(cacheEntry(QStringLiteral("623")),
                 std::optional(DefaultsValue(QString::fromStdString(encodeJson(*result.weatherData)))));
        QCOMPARE(repo.cachedWeatherData(QStringLiteral("623")), result.weatherData);
        QVERIFY(repo.pendingRequests().empty());
    }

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
        QTest::newRow("daily error page") << info << errorPage << hourly << false << false << true << all;
        QTest::newRow("daily not found")
            << info << ScriptedResponse(404) << hourly << false << false << true << all;
        QTest::newRow("hourly undecodable")
            << info << daily << ScriptedResponse(200, R"({"forecast": 5})") << false << true << false << all;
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
        const DefaultsValue previous(QString::fromStdString(encodeJson(snapshotFixture())));
        m_cache->set(previous, QStringLiteral("623"));
        QVERIFY(m_repo->registerPendingRequest(QStringLiteral("623")));

        const WeatherFetchResult result = awaitTask(m_repo->fetchWeatherData(
            QStringLiteral("623"), WeatherDataType::specificLocation, std::nullopt, 15, 120));

        QCOMPARE(m_bench->requestedPaths(), paths);
        QCOMPARE(result.failed, failed);
        QVERIFY(m_repo->pendingRequests().empty());
        if (failed) {
            QVERIFY(!result.weatherData);
            QCOMPARE(cacheEntry(QStringLiteral("623")), std::optional(previous));
            return;
        }
        QVERIFY(result.weatherData);
        QCOMPARE(result.weatherData->dailyForecast.has_value(), hasDaily);
        QCOMPARE(result.weatherData->hourlyForecast.has_value(), hasHourly);
        QVERIFY(result.weatherData->current);
        QCOMPARE(cacheEntry(QStringLiteral("623")),
                 std::optional(DefaultsValue(QString::fromStdString(encodeJson(*result.weatherData)))));
    }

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
        QVERIFY(!m_repo->cachedWeatherData(QStringLiteral("623")));
        QVERIFY(!m_repo->cachedWeatherWithExpiry(QStringLiteral("623")));
        // The bad entry stays until a fetch replaces it.
        QCOMPARE(cacheEntry(QStringLiteral("623")), std::optional(stored));
    }

    void cachedSnapshotWithItsExpiry() {
        WeatherData snapshot = snapshotFixture();
        snapshot.expires = "2029-12-31T00:00:00.000+0000";
        m_cache->set(DefaultsValue(QString::fromStdString(encodeJson(snapshot))), QStringLiteral("623"));
        QVERIFY(!m_repo->cachedWeatherData(QStringLiteral("other")));

        auto cached = m_repo->cachedWeatherWithExpiry(QStringLiteral("623"));
        QVERIFY(cached);
        QCOMPARE(cached->weatherData, snapshot);
        QVERIFY(!cached->isExpired);
        m_bench->now = m_bench->now.addMSecs(1);
        QVERIFY(m_repo->cachedWeatherWithExpiry(QStringLiteral("623"))->isExpired);
    }

    void withoutACacheEveryReadMissesAndFetchesStillAnswer() {
        scriptAll(documents());
        WeatherRepo repo(m_bench->api, m_bench->clock(), nullptr);
        const WeatherFetchResult result = awaitTask(repo.fetchWeatherData(
            QStringLiteral("US"), WeatherDataType::defaultLocation, std::nullopt, 15, 120));
        QVERIFY(!result.failed && result.weatherData);
        QVERIFY(!repo.cachedWeatherData(QStringLiteral("US")));
        QVERIFY(!cacheEntry(QStringLiteral("US")));
        QCOMPARE(m_bench->server.requests().front().queryValue(QStringLiteral("codeType")),
                 QStringLiteral("countryCode"));
    }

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
        QTest::newRow("positive offset, passed") << "2030-01-01T00:59:59.999+0100" << newYear << true;
        QTest::newRow("negative offset") << "2029-12-31T19:00:00.000-0500" << newYear << false;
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
        m_bench->server.script("GET", gatewayPath(kInfo),
                               ScriptedResponse(200, bytes(encodeJson(docs.info))).held());
        m_bench->server.script("GET", gatewayPath(kDaily),
                               ScriptedResponse(200, bytes(encodeJson(docs.daily))));
        m_bench->server.script("GET", gatewayPath(kHourly),
                               ScriptedResponse(200, bytes(encodeJson(docs.hourly))));

        std::vector<std::optional<FlowResult>> results(4);
        auto run = [](QCoro::Task<FlowResult> task, std::optional<FlowResult>& out) -> QCoro::Task<void> {
            out = co_await std::move(task);
        };
        std::vector<QCoro::Task<void>> running;
        running.push_back(run(loadWeather(*m_repo, QStringLiteral("623")), results[0]));
        running.push_back(run(loadWeather(*m_repo, QStringLiteral("623")), results[1]));
        running.push_back(run(loadWeather(*m_repo, QStringLiteral("99")), results[2]));
        running.push_back(run(loadWeather(*m_repo, QStringLiteral("623"), true), results[3]));
        QCOMPARE(m_repo->pendingRequests(), std::vector<QString>({"623", "99"}));
        QVERIFY(spinUntil([&] { return m_bench->server.requests().size() == 2; }));
        m_bench->server.releaseHeld();
        QVERIFY(spinUntil([&] {
            return std::all_of(results.begin(), results.end(), [](auto& r) { return r.has_value(); });
        }));

        QVERIFY(results[0]->registered && results[0]->weatherData);
        QVERIFY(!results[1]->registered && !results[1]->weatherData);
        QVERIFY(results[2]->registered && results[2]->weatherData);
        QVERIFY(!results[3]->registered && !results[3]->weatherData);
        QCOMPARE(m_bench->server.requests("GET", gatewayPath(kInfo)).size(), size_t(2));
        QCOMPARE(m_bench->server.requests("GET", gatewayPath(kDaily)).size(), size_t(2));
        QCOMPARE(m_bench->server.requests("GET", gatewayPath(kHourly)).size(), size_t(2));
        QVERIFY(m_repo->pendingRequests().empty());

        // Now cached and fresh: the next load answers from the cache without a request; a forced one asks.
        m_bench->server.clearRequests();
        const FlowResult cached = awaitTask(loadWeather(*m_repo, QStringLiteral("623")));
        QVERIFY(cached.fromCache && cached.weatherData);
        QVERIFY(m_bench->server.requests().empty());
        QVERIFY(m_repo->pendingRequests().empty());
        m_bench->server.clearScripts();
        scriptAll(docs);
        QVERIFY(awaitTask(loadWeather(*m_repo, QStringLiteral("623"), true)).weatherData);
        QCOMPARE(m_bench->server.requests().size(), size_t(3));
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
        QVERIFY(registrations.load() > 0);
        QVERIFY(m_repo->pendingRequests().empty());
    }
};

QTEST_GUILESS_MAIN(WeatherRepoTest)
#include "weather_repo_test.moc"
