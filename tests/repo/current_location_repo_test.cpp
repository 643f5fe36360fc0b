// CurrentLocationRepo against the real coordinates search and a scripted HTTPS server on loopback, with its
// two cache entries in the real SQLite suite store and an injected clock.

#include "repo/current_location_repo.h"
#include "repo_test_support.h"

#include <QTest>

using namespace kivo;
using namespace kivo::test;

// Registering both types as metatypes lets QFETCH carry them as data-driven columns, as
// failuresKeepTheCachedPlaceAndAskAgain_data and cachedPlaceFallsBackToNothing_data do.
Q_DECLARE_METATYPE(kivo::test::ScriptedResponse)
Q_DECLARE_METATYPE(DefaultsValue)

namespace {

// Every scripted reply and every request count in these tests is keyed by this path through
// gatewayPath.
const QString kCoordinates = QStringLiteral("weather/location/coordinates/search");

// Only the name and code vary; the provider and type fields are fixed, so whole-Location equality
// checks below match a place built here against one decoded back from the server's JSON or the
// store.
Location place(const std::string& name, const std::string& code) {
    Location location;
    location.locationName = name;
    location.code = code;
    location.provider = "accuweather";
    location.locationType = "City";
    return location;
}

} // namespace

class CurrentLocationRepoTest : public QObject {
    Q_OBJECT

    std::unique_ptr<GatewayBench> m_bench;
    // The suite store shared with the repository; tests seed and inspect its place and
    // request-time entries directly, bypassing the repository.
    std::shared_ptr<UserDefaultsProtocol> m_cache;
    std::unique_ptr<CurrentLocationRepo> m_repo;
    // Counts completions received, so waitForAnswers can wait for the nth answer rather than just
    // any.
    int m_answers = 0;
    std::optional<Location> m_lastAnswer;
    // The repository's pendingRequest as seen from inside the completion, showing whether the flag
    // is cleared before or after the caller hears the answer.
    bool m_pendingAtAnswer = false;

    // The order the home logic follows for each reported position. Returns whether a request was sent.
    bool positionReported(double latitude, double longitude) {
        // beginPendingRequest works as a test-and-set: a false return means a lookup is already in
        // flight and this position is dropped, as positionsWhileAskingAreIgnored checks.
        if (!m_repo->beginPendingRequest())
            return false;
        // A cached place for this same position that is still fresh ends the attempt without a
        // request.
        if (m_repo->cachedCurrentLocation(coordinateText(latitude), coordinateText(longitude)) &&
            !m_repo->isCacheStale()) {
            // The pending flag taken above must be given back here, or every later position would
            // be ignored as if a lookup were still running.
            m_repo->setPendingRequest(false);
            return false;
        }
        // The completion's context is the test object, so the callback keeps running after m_repo
        // is reset, which answerAfterTheRepositoryIsGone relies on.
        m_repo->fetchCurrentLocation(coordinateText(latitude), coordinateText(longitude), this,
                                     [this](std::optional<Location> location) {
                                         ++m_answers;
                                         m_lastAnswer = std::move(location);
                                         // m_repo may already be gone when the answer arrives, so
                                         // it is checked before the flag is read.
                                         m_pendingAtAnswer = m_repo ? m_repo->pendingRequest() : false;
                                     });
        return true;
    }
    bool waitForAnswers(int count) {
        // Answers come back through the event loop, so the test spins until the counter reaches
        // count instead of checking right after the fetch.
        return spinUntil([&] { return m_answers >= count; });
    }
    size_t coordinateRequests() const {
        return m_bench->server.requests("GET", gatewayPath(kCoordinates)).size();
    }
    void answerWith(const Location& location) {
        // The body is the same encodeJson text that the cache entry is later compared against.
        m_bench->server.script("GET", gatewayPath(kCoordinates),
                               ScriptedResponse(200, bytes(encodeJson(location))));
    }

private slots:
    void init() {
        m_bench = std::make_unique<GatewayBench>();
        QVERIFY2(m_bench->server.isRunning(), qPrintable(m_bench->server.errorString()));
        m_cache = CurrentLocationRepo::openCache();
        QVERIFY(m_cache);
        // The repository reads time only through the bench clock, so tests move time by assigning
        // m_bench->now.
        m_repo = std::make_unique<CurrentLocationRepo>(m_bench->api, m_bench->clock(), m_cache);
        m_answers = 0;
        m_lastAnswer.reset();
    }
    void cleanup() {
        m_repo.reset();
        m_cache.reset();
        m_bench.reset();
    }

    // The request time is stored when the request goes out, not when its answer lands, and the
    // answer is written to the store.
    void answerIsCachedAndRequestTimeRecordedAtSending() {
        const Location paris = place("Paris", "623");
        answerWith(paris);
        // Captured before sending; the request time must still equal this after the clock moves
        // five seconds while the answer is on its way.
        const QDateTime sentAt = m_bench->now;
        QVERIFY(positionReported(48.8566, 2.3522));
        QVERIFY(m_repo->pendingRequest());
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), sentAt); // before any answer
        m_bench->now = sentAt.addSecs(5);                     // the answer takes its time
        QVERIFY(waitForAnswers(1));

        // The gateway receives the position rounded to two decimals: 48.8566 becomes 48.86 and
        // 2.3522 becomes 2.35, joined by a colon.
        QCOMPARE(m_bench->server.requests().front().queryValue(QStringLiteral("latLong")),
                 QStringLiteral("48.86:2.35"));
        QVERIFY(m_lastAnswer && *m_lastAnswer == paris);
        QVERIFY(m_pendingAtAnswer); // cleared after the completion ran
        QVERIFY(!m_repo->pendingRequest());
        QCOMPARE(m_cache->object(CurrentLocationRepo::kCacheKey),
                 std::optional(DefaultsValue(QString::fromStdString(encodeJson(paris)))));
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), sentAt);
        QVERIFY(m_repo->cachedCurrentLocation() && *m_repo->cachedCurrentLocation() == paris);

        // Both entries outlive the repository and the store's connection.
        m_repo.reset();
        m_cache.reset();
        // A fresh repository over a newly opened store finds the place and a request time, showing
        // both were written to the SQLite file and not kept in memory.
        CurrentLocationRepo relaunched(m_bench->api, m_bench->clock(), CurrentLocationRepo::openCache());
        QVERIFY(relaunched.cachedCurrentLocation() && *relaunched.cachedCurrentLocation() == paris);
        // The relaunched repository shares the bench clock, still five seconds after sentAt, so
        // the reloaded request time counts as fresh.
        QVERIFY(!relaunched.isCacheStale());
    }

    // Boundary cases: 600 s after the request is still fresh and 601 s is stale; a clock set back
    // an hour gives a negative age, which counts as fresh.
    void tenMinuteRule_data() {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("requests");
        QTest::newRow("599 s") << 599 << false;
        QTest::newRow("600 s") << 600 << false;
        QTest::newRow("601 s") << 601 << true;
        QTest::newRow("an hour") << 3600 << true;
        QTest::newRow("clock set back") << -3600 << false;
    }
    void tenMinuteRule() {
        QFETCH(int, secondsLater);
        QFETCH(bool, requests);
        answerWith(place("Paris", "623"));
        QVERIFY(positionReported(48.8566, 2.3522));
        QVERIFY(waitForAnswers(1));
        const QDateTime first = m_bench->now;

        m_bench->now = first.addSecs(secondsLater);
        QCOMPARE(m_repo->isCacheStale(), requests);
        // The second fix differs by 0.0001 but rounds to the same 48.86:2.35, so the cached place
        // matches and only staleness decides whether a request goes out.
        QCOMPARE(positionReported(48.8567, 2.3523), requests);
        if (requests)
            QVERIFY(waitForAnswers(2));
        QCOMPARE(coordinateRequests(), size_t(requests ? 2 : 1));
        QVERIFY(!m_repo->pendingRequest());
        // A new request moves the request time to now; a skipped one leaves it at the first.
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), requests ? m_bench->now : first);
    }

    // The cached place answers only the position it was looked up for, as the gateway receives positions
    // (two decimals): within the ten minutes a fix elsewhere is asked of the gateway, so it gets its own
    // place rather than the one before it.
    void aCachedPlaceAnswersOnlyItsOwnPosition_data() {
        // Rounding decides the cases: 48.8571 and 2.3518 still give 48.86:2.35, while 2.3622 gives
        // 2.36 and so a different position.
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<bool>("requests");
        QTest::newRow("the same fix") << 48.8566 << 2.3522 << false;
        QTest::newRow("a few metres away") << 48.8571 << 2.3518 << false;
        QTest::newRow("the next kilometre") << 48.8566 << 2.3622 << true;
        QTest::newRow("another city") << 51.5072 << -0.1276 << true;
    }
    void aCachedPlaceAnswersOnlyItsOwnPosition() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(bool, requests);
        const Location paris = place("Paris", "623");
        answerWith(paris);
        QVERIFY(positionReported(48.8566, 2.3522));
        QVERIFY(waitForAnswers(1));
        QCOMPARE(m_cache->object(CurrentLocationRepo::kCachedPositionKey),
                 std::optional(DefaultsValue(QStringLiteral("48.86:2.35"))));

        m_bench->now = m_bench->now.addSecs(60);
        const QString lat = coordinateText(latitude), lon = coordinateText(longitude);
        // A lookup by position hits only when the rounded position equals the one recorded with
        // the place, and the clock moved just a minute, so staleness plays no part here.
        QCOMPARE(m_repo->cachedCurrentLocation(lat, lon).has_value(), !requests);
        // The place itself stays the last one found, for when no lookup can be made.
        QVERIFY(m_repo->cachedCurrentLocation() && *m_repo->cachedCurrentLocation() == paris);
        // A different place is scripted so that a second lookup, if made, is told apart from the
        // cached Paris.
        answerWith(place("London", "328328"));
        QCOMPARE(positionReported(latitude, longitude), requests);
        if (requests) {
            QVERIFY(waitForAnswers(2));
            QCOMPARE(m_lastAnswer->locationName, std::optional<std::string>("London"));
            QVERIFY(m_repo->cachedCurrentLocation(lat, lon) == m_lastAnswer);
            // The new answer replaces the recorded position too, so the Paris fix no longer
            // matches.
            QVERIFY(!m_repo->cachedCurrentLocation(QStringLiteral("48.8566"), QStringLiteral("2.3522")));
        }
        QCOMPARE(coordinateRequests(), size_t(requests ? 2 : 1));
    }

    // A place cached before its position was recorded with it answers no position.
    void aPlaceCachedWithoutItsPositionAnswersNone() {
        // Only the place key is written, with no kCachedPositionKey, and the request time is set
        // to now so that staleness is not what makes the positional lookup fail.
        m_cache->set(DefaultsValue(QString::fromStdString(encodeJson(place("Paris", "623")))),
                     CurrentLocationRepo::kCacheKey);
        m_cache->setMostRecentlyRequestedOn(m_bench->now);
        QVERIFY(m_repo->cachedCurrentLocation());
        QVERIFY(!m_repo->cachedCurrentLocation(QStringLiteral("48.8566"), QStringLiteral("2.3522")));
    }

    void withNothingCachedEveryPositionAsks() {
        // The request time is only a second old, so the cache is fresh, yet with no place stored
        // the position still asks; the 404 keeps the answer empty.
        m_bench->server.script("GET", gatewayPath(kCoordinates), ScriptedResponse(404));
        m_cache->setMostRecentlyRequestedOn(m_bench->now);
        m_bench->now = m_bench->now.addSecs(1);
        QVERIFY(!m_repo->isCacheStale());
        QVERIFY(positionReported(1, 2));
        QVERIFY(waitForAnswers(1));
        QCOMPARE(coordinateRequests(), size_t(1));
    }

    void positionsWhileAskingAreIgnored() {
        // held() keeps the reply back until releaseHeld, so the request stays in flight while more
        // positions arrive.
        m_bench->server.script("GET", gatewayPath(kCoordinates),
                               ScriptedResponse(200, bytes(encodeJson(place("Paris", "623")))).held());
        QVERIFY(positionReported(48.8566, 2.3522));
        // Waiting for the server to see the request makes sure the two positions below arrive
        // strictly while the lookup is pending.
        QVERIFY(spinUntil([&] { return coordinateRequests() == 1; }));
        QVERIFY(!positionReported(48.8567, 2.3522));
        QVERIFY(!positionReported(48.8568, 2.3522));
        m_bench->server.releaseHeld();
        QVERIFY(waitForAnswers(1));
        QCOMPARE(m_answers, 1);
        QCOMPARE(coordinateRequests(), size_t(1));
    }

    // A failed lookup says nothing about where the device is: the last place stays cached, and the
    // request time goes back so that the next position asks again.
    void failuresKeepTheCachedPlaceAndAskAgain_data() {
        // Rows cover error statuses, an HTML body, an empty body, JSON with a wrongly typed field,
        // and a connection dropped before a valid body arrives; each must count as a failure.
        QTest::addColumn<ScriptedResponse>("answer");
        QTest::newRow("not found") << ScriptedResponse(404);
        QTest::newRow("unauthorised") << ScriptedResponse(401);
        QTest::newRow("bad request") << ScriptedResponse(400, R"({"message": "bad latLong"})");
        QTest::newRow("error page") << ScriptedResponse(500, "<html></html>", "text/html");
        QTest::newRow("empty body") << ScriptedResponse(200, "");
        QTest::newRow("not a place") << ScriptedResponse(200, R"({"locationName": 7})");
        QTest::newRow("connection dropped")
            << ScriptedResponse(200, bytes(encodeJson(place("Paris", "623")))).dropped();
    }
    void failuresKeepTheCachedPlaceAndAskAgain() {
        QFETCH(ScriptedResponse, answer);
        const Location old = place("Old", "1");
        m_cache->set(DefaultsValue(QString::fromStdString(encodeJson(old))), CurrentLocationRepo::kCacheKey);
        // An hour-old request time makes the cache stale, so the first position is sure to ask.
        const QDateTime previous = m_bench->now.addSecs(-3600);
        m_cache->setMostRecentlyRequestedOn(previous);
        m_bench->server.script("GET", gatewayPath(kCoordinates), answer);

        QVERIFY(positionReported(10, 20));
        // The request time is set to now at sending and, after the failure, restored to previous,
        // so the next position still finds the cache stale.
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), m_bench->now); // while asking
        QVERIFY(waitForAnswers(1));
        QVERIFY(!m_lastAnswer);
        QVERIFY(m_repo->cachedCurrentLocation() && *m_repo->cachedCurrentLocation() == old);
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), previous);
        QVERIFY(!m_repo->pendingRequest());

        // Within ten minutes of the failed request: asked again, and the answer replaces the old place.
        m_bench->now = m_bench->now.addSecs(10);
        // Ten seconds after a successful request the cache would be fresh; the restored request
        // time is what lets this lookup go out.
        answerWith(place("Paris", "623"));
        QVERIFY(positionReported(10, 20));
        QVERIFY(waitForAnswers(2));
        QVERIFY(m_lastAnswer && m_lastAnswer->locationName == std::optional<std::string>("Paris"));
        QVERIFY(m_repo->cachedCurrentLocation() && *m_repo->cachedCurrentLocation() == *m_lastAnswer);
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), m_bench->now);
    }

    // Each row stores something under the place key that must not decode as a Location: a
    // non-string value, JSON held as bytes rather than text, plain text, JSON null, or a number
    // where a string field is expected.
    void cachedPlaceFallsBackToNothing_data() {
        QTest::addColumn<DefaultsValue>("stored");
        QTest::newRow("number") << DefaultsValue(1.5);
        QTest::newRow("Boolean") << DefaultsValue(true);
        QTest::newRow("JSON as data") << DefaultsValue(bytes(encodeJson(place("Paris", "623"))));
        QTest::newRow("not JSON") << DefaultsValue(QStringLiteral("Paris"));
        QTest::newRow("JSON null") << DefaultsValue(QStringLiteral("null"));
        QTest::newRow("wrong field type") << DefaultsValue(QStringLiteral(R"({"code": 623})"));
    }
    void cachedPlaceFallsBackToNothing() {
        QFETCH(DefaultsValue, stored);
        m_cache->set(stored, CurrentLocationRepo::kCacheKey);
        QVERIFY(!m_repo->cachedCurrentLocation());
    }

    void requestTimeDefaultsToTheDistantPast() {
        QVERIFY(m_repo->isCacheStale());
        // A value that is not a date under the request-time key reads as the distant past, so the
        // cache stays stale.
        m_cache->set(DefaultsValue(QStringLiteral("yesterday")), QStringLiteral("mostRecentlyRequestedOn"));
        QVERIFY(m_repo->isCacheStale());
        // The clock handed in decides, not the repository's own.
        m_cache->setMostRecentlyRequestedOn(m_bench->now);
        // The clock handed to isCacheStale decides, giving fresh at exactly 600 s and stale at 601
        // s from the stored time.
        QVERIFY(!m_repo->isCacheStale([&] { return m_bench->now.addSecs(600); }));
        QVERIFY(m_repo->isCacheStale([&] { return m_bench->now.addSecs(601); }));
    }

    void withoutACacheEveryPositionAsks() {
        answerWith(place("Paris", "623"));
        // Without a store the repository always reports stale and keeps no place, so the same
        // position asks twice.
        m_repo = std::make_unique<CurrentLocationRepo>(m_bench->api, m_bench->clock(), nullptr);
        QVERIFY(m_repo->isCacheStale());
        QVERIFY(positionReported(1, 2));
        QVERIFY(waitForAnswers(1));
        QVERIFY(m_lastAnswer);
        QVERIFY(!m_repo->cachedCurrentLocation());
        QVERIFY(positionReported(1, 2));
        QVERIFY(waitForAnswers(2));
        // m_cache is still the suite store opened in init; the storeless repository wrote nothing
        // to it.
        QVERIFY(!m_cache->object(CurrentLocationRepo::kCacheKey));
    }

    // An answer arriving after the repository is gone still reaches the caller and stores nothing.
    void answerAfterTheRepositoryIsGone() {
        m_bench->server.script("GET", gatewayPath(kCoordinates),
                               ScriptedResponse(200, bytes(encodeJson(place("Paris", "623")))).held());
        QVERIFY(positionReported(1, 2));
        QVERIFY(spinUntil([&] { return coordinateRequests() == 1; }));
        // The repository is destroyed while its request is held, before any answer.
        m_repo.reset();
        m_bench->server.releaseHeld();
        QVERIFY(waitForAnswers(1));
        QVERIFY(m_lastAnswer && m_lastAnswer->locationName == std::optional<std::string>("Paris"));
        QVERIFY(!m_cache->object(CurrentLocationRepo::kCacheKey));
        // The request time written at sending stays, since no repository is left to write anything
        // when the answer comes.
        QCOMPARE(m_cache->mostRecentlyRequestedOn(), m_bench->now);
    }

    // A caller that is destroyed while its request is in flight never hears the answer; the repository,
    // if still there, caches it and clears pendingRequest all the same. With the repository gone too,
    // nothing is touched at all.
    void answerAfterTheCallerIsGone_data() {
        QTest::addColumn<bool>("dropRepository");
        QTest::newRow("repository kept") << false;
        QTest::newRow("repository destroyed too") << true;
    }
    void answerAfterTheCallerIsGone() {
        QFETCH(bool, dropRepository);
        const Location paris = place("Paris", "623");
        m_bench->server.script("GET", gatewayPath(kCoordinates),
                               ScriptedResponse(200, bytes(encodeJson(paris))).held());
        int finishedReplies = 0;
        // A context object for the connection, so the counter's connection is undone when the test
        // returns.
        const QObject counting;
        QObject::connect(&m_bench->urlSession, &QNetworkAccessManager::finished, &counting,
                         [&] { ++finishedReplies; });
        int calls = 0;
        // The caller is the completion's context; resetting it before the reply arrives must keep
        // the completion from ever running.
        auto caller = std::make_unique<QObject>();
        QVERIFY(m_repo->beginPendingRequest());
        m_repo->fetchCurrentLocation(QStringLiteral("48.8566"), QStringLiteral("2.3522"), caller.get(),
                                     [&calls](std::optional<Location>) { ++calls; });
        QVERIFY(spinUntil([&] { return coordinateRequests() == 1; }));
        caller.reset();
        if (dropRepository)
            m_repo.reset();
        m_bench->server.releaseHeld();
        // The manager hears of the finished reply before the repository's handler runs, within one signal.
        QVERIFY(spinUntil([&] { return finishedReplies == 1; }));

        QCOMPARE(calls, 0);
        if (dropRepository) {
            QVERIFY(!m_cache->object(CurrentLocationRepo::kCacheKey));
            return;
        }
        QVERIFY(!m_repo->pendingRequest());
        QVERIFY(m_repo->cachedCurrentLocation() && *m_repo->cachedCurrentLocation() == paris);
    }

    // Only the first begin succeeds; a second fails until the flag is cleared with
    // setPendingRequest(false).
    void beginPendingRequestIsOneStep() {
        QVERIFY(!m_repo->pendingRequest());
        QVERIFY(m_repo->beginPendingRequest());
        QVERIFY(!m_repo->beginPendingRequest());
        m_repo->setPendingRequest(false);
        QVERIFY(m_repo->beginPendingRequest());
    }
};

QTEST_GUILESS_MAIN(CurrentLocationRepoTest)
#include "current_location_repo_test.moc"
