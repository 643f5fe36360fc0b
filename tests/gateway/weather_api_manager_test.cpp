/*
 * Tests the weather facade against a local HTTPS test server that records every request and
 * answers from a script. For each test function and data row, init builds a fresh server, a
 * network session, a gateway client that trusts the server's CA file, an in-memory preference
 * store and the facade over them; cleanup takes them down again in a fixed order. Awaited facade
 * calls are driven through await, and callback calls through runUntilDone wrappers. Each test then
 * checks either the recorded request (method, path, sorted query items, body) or the value or
 * error the facade handed back.
 */
#include "gateway/weather_api_manager.h"
#include "gateway_test_support.h"
#include "platform/locale_facts.h"
#include "platform/sqlite_defaults_store.h"
#include "repo/key_value_storage.h"

#include <QtTest>

// These declarations let the types serve as QTest data columns and be read back with QFETCH in the
// data-driven tests below.
Q_DECLARE_METATYPE(kivo::test::ScriptedResponse)
Q_DECLARE_METATYPE(std::optional<kivo::KivoServiceError>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

using namespace kivo;
using namespace kivo::test;

namespace {

// The key given to the facade's endpoint; kPrefix below has to embed the same text, because
// urlLayout and every expected path are compared against it.
const QString kKey = QStringLiteral("H4TQ7ZKM2XPB9WDC6RJF8NVG");
// The path prefix the facade is expected to put before every route, carrying the key as a path
// segment rather than as a query item.
const QString kPrefix = QStringLiteral("/aa_service=server7/aa_apikey=H4FI5DZR0QAC6AXE8QPF0PZH/s9/");
// Base path of the location routes; search, coordinates, info, saving and deleting all extend it
// or use it as it stands.
const QString kLocation = kPrefix + QStringLiteral("weather/location");
// The vendor identifier the facade reads through its callback on each request; tests expect it
// back as the idfv query item.
const QString kVendor = QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");

using Query = QList<QPair<QString, QString>>;

// Sorting by name and then by value makes a query comparison independent of the order in which the
// facade appended its items.
Query sorted(Query query) {
    std::sort(query.begin(), query.end());
    return query;
}

// One location used both as the body a save sends and as the answer coordinates expect; equality
// after a JSON round trip checks that every set field survives.
Location sampleLocation() {
    Location location;
    location.locationName = "San Francisco";
    location.code = "347629";
    location.provider = "accuweather";
    location.locationType = "city";
    location.id = "66a1";
    return location;
}

// Encodes a record with encodeJson so that the same bytes can script a server answer and predict
// the body the facade sends.
QByteArray json(const auto& record) {
    return QByteArray::fromStdString(encodeJson(record));
}

// Fields are set to values other than their defaults, so a decoded answer that equals this one
// proves that decoding took place.
WeatherDataDTO sampleInfo() {
    WeatherDataDTO info;
    info.expires = "2026-12-13T15:00:00.000+0000";
    info.locationName = "San Francisco";
    return info;
}

// Sample daily document; the same bytes scripted on the server must decode back equal to it.
DailyItemForecast sampleDaily() {
    DailyItemForecast daily;
    daily.source = "accuweather";
    daily.expires = "2026-12-13T15:00:00.000+0000";
    return daily;
}

// A gateway client that answers the completion operations from a script, to drive the facade's own
// rules where the network cannot: a completion that arrives twice.
class TwiceCompletingService final : public KivoAppsServerServiceProtocol {
public:
    // Both completions are queued on a zero-delay timer, so neither runs inside the call: first a
    // success carrying sampleInfo, then a not-found error. The facade is expected to keep the
    // first and ignore the second.
    void get(const QString&, const std::optional<QueryParameters>&, ServiceCompletion completion,
             RequestPriority) override {
        QTimer::singleShot(0, [completion] {
            completion(ServiceResponse{json(sampleInfo()), 200}, std::nullopt);
            completion(std::nullopt, KivoServiceError::notFoundError());
        });
    }
    // Put, post and delete never complete; the test that uses this client only reaches get.
    void put(const QString&, const std::optional<QByteArray>&, const std::optional<QueryParameters>&,
             ServiceCompletion) override {}
    void post(const QString&, const std::optional<QByteArray>&, const std::optional<QueryParameters>&,
              const QString&, ServiceCompletion) override {}
    void del(const QString&, const std::optional<QByteArray>&, const std::optional<QueryParameters>&,
             ServiceCompletion) override {}
    // The awaited variants fail at once with otherError, so nothing reaches the network.
    QCoro::Task<TransferResult> getAsync(QString, std::optional<QueryParameters>, CancellationToken,
                                         RequestPriority) override {
        co_return RequestError(KivoServiceError::otherError());
    }
    QCoro::Task<TransferResult> postAsync(QString, std::optional<QByteArray>, std::optional<QueryParameters>,
                                          QString, CancellationToken) override {
        co_return RequestError(KivoServiceError::otherError());
    }
};

} // namespace

// The fixture members are rebuilt by init for each test function and data row, so no scripted
// answer, stored preference or vendor change carries over.
class WeatherAPIManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpsServer> server;
    // The gateway client below receives this session as a raw pointer, so the session must outlive
    // it; cleanup resets api before session.
    std::unique_ptr<QNetworkAccessManager> session;
    // Shared, because each WeatherServices built here also holds the client.
    std::shared_ptr<KivoAppsServerAPIManager> api;
    std::shared_ptr<KeyValueStorage> preferences;
    std::unique_ptr<WeatherAPIManager> weather;
    // The facade's vendor callback captures this and reads the member live, so a test that clears
    // it changes what the next request sends; init puts it back.
    QString vendor = kVendor;

    // Blocks the test on an awaited facade call through awaitTask and returns its result.
    template <class T> T await(QCoro::Task<T> task) { return awaitTask(std::move(task)); }

    // Wraps the callback form of the coordinates lookup: runUntilDone spins until done is called,
    // and the pair holds whatever the completion handed over, both halves empty if it never ran.
    std::pair<std::optional<Location>, std::optional<KivoServiceError>> coordinates(const QString& lat,
                                                                                    const QString& lon) {
        std::pair<std::optional<Location>, std::optional<KivoServiceError>> answer;
        runUntilDone([&](auto done) {
            weather->locationForCoordinates(lat, lon, this, [&, done](auto location, auto error) {
                answer = {std::move(location), std::move(error)};
                done();
            });
        });
        return answer;
    }

    // The optional stays empty if the completion never came, which savedLocationsAnswers checks.
    std::optional<ServiceResult<LocationList>> saved(int page) {
        std::optional<ServiceResult<LocationList>> answer;
        runUntilDone([&](auto done) {
            weather->savedLocations(page, this, [&, done](ServiceResult<LocationList> result) {
                answer.emplace(std::move(result));
                done();
            });
        });
        return answer;
    }

    // Stays false when the completion never runs, so a missing answer counts as a failed save.
    bool add(const Location& location) {
        bool success = false;
        runUntilDone([&](auto done) {
            weather->addLocation(location, this, [&, done](bool ok) {
                success = ok;
                done();
            });
        });
        return success;
    }

    // Also checks that the answer never arrives inside the call.
    bool remove(const QString& id) {
        // inside is true only until deleteLocation returns; a completion that ran synchronously
        // records this through calledInside, and that run counts as a failure.
        bool success = false;
        bool inside = true;
        bool calledInside = false;
        runUntilDone([&](auto done) {
            weather->deleteLocation(id, this, [&, done](bool ok) {
                success = ok;
                calledInside = inside;
                done();
            });
            inside = false;
        });
        if (calledInside)
            qWarning("deleteLocation answered inside the call");
        return success && !calledInside;
    }

    // A held answer is ended by a short time-out; every other request keeps the default, so a slow
    // machine cannot turn an ordinary answer into a time-out.
    void answerEveryRequestWith(const ScriptedResponse& response) {
        server->setFallback(response);
        // Example: a held() answer gets a 200 ms limit, so it ends as a time-out quickly; every
        // other answer gets kDefaultRequestTimeout.
        api->setRequestTimeout(response.hold ? std::chrono::milliseconds(200) : kDefaultRequestTimeout);
    }

    // Returns a reference to a static, so the record outlives the call. A count other than one
    // only logs a warning; the comparisons that follow then fail against the last request, or
    // against an empty record when there was none.
    const RecordedRequest& onlyRequest() {
        static RecordedRequest last;
        const auto all = server->requests();
        if (all.size() != 1)
            qWarning("expected one request, got %d", int(all.size()));
        last = all.empty() ? RecordedRequest{} : all.back();
        return last;
    }

private slots:
    // The locale is set first, so that the preference store made below takes its unit defaults
    // from a Celsius device.
    void init() {
        platform::setLocaleFacts(platform::localeFactsFor(QStringLiteral("en_GB")));
        server = std::make_unique<TestHttpsServer>();
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        session = std::make_unique<QNetworkAccessManager>();
        api = std::make_shared<KivoAppsServerAPIManager>(session.get());
        // The test server's certificate is signed by its own CA; without trusting that file, every
        // TLS handshake would fail before any request is recorded.
        QVERIFY(api->addTrustedCaFile(server->caFile()));
        // The reachability check is forced to true, so that no request depends on the machine's
        // network state.
        api->setNetworkReachability([] { return true; });
        preferences = std::make_shared<KeyValueStorage>(std::make_shared<platform::MemoryDefaultsStore>());
        vendor = kVendor;
        // The facade reads the vendor through a lambda that captures this, so it sees later edits
        // to the vendor member.
        weather = std::make_unique<WeatherAPIManager>(std::make_shared<WeatherServices>(api), preferences,
                                                      GatewayEndpoint{server->host(), kKey},
                                                      [this] { return vendor; });
    }

    // Held answers are released first, so no reply is still waiting when the client goes. Facade
    // and client are reset before the session they point into, and cached connections are cleared
    // before the server stops. The locale is cleared last, for the next test.
    void cleanup() {
        server->releaseHeld();
        weather.reset();
        api.reset();
        session->clearConnectionCache();
        session.reset();
        server.reset();
        platform::setLocaleFacts(std::nullopt);
    }

    // The prefix is the scheme, the server's host and port, and kPrefix; the location base adds
    // the location route to it.
    void urlLayout() {
        QCOMPARE(weather->prefix(), QStringLiteral("https://") + server->host() + kPrefix);
        QCOMPARE(weather->locationBase(), weather->prefix() + QStringLiteral("weather/location"));
    }

    // Method, path and the exact set of query items of each of the eight requests.
    void requests_data() {
        // Each row names the call to make and the method, path and full query item set that
        // exactly one recorded request must show.
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<Query>("query");
        // The idfv and provider items that every location route carries; the forecast routes carry
        // idfv but no provider item.
        const Query location{{"idfv", kVendor}, {"provider", "accuweather"}};
        QTest::newRow("info, place code with language")
            << "info-specific" << QByteArray("GET") << kLocation + "/info"
            << (location + Query{{"codeType", "provider"}, {"code", "347629"}, {"language", "fr"}});
        // Country-code lookup with no language: the language item is left out entirely, not sent
        // empty.
        QTest::newRow("info, country code without language")
            << "info-default" << QByteArray("GET") << kLocation + "/info"
            << (location + Query{{"codeType", "countryCode"}, {"code", "US"}});
        // Forecasts send the code with a fixed upper-case codeType, the day count, and metric
        // taken from the en_GB locale set in init.
        QTest::newRow("daily") << "daily" << QByteArray("GET") << kPrefix + "weather/forecast/daily"
                               << Query{{"idfv", kVendor}, {"codeType", "ACCUWEATHER"}, {"code", "347629"},
                                        {"days", "15"},    {"language", "en-GB"},       {"metric", "true"}};
        QTest::newRow("hourly without language")
            << "hourly" << QByteArray("GET") << kPrefix + "weather/forecast/hourly"
            << Query{{"idfv", kVendor},
                     {"codeType", "ACCUWEATHER"},
                     {"code", "347629"},
                     {"hours", "120"},
                     {"metric", "true"}};
        // The ampersand and spaces in the keyword must arrive decoded as one item, not split into
        // two.
        QTest::newRow("keyword search") << "search" << QByteArray("GET") << kLocation + "/search"
                                        << (location + Query{{"keyword", "San Fran & co"}});
        // Coordinates are shortened before sending: 37.7749 becomes 37.77 and -122.4194 becomes
        // -122.42, joined by a colon.
        QTest::newRow("coordinates search")
            << "coordinates" << QByteArray("GET") << kLocation + "/coordinates/search"
            << (location + Query{{"latLong", "37.77:-122.42"}});
        // Page 2 is sent as given, together with a fixed page size of 8, newest first by creation
        // time.
        QTest::newRow("saved locations, page 2")
            << "saved" << QByteArray("GET") << kLocation
            << (location +
                Query{{"page", "2"}, {"pageSize", "8"}, {"sortDirection", "DESC"}, {"sortBy", "createdAt"}});
        // A save carries only the location items in its query; the JSON body is checked separately
        // in requests.
        QTest::newRow("save") << "add" << QByteArray("POST") << kLocation << location;
        QTest::newRow("delete") << "delete" << QByteArray("DELETE") << kLocation + "/abc" << location;
        // An empty vendor still sends idfv, with an empty value, rather than dropping the item.
        QTest::newRow("empty vendor identifier is sent as an empty item")
            << "no-vendor" << QByteArray("GET") << kLocation + "/search"
            << Query{{"idfv", ""}, {"provider", "accuweather"}, {"keyword", "x"}};
    }
    void requests() {
        QFETCH(QString, request);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(Query, query);
        // One 200 answer serves every request; the results are ignored and only the recorded
        // request is checked.
        server->setFallback(ScriptedResponse(200, "{}"));

        if (request == "info-specific")
            await(weather->weatherInformation("347629", WeatherDataType::specificLocation,
                                              QStringLiteral("fr")));
        else if (request == "info-default")
            await(weather->weatherInformation("US", WeatherDataType::defaultLocation, std::nullopt));
        else if (request == "daily")
            await(weather->dailyForecast("347629", 15, QStringLiteral("en-GB")));
        else if (request == "hourly")
            await(weather->hourlyForecast("347629", 120, std::nullopt));
        else if (request == "search")
            await(weather->searchLocations("San Fran & co"));
        else if (request == "coordinates")
            coordinates(coordinateText(37.7749), coordinateText(-122.4194));
        else if (request == "saved")
            saved(2);
        else if (request == "add")
            QVERIFY(add(sampleLocation()));
        else if (request == "delete")
            QVERIFY(remove("abc"));
        else if (request == "no-vendor") {
            // The vendor is cleared before the call, which is enough because the facade reads it
            // when it builds the request.
            vendor.clear();
            await(weather->searchLocations("x"));
        }

        const RecordedRequest& sent = onlyRequest();
        QCOMPARE(sent.method, method);
        QCOMPARE(sent.path, path);
        // The recorded query is sorted on the server's side and the expected one here, so only the
        // set of items matters.
        QCOMPARE(sent.sortedQuery(), sorted(query));
        if (request == "add") {
            // A save declares JSON and sends exactly the encoded location, which also decodes back
            // equal to the sample.
            QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
            QCOMPARE(sent.body, json(sampleLocation()));
            QCOMPARE(decodeJson<Location>(sent.body.toStdString()).value(), sampleLocation());
        }
        // A delete sends no body at all.
        if (request == "delete")
            QCOMPARE(sent.body, QByteArray());
    }

    // The device's position leaves the app no finer than two decimals (about a kilometre).
    void coordinatesTravelRoundedToAKilometre_data() {
        // Rows pair the text handed to the coordinates call with the latLong value the server must
        // receive.
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        QTest::addColumn<QString>("latLong");
        // 38.7223456 rounds to 38.72 and -9.1393123 to -9.14.
        QTest::newRow("full precision")
            << coordinateText(38.7223456) << coordinateText(-9.1393123) << "38.72:-9.14";
        // Already coarse text is sent without padding: "2" stays "2", not "2.00".
        QTest::newRow("already coarse") << "48.85"
                                        << "2"
                                        << "48.85:2";
        // 0.125 is exact in binary, so this row checks a true half: it goes to 0.13, and -0.125
        // goes to -0.13.
        QTest::newRow("rounds half away from zero") << "0.125"
                                                    << "-0.125"
                                                    << "0.13:-0.13";
        // -0.001 rounds to zero and is sent as "0", not "-0"; 179.999 rounds up to "180".
        QTest::newRow("a tiny negative is plain zero") << "-0.001"
                                                       << "179.999"
                                                       << "0:180";
        // Text that is not a number is passed through unchanged.
        QTest::newRow("not a number is left to the gateway") << "north"
                                                             << "nan"
                                                             << "north:nan";
    }
    void coordinatesTravelRoundedToAKilometre() {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, latLong);
        // A 404 is answered, since only the sent query matters here.
        server->setFallback(ScriptedResponse(404));
        coordinates(latitude, longitude);
        QCOMPARE(onlyRequest().queryValue(QStringLiteral("latLong")), latLong);
    }

    // The search keyword is whatever the user typed: it travels only percent-encoded, so no character
    // of it can end the query item, add another or break the request line, and the gateway reads back
    // exactly the typed text (as UTF-8; a lone surrogate, which has no UTF-8 form, as Qt's "?", itself
    // percent-encoded).
    void oddKeywordsTravelOnlyPercentEncoded_data() {
        // Each row pairs a typed keyword with the bytes the server must read back after
        // percent-decoding.
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QByteArray>("arrives");
        const auto same = [](const QString& text) { return text.toUtf8(); };
        // Decomposed accents: base letters followed by combining marks, which must not be merged
        // or reordered.
        const QString combining = QStringLiteral("Lisbo\u0301a\u0303\u0323");
        // Right-to-left text wrapped in an override and a pop-formatting mark.
        const QString rtl = QStringLiteral("\u202Eتل أبيب\u202C");
        const QString emoji = QStringLiteral("🌧️🏳️‍🌈 Paris");
        // Characters that could end the query item, start a fragment, add an item or break the
        // request line if sent raw.
        const QString breakers = QStringLiteral("a&keyword=b#c?d%e+f g/h=\r\n");
        // The NUL is appended as a QChar, because a literal would end the string at that point.
        QString nul = QStringLiteral("Li");
        nul += QChar(u'\0');
        nul += QStringLiteral("sbon");
        // 0xD83C is a high surrogate with no low surrogate after it.
        QString lone = QStringLiteral("Lis");
        lone += QChar(char16_t(0xD83C));
        lone += QStringLiteral("bon");
        QString long_;
        // Repeats the three samples until the keyword reaches 600 UTF-16 units.
        while (long_.size() < 600)
            long_ += combining + rtl + emoji;
        QTest::newRow("combining marks") << combining << same(combining);
        QTest::newRow("right-to-left with embedding marks") << rtl << same(rtl);
        QTest::newRow("emoji with joiners") << emoji << same(emoji);
        QTest::newRow("query and line breakers") << breakers << same(breakers);
        // The byte array is given an explicit length of 7, so the NUL byte is kept.
        QTest::newRow("NUL") << nul << QByteArray("Li\0sbon", 7);
        QTest::newRow("lone surrogate") << lone << QByteArray("Lis?bon");
        QTest::newRow("long mixed") << long_ << same(long_);
    }
    // The keyword's raw value is cut from the request target, from after "keyword=" (8 bytes) to
    // the next '&' or the end of the target.
    void oddKeywordsTravelOnlyPercentEncoded() {
        QFETCH(QString, keyword);
        QFETCH(QByteArray, arrives);
        server->setFallback(ScriptedResponse(200, "{}"));
        await(weather->searchLocations(keyword));

        const RecordedRequest& sent = onlyRequest();
        QCOMPARE(sent.path, kLocation + "/search");
        const qsizetype at = sent.target.indexOf("keyword=");
        QVERIFY(at > 0);
        qsizetype end = sent.target.indexOf('&', at);
        if (end < 0)
            end = sent.target.size();
        const QByteArray value = sent.target.mid(at + 8, end - at - 8);
        // Allowed raw are letters, digits and a few marks that cannot end or add an item; '&',
        // '=', '+', '#', '?', space and a bare '%' are left out, so each of them must arrive as an
        // upper-case %XX escape.
        static const QRegularExpression plain(QStringLiteral("^([A-Za-z0-9._~!$'()*,;:@/-]|%[0-9A-F]{2})*$"));
        // Only the first 200 bytes go into the failure message, to keep the long row readable.
        QVERIFY2(plain.match(QString::fromLatin1(value)).hasMatch(), value.left(200).constData());
        // Decoding the escapes must give back exactly the expected bytes, which checks that
        // nothing was encoded twice or dropped.
        QCOMPARE(QByteArray::fromPercentEncoding(value), arrives);
        // The other items are untouched by it.
        QCOMPARE(sent.queryValue(QStringLiteral("provider")), QStringLiteral("accuweather"));
        // Checking idfv and provider shows that the keyword's characters did not end its item or
        // overwrite another one.
        QCOMPARE(sent.queryValue(QStringLiteral("idfv")), kVendor);
    }

    // A keyword far longer than any request line a server takes (10 KB of text, several times that
    // encoded) ends as a failure value, not a crash or a hang.
    void aTenKilobyteKeywordFailsAsAValue() {
        server->setFallback(ScriptedResponse(200, "{}"));
        // 10240 'x' characters plus 'ü', whose UTF-8 form is two bytes, so a request that arrives
        // must carry it as %C3%BC.
        const QString keyword = QString(10 * 1024, QLatin1Char('x')) + QStringLiteral("ü");
        const auto result = await(weather->searchLocations(keyword));
        // The server refuses a request line that long, or answers it; either way the caller gets a value.
        if (!result)
            QVERIFY(!isCancelled(result.error()));
        // The raw UTF-8 bytes of 'ü' must appear in no recorded target, even if the server
        // recorded only part of the request.
        for (const RecordedRequest& sent : server->requests())
            QVERIFY(!sent.target.contains("\xC3\xBC"));
    }

    void metricFollowsTheUnitPreference_data() {
        // Rows pair a device locale and an optional stored unit choice with the metric value both
        // forecast requests must carry.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<std::optional<bool>>("storedMetric");
        QTest::addColumn<QString>("metric");
        // With nothing stored, the locale decides: en_GB sends true and en_US sends false.
        QTest::newRow("never stored, Celsius device") << "en_GB" << std::optional<bool>() << "true";
        QTest::newRow("never stored, Fahrenheit device") << "en_US" << std::optional<bool>() << "false";
        // A stored choice wins over the locale in both directions.
        QTest::newRow("stored imperial on a Celsius device") << "fr_FR" << std::optional(false) << "false";
        QTest::newRow("stored metric on a Fahrenheit device") << "en_US" << std::optional(true) << "true";
    }
    void metricFollowsTheUnitPreference() {
        QFETCH(QString, locale);
        QFETCH(std::optional<bool>, storedMetric);
        QFETCH(QString, metric);
        // The store takes the device's facts when it is made.
        preferences = std::make_shared<KeyValueStorage>(std::make_shared<platform::MemoryDefaultsStore>(),
                                                        platform::localeFactsFor(locale));
        // The facade is rebuilt so that it reads the new store instead of the one init made.
        weather = std::make_unique<WeatherAPIManager>(std::make_shared<WeatherServices>(api), preferences,
                                                      GatewayEndpoint{server->host(), kKey},
                                                      [this] { return vendor; });
        if (storedMetric)
            preferences->setUnitSystem(*storedMetric ? DeviceUnitSystem::metric : DeviceUnitSystem::imperial);
        server->setFallback(ScriptedResponse(200, "{}"));
        await(weather->dailyForecast("1", 15, std::nullopt));
        await(weather->hourlyForecast("1", 120, std::nullopt));
        const auto sent = server->requests();
        // Two requests, daily then hourly, and both must agree on the unit.
        QCOMPARE(sent.size(), 2u);
        QCOMPARE(sent[0].queryValue("metric"), metric);
        QCOMPARE(sent[1].queryValue("metric"), metric);
    }

    void infoAnswers_data() {
        // Rows pair a scripted answer with the error the info route must report, or none for the
        // document.
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<std::optional<KivoServiceError>>("error");
        using E = KivoServiceError;
        // The info route folds most failures into corruptedDataError; only 400, 401 and 404 keep
        // an error of their own.
        QTest::newRow("document") << ScriptedResponse(200, json(sampleInfo())) << std::optional<E>();
        // A valid document under a 500 status is still reported as an error, not returned as data.
        QTest::newRow("500 with a document is not the document")
            << ScriptedResponse(500, json(sampleInfo())) << std::optional(E::corruptedDataError());
        QTest::newRow("empty body") << ScriptedResponse(200, "") << std::optional(E::corruptedDataError());
        QTest::newRow("500 html") << ScriptedResponse(500, "<html/>")
                                  << std::optional(E::corruptedDataError());
        QTest::newRow("wrong type") << ScriptedResponse(200, R"({"expires":5})")
                                    << std::optional(E::corruptedDataError());
        QTest::newRow("400 without payload")
            << ScriptedResponse(400, "bad") << std::optional(E::validationError());
        QTest::newRow("401") << ScriptedResponse(401, "") << std::optional(E::authorisationError());
        QTest::newRow("404") << ScriptedResponse(404, "") << std::optional(E::notFoundError());
        // held() keeps the answer back, so the 200 ms limit set by answerEveryRequestWith ends it
        // as a time-out.
        QTest::newRow("time-out") << ScriptedResponse(200, "{}").held()
                                  << std::optional(E::corruptedDataError());
        // A connection dropped without an answer is reported the same way as a time-out.
        QTest::newRow("dropped") << ScriptedResponse(200, "{}").dropped()
                                 << std::optional(E::corruptedDataError());
    }
    void infoAnswers() {
        QFETCH(ScriptedResponse, response);
        QFETCH(std::optional<KivoServiceError>, error);
        answerEveryRequestWith(response);
        const auto result =
            await(weather->weatherInformation("1", WeatherDataType::specificLocation, std::nullopt));
        // With an error row, the result must fail with exactly that error; otherwise it must equal
        // the sample document.
        if (error) {
            QVERIFY(!result.ok());
            QCOMPARE(result.error(), *error);
        } else {
            QVERIFY(result.ok());
            QCOMPARE(result.value(), sampleInfo());
        }
    }

    // The host here is never contacted, because TwiceCompletingService answers from its zero
    // timer. The success from the first completion must stand, and the second must neither replace
    // it nor resume the awaiting task again.
    void infoIgnoresASecondCompletion() {
        WeatherAPIManager twice(std::make_shared<WeatherServices>(std::make_shared<TwiceCompletingService>()),
                                preferences, GatewayEndpoint{"gateway.test", kKey}, [] { return kVendor; });
        const auto result =
            await(twice.weatherInformation("1", WeatherDataType::specificLocation, std::nullopt));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), sampleInfo());
    }

    // The daily request stands for the three awaited document requests (daily, hourly, keyword search),
    // which share one path; each is also checked for a document and a decoding error.
    void awaitedDocumentAnswers_data() {
        // Rows pair a scripted answer with the outcome of the daily request: the document, a JSON
        // decoding error, or a gateway error named by describe().
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<QString>("expected"); // "document", "decoding" or the KivoServiceError name
        QTest::newRow("document") << ScriptedResponse(200, json(sampleDaily())) << "document";
        QTest::newRow("empty body is a decoding error") << ScriptedResponse(200, "") << "decoding";
        QTest::newRow("500 html is a decoding error") << ScriptedResponse(500, "<html/>") << "decoding";
        // A 400 keeps its body as the validation error's payload.
        QTest::newRow("400 carries the body") << ScriptedResponse(400, "why") << "validationError";
        QTest::newRow("401") << ScriptedResponse(401, "") << "authorisationError";
        QTest::newRow("404") << ScriptedResponse(404, "") << "notFoundError";
        // On this path a time-out is otherError, unlike the info route, which reports
        // corruptedDataError.
        QTest::newRow("time-out") << ScriptedResponse(200, "{}").held() << "otherError";
    }
    void awaitedDocumentAnswers() {
        QFETCH(ScriptedResponse, response);
        QFETCH(QString, expected);
        answerEveryRequestWith(response);
        const auto daily = await(weather->dailyForecast("1", 15, std::nullopt));
        if (expected == "document") {
            QVERIFY(daily.ok());
            QCOMPARE(daily.value(), sampleDaily());
        } else if (expected == "decoding") {
            QVERIFY(!daily.ok());
            // A decoding failure is told apart from a gateway error by the JsonError alternative
            // of the error variant.
            QVERIFY(std::holds_alternative<JsonError>(daily.error()));
        } else {
            QVERIFY(!daily.ok());
            QCOMPARE(describe(daily.error()), expected);
            if (expected == "validationError")
                QCOMPARE(std::get<KivoServiceError>(daily.error()), KivoServiceError::validationError("why"));
        }
        // For the document and decoding rows, hourly and search get answers of their own kind and
        // must succeed or fail the same way as daily.
        if (expected == "document" || expected == "decoding") {
            server->setFallback(
                ScriptedResponse(200, expected == "document" ? json(HourlyItemForecast{}) : ""));
            QCOMPARE(await(weather->hourlyForecast("1", 120, std::nullopt)).ok(), expected == "document");
            server->setFallback(ScriptedResponse(200, expected == "document" ? json(LocationList{}) : ""));
            QCOMPARE(await(weather->searchLocations("abc")).ok(), expected == "document");
        }
    }

    void coordinatesAnswers_data() {
        // Rows pair an answer with whether a place comes back and the error, if any, that the
        // completion hands over.
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("location");
        QTest::addColumn<std::optional<KivoServiceError>>("error");
        using E = KivoServiceError;
        QTest::newRow("place") << ScriptedResponse(200, json(sampleLocation())) << true << std::optional<E>();
        // A JSON array where an object is expected does not decode.
        QTest::newRow("undecodable") << ScriptedResponse(200, "[]") << false
                                     << std::optional(E::corruptedDataError());
        // A default answer that is held only ever ends by time-out, which this route reports as
        // corruptedDataError.
        QTest::newRow("no body (time-out)")
            << ScriptedResponse().held() << false << std::optional(E::corruptedDataError());
        QTest::newRow("401") << ScriptedResponse(401, "{}") << false
                             << std::optional(E::authorisationError());
    }
    void coordinatesAnswers() {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, location);
        QFETCH(std::optional<KivoServiceError>, error);
        answerEveryRequestWith(response);
        // The place and the error are compared separately, so a completion that sends both would
        // fail one check or the other.
        const auto [place, failure] = coordinates("1", "2");
        QCOMPARE(place.has_value(), location);
        if (location)
            QCOMPARE(*place, sampleLocation());
        QCOMPARE(failure, error);
    }

    void savedLocationsAnswers_data() {
        // Rows pair an answer with the error the saved-list route must report, or none for the
        // list.
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<std::optional<KivoServiceError>>("error");
        using E = KivoServiceError;
        LocationList list;
        list.locationList = std::vector<Location>{sampleLocation()};
        QTest::newRow("list") << ScriptedResponse(200, json(list)) << std::optional<E>();
        QTest::newRow("undecodable") << ScriptedResponse(200, "nope")
                                     << std::optional(E::corruptedDataError());
        // The gateway not reached, or failing itself, is told apart from a broken document.
        QTest::newRow("no answer (dropped)")
            << ScriptedResponse().dropped() << std::optional(E::otherError());
        QTest::newRow("gateway failure")
            << ScriptedResponse(502, json(list)) << std::optional(E::otherError());
        QTest::newRow("404") << ScriptedResponse(404, "") << std::optional(E::notFoundError());
    }
    void savedLocationsAnswers() {
        QFETCH(ScriptedResponse, response);
        QFETCH(std::optional<KivoServiceError>, error);
        answerEveryRequestWith(response);
        // The optional must hold a value, meaning the completion did run.
        const auto result = saved(1);
        QVERIFY(result.has_value());
        if (error) {
            QVERIFY(!result->ok());
            QCOMPARE(result->error(), *error);
        } else {
            QVERIFY(result->ok());
            // The list field is itself optional, so it is dereferenced before its size and first
            // element are read.
            QCOMPARE(result->value().locationList->size(), 1u);
            QCOMPARE(result->value().locationList->front(), sampleLocation());
        }
    }

    // Success is "no error and a body", whatever the body holds.
    void saveAndDeleteSuccess_data() {
        // Each answer is used for both a save and a delete, and both must report the same success.
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("success");
        QTest::newRow("200") << ScriptedResponse(200, "{}") << true;
        // A 201 with an empty body counts as a success.
        QTest::newRow("201 empty body") << ScriptedResponse(201, "") << true;
        QTest::newRow("500 saved or deleted nothing") << ScriptedResponse(500, "boom") << false;
        QTest::newRow("400") << ScriptedResponse(400, "{}") << false;
        QTest::newRow("404") << ScriptedResponse(404, "{}") << false;
        // A time-out ends either call with false.
        QTest::newRow("time-out") << ScriptedResponse(200, "{}").held() << false;
    }
    void saveAndDeleteSuccess() {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, success);
        answerEveryRequestWith(response);
        QCOMPARE(add(sampleLocation()), success);
        QCOMPARE(remove("abc"), success);
    }

    // An answer with a status outside 2xx is an error page or error document, never the document asked
    // for, on every route: the body is treated as one that does not decode.
    void errorStatusesAreNeverDocuments_data() {
        // Each route gets five rows, so 8 routes make 40; std::map orders the routes by name, and
        // the rows follow that order.
        QTest::addColumn<QString>("route");
        QTest::addColumn<ScriptedResponse>("response");
        const QByteArray errorDocument = R"({"error":"forced","message":"status forced by a fault switch"})";
        // A document each route would accept under a 2xx status, so the 502 and 429 rows show that
        // the status alone decides.
        const std::map<QString, QByteArray> documents{{"info", json(sampleInfo())},
                                                      {"daily", json(sampleDaily())},
                                                      {"hourly", json(HourlyItemForecast{})},
                                                      {"search", json(LocationList{})},
                                                      {"coordinates", json(sampleLocation())},
                                                      {"saved", json(LocationList{})},
                                                      {"add", json(sampleLocation())},
                                                      {"delete", R"({"deleted":true})"}};
        for (const auto& [route, document] : documents) {
            // The route name is turned into bytes so it can fill the %s in each row name.
            const QByteArray name = route.toUtf8();
            QTest::addRow("%s, 500 error document", name.constData())
                << route << ScriptedResponse(500, errorDocument);
            QTest::addRow("%s, 503 error document", name.constData())
                << route << ScriptedResponse(503, errorDocument);
            QTest::addRow("%s, 500 html", name.constData())
                << route << ScriptedResponse(500, "<html>oops</html>");
            QTest::addRow("%s, 502 carrying a document", name.constData())
                << route << ScriptedResponse(502, document);
            QTest::addRow("%s, 429 carrying a document", name.constData())
                << route << ScriptedResponse(429, document);
        }
    }
    void errorStatusesAreNeverDocuments() {
        QFETCH(QString, route);
        QFETCH(ScriptedResponse, response);
        answerEveryRequestWith(response);
        const auto isDecodingError = [](const auto& result) {
            return !result.ok() && std::holds_alternative<JsonError>(result.error());
        };
        if (route == "info") {
            const auto result =
                await(weather->weatherInformation("1", WeatherDataType::specificLocation, std::nullopt));
            QVERIFY(!result.ok());
            // The info route reports these as corruptedDataError, matching infoAnswers.
            QCOMPARE(result.error(), KivoServiceError::corruptedDataError());
        } else if (route == "daily") {
            QVERIFY(isDecodingError(await(weather->dailyForecast("1", 15, std::nullopt))));
        } else if (route == "hourly") {
            QVERIFY(isDecodingError(await(weather->hourlyForecast("1", 120, std::nullopt))));
        } else if (route == "search") {
            QVERIFY(isDecodingError(await(weather->searchLocations("abc"))));
        } else if (route == "coordinates") {
            const auto [place, failure] = coordinates("1", "2");
            QVERIFY(!place);
            QCOMPARE(failure, std::optional(KivoServiceError::corruptedDataError()));
        } else if (route == "saved") {
            // The list's caller shows the device's copy when the gateway fails, so a 5xx is named so.
            const auto result = saved(1);
            QVERIFY(result && !result->ok());
            // Example: 500, 502 and 503 give otherError, while 429 is treated as a document that
            // does not decode.
            QCOMPARE(result->error(), response.status >= 500 ? KivoServiceError::otherError()
                                                             : KivoServiceError::corruptedDataError());
        } else if (route == "add") {
            QVERIFY(!add(sampleLocation()));
        } else if (route == "delete") {
            QVERIFY(!remove("abc"));
        }
        // Exactly one request per row, so no route retries after an error status.
        QCOMPARE(server->requests().size(), 1u);
    }

    // The tool shows what the gateway answered to a save, including a refusal that came with 200.
    void saveHandsOverTheAnswer_data() {
        // Rows pair an answer with the save's success flag and the body handed to the tool, if
        // any.
        QTest::addColumn<ScriptedResponse>("response");
        QTest::addColumn<bool>("success");
        QTest::addColumn<std::optional<QByteArray>>("answer");
        const QByteArray full = R"({"saved":false,"reason":"limit","limit":8})";
        QTest::newRow("saved") << ScriptedResponse(200, json(sampleLocation())) << true
                               << std::optional(json(sampleLocation()));
        // A 200 whose body says nothing was saved still counts as success, and the body is handed
        // over so the refusal can be shown.
        QTest::newRow("list full") << ScriptedResponse(200, full) << true << std::optional(full);
        // Error statuses hand over their bodies too, together with false.
        QTest::newRow("500") << ScriptedResponse(500, "boom") << false << std::optional(QByteArray("boom"));
        QTest::newRow("404") << ScriptedResponse(404, "nf") << false << std::optional(QByteArray("nf"));
        // A time-out has no body to hand over.
        QTest::newRow("time-out") << ScriptedResponse(200, "{}").held() << false
                                  << std::optional<QByteArray>();
    }
    void saveHandsOverTheAnswer() {
        QFETCH(ScriptedResponse, response);
        QFETCH(bool, success);
        QFETCH(std::optional<QByteArray>, answer);
        answerEveryRequestWith(response);
        std::optional<std::pair<bool, std::optional<QByteArray>>> got;
        runUntilDone([&](auto done) {
            weather->saveLocation(sampleLocation(), this,
                                  [&, done](bool ok, const std::optional<QByteArray>& body) {
                                      got.emplace(ok, body);
                                      done();
                                  });
        });
        QVERIFY(got);
        QCOMPARE(got->first, success);
        QCOMPARE(got->second, answer);
    }

    // An id from the gateway is one path segment, whatever it contains.
    void deleteIdStaysOneSegment_data() {
        // Each row pairs an id with the exact request target expected, where an empty target means
        // that no request may be sent.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target"); // empty: nothing may be sent
        const QByteArray base = kLocation.toUtf8() + "/";
        // The fixed query tail of a delete: idfv first, then provider.
        const QByteArray query = "?idfv=" + kVendor.toUtf8() + "&provider=accuweather";
        QTest::newRow("plain") << "66a1" << base + "66a1" + query;
        // A slash inside the id is escaped as %2F, so it cannot add a path segment.
        QTest::newRow("slash") << "a/b" << base + "a%2Fb" + query;
        QTest::newRow("query and fragment") << "x?y#z" << base + "x%3Fy%23z" + query;
        QTest::newRow("climbing") << "../../admin" << base + "..%2F..%2Fadmin" + query;
        // '%' becomes %25 and a space becomes %20, so the gateway reads back the id as given.
        QTest::newRow("percent and space") << "50% off" << base + "50%25%20off" + query;
        // Ids that are only dot segments, or empty, are refused before sending, since they would
        // name the parent, the current or the base path.
        QTest::newRow("dot-dot") << ".." << QByteArray();
        QTest::newRow("dot") << "." << QByteArray();
        QTest::newRow("empty") << "" << QByteArray();
    }
    void deleteIdStaysOneSegment() {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        server->setFallback(ScriptedResponse(200, "{}"));
        // remove succeeds only for ids that were sent; a refused id reports false.
        QCOMPARE(remove(id), !target.isEmpty());
        const auto sent = server->requests();
        if (target.isEmpty()) {
            QVERIFY(sent.empty());
        } else {
            QCOMPARE(sent.size(), 1u);
            QCOMPARE(sent[0].target, target);
        }
    }

    // A superseded search: its request is aborted at the server and the result says cancelled.
    void cancelledSearchAbortsItsRequest() {
        // The search route is scripted with an answer marked endlessly() whose body is only "[".
        server->script("GET", kLocation + "/search", ScriptedResponse(200, "[").endlessly());
        CancellationSource search;
        const auto result = startTask(weather->searchLocations("Lis", search.token()));
        // The test waits until the request reaches the server, so the cancellation acts on a
        // request already under way.
        QVERIFY(spinUntil([&] { return server->requests().size() == 1; }));
        search.cancel();
        // startTask hands back a holder that fills when the task ends; the cancelled search must
        // end, and end with a cancelled error.
        QVERIFY(spinUntil([&] { return result->has_value(); }));
        QVERIFY(!(*result)->ok());
        QVERIFY(isCancelled((*result)->error()));
        // The server must see the response given up by the client, which shows that the request
        // was aborted and not merely left unread.
        QVERIFY(spinUntil([&] { return server->abandonedResponses() == 1; }));

        // A later search with a fresh source is untouched by the old cancellation.
        server->script("GET", kLocation + "/search", ScriptedResponse(200, json(LocationList{})));
        CancellationSource next;
        QVERIFY(await(weather->searchLocations("Lisb", next.token())).ok());
    }

    // A completion whose context has been destroyed is dropped, never called; a live context's is called.
    void completionsAreDroppedWithTheirContext_data() {
        // Every callback-form operation, plus a delete whose id is refused before anything is
        // sent.
        QTest::addColumn<QString>("operation");
        QTest::newRow("coordinates") << "coordinates";
        QTest::newRow("saved locations") << "saved";
        QTest::newRow("add") << "add";
        QTest::newRow("delete") << "delete";
        QTest::newRow("delete, id refused before sending") << "delete-refused";
    }
    void completionsAreDroppedWithTheirContext() {
        QFETCH(QString, operation);
        server->setFallback(ScriptedResponse(200, json(sampleLocation())));
        // Counts the replies the session finishes; the counting object is the connection's
        // context, so the connection ends with this test.
        int finishedReplies = 0;
        const QObject counting;
        connect(session.get(), &QNetworkAccessManager::finished, &counting, [&] { ++finishedReplies; });

        int dropped = 0;
        int delivered = 0;
        // count accepts any arguments, so it fits every completion's signature, and it adds to
        // whichever counter it was given.
        const auto start = [&](const QObject* context, int& calls) {
            const auto count = [&calls](auto&&...) { ++calls; };
            if (operation == "coordinates")
                weather->locationForCoordinates("1", "2", context, count);
            else if (operation == "saved")
                weather->savedLocations(1, context, count);
            else if (operation == "add")
                weather->addLocation(sampleLocation(), context, count);
            else
                weather->deleteLocation(operation == "delete" ? "abc" : "..", context, count);
        };
        // The owner is destroyed right after starting, before any reply can come in through the
        // event loop, so its completion must be dropped.
        auto owner = std::make_unique<QObject>();
        start(owner.get(), dropped);
        owner.reset();
        const QObject survivor;
        start(&survivor, delivered);

        // The survivor's completion arriving shows the operation works; the dropped one is checked
        // only after both have had their chance.
        QVERIFY(spinUntil([&] { return delivered == 1; }));
        // Both answers are in once the manager has finished both replies (it hears of each before the
        // completion does); the refused delete answers from a zero timer, which one more turns flushes.
        if (operation != "delete-refused")
            QVERIFY(spinUntil([&] { return finishedReplies == 2; }));
        // A zero-delay timer queued after the refused delete's runs after it, so once it fires the
        // delete's own answer has been dealt with.
        bool flushed = false;
        QTimer::singleShot(0, [&] { flushed = true; });
        QVERIFY(spinUntil([&] { return flushed; }));
        // After everything has been flushed, the destroyed context's completion must still not
        // have run, and the survivor's must have run once.
        QCOMPARE(dropped, 0);
        QCOMPARE(delivered, 1);
    }
};

// Runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code for
// the class declared in this file.
QTEST_GUILESS_MAIN(WeatherAPIManagerTest)
#include "weather_api_manager_test.moc"
