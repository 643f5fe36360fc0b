// Runs kivo-tool's client commands against a scripted gateway on loopback, as a maintainer would.

#include "model/json.h"
#include "platform/data_directory.h"
#include "repo/key_value_storage.h"
#include "support/process_run.h"
#include "support/test_https_server.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using namespace kivo::test;

namespace {

// Starts a scripted HTTPS gateway and a fresh data directory for each test, runs the kivo-tool
// executable as a child process against them, and checks its exit code, stdout, stderr and the
// requests the gateway recorded. The tool helper adds the gateway, CA file and data directory to
// every run, so tests pass only the command and its own arguments. Scripts on the server pick the
// answer by method and path, and requests() lists what arrived in order. Exit 0 means success, 1 a
// request or answer that failed, and 2 usage or settings the tool refused. kLocation is the path
// prefix that location requests are scripted and checked against.
const QString kLocation =
    QStringLiteral("/aa_service=server7/aa_apikey=H4FI5DZR0QAC6AXE8QPF0PZH/s9/weather/location");

// One place record whose encoded JSON serves both as a gateway answer and as the body the tool
// must send, so checks can compare encodings directly.
Location samplePlace() {
    Location place;
    place.locationName = "Lisbon";
    place.code = "274087";
    place.provider = "accuweather";
    place.id = "p-1";
    return place;
}

} // namespace

class KivoToolClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpsServer> server;
    // Recreated in init, so the device identifier, stored settings and cache the tool writes there
    // last for one test function only.
    std::unique_ptr<QTemporaryDir> data;

    // Connection options go after the caller's arguments, so a test's own options come first. With
    // withUser false no user or app id is passed, which is how a run without identity is produced.
    ProcessRun tool(QStringList arguments, bool withUser = true) {
        arguments << "--gateway" << server->host() << "--ca-file" << server->caFile() << "--data-dir"
                  << data->path();
        if (withUser)
            arguments << "--user-id"
                      << "user-42"
                      << "--app-id"
                      << "app-7";
        // KIVO_GATEWAY and KIVO_API_KEY are dropped from the child's environment, so those
        // variables, if set where the tests run, never reach the tool and the options alone pick
        // the gateway.
        ProcessOptions options;
        options.environment.remove("KIVO_GATEWAY");
        options.environment.remove("KIVO_API_KEY");
        return runProcess(QStringLiteral(KIVO_TOOL), arguments, options);
    }

private slots:
    // Each test gets a new server, so scripts, fallback and recorded requests start empty. A
    // server that failed to start fails the test with its error text.
    void init() {
        server = std::make_unique<TestHttpsServer>();
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        data = std::make_unique<QTemporaryDir>();
        QVERIFY(data->isValid());
    }
    void cleanup() {
        // The server is released before the directory. Both are built again by the next init.
        server.reset();
        data.reset();
    }

    // The keyword with a space arrives decoded as typed. User id, app id and schema version 2
    // travel as headers. The device identifier is an upper-case hex UUID (8-4-4-4-12 digits) sent
    // both as the kivo-idfv header and as the idfv query value. The gateway's list JSON is printed
    // unchanged.
    void searchSendsTheAppsHeadersAndPrintsTheList() {
        LocationList list;
        list.locationList = std::vector<Location>{samplePlace()};
        const QByteArray listJson = QByteArray::fromStdString(encodeJson(list));
        server->script("GET", kLocation + "/search", ScriptedResponse(200, listJson));
        const ProcessRun run = tool({"search", "Lis bon"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), listJson);

        const auto sent = server->requests();
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent[0].queryValue("keyword"), "Lis bon");
        QCOMPARE(sent[0].header("kivo-user-id"), "user-42");
        QCOMPARE(sent[0].header("kivo-app-id"), "app-7");
        QCOMPARE(sent[0].header("x-schema-version"), "2");
        const QByteArray idfv = sent[0].header("kivo-idfv");
        QVERIFY2(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                     .match(QString::fromLatin1(idfv))
                     .hasMatch(),
                 idfv.constData());
        QCOMPARE(sent[0].queryValue("idfv").toLatin1(), idfv);

        // The identifier is kept in the data directory: a second run sends the same one.
        tool({"search", "x"});
        // back() is the second run's request. An identifier made anew on each run would differ
        // here.
        QCOMPARE(server->requests().back().header("kivo-idfv"), idfv);
    }

    // Without a user id the request is still sent, but without the header. The scripted 401 is
    // reported as authorisationError next to a note on the missing Kivo-User-Id, and the run exits
    // 1.
    void withoutUserIdNoHeadersAreInstalled() {
        server->script("GET", kLocation + "/search", ScriptedResponse(401, ""));
        const ProcessRun run = tool({"search", "x"}, false);
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.err.contains("missing Kivo-User-Id"));
        QVERIFY(run.err.contains("authorisationError"));
        QVERIFY(!server->requests().front().hasHeader("kivo-user-id"));
    }

    // Coordinates go out as latLong "lat:long" with two decimals: 38.7223 becomes 38.72 and
    // -9.1393 becomes -9.14, a step of about a kilometre. A latitude of 91 or a NaN is refused as
    // usage with exit 2.
    void locateSendsCoordinatesRoundedToAKilometre() {
        server->script("GET", kLocation + "/coordinates/search",
                       ScriptedResponse(200, QByteArray::fromStdString(encodeJson(samplePlace()))));
        const ProcessRun run = tool({"locate", "38.7223", "-9.1393"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.trimmed(), QByteArray::fromStdString(encodeJson(samplePlace())));
        QCOMPARE(server->requests().front().queryValue("latLong"), "38.72:-9.14");

        QCOMPARE(tool({"locate", "91", "0"}).exitCode, 2);
        QCOMPARE(tool({"locate", "nan", "0"}).exitCode, 2);
    }

    // list passes --page as the page query value. add posts the file's JSON as the body. delete
    // puts the id in the path, and a 404 there exits 1.
    void placesListAddDelete() {
        LocationList page;
        page.locationList = std::vector<Location>{samplePlace()};
        server->script("GET", kLocation, ScriptedResponse(200, QByteArray::fromStdString(encodeJson(page))));
        server->script("POST", kLocation, ScriptedResponse(201, "{}"));
        server->script("DELETE", kLocation + "/p/1", ScriptedResponse(200, "{}"));

        ProcessRun run = tool({"places", "list", "--page", "3"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(server->requests().back().queryValue("page"), "3");

        // The place file sits in the test's data directory, so cleanup removes it with the rest.
        const QString file = data->filePath("place.json");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(encodeJson(samplePlace())));
        out.close();
        run = tool({"places", "add", file});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(server->requests().back().body, QByteArray::fromStdString(encodeJson(samplePlace())));

        run = tool({"places", "delete", "p/1"});
        QCOMPARE(run.exitCode, 0);
        // Only the raw target before the query is compared. When there is no '?', indexOf gives -1
        // and left(-1) keeps the whole target. The id "p/1" is percent-encoded as one path
        // segment, so its slash arrives as %2F rather than adding a level.
        QCOMPARE(server->requests().back().target.left(server->requests().back().target.indexOf('?')),
                 (kLocation + "/p%2F1").toUtf8());

        server->script("DELETE", kLocation + "/gone", ScriptedResponse(404, ""));
        run = tool({"places", "delete", "gone"});
        QCOMPARE(run.exitCode, 1);
    }

    // The fallback answers every request with 200 so the search succeeds. Pointing storage at the
    // same directory through ScopedDataDirectory then shows that --metric false was saved as the
    // imperial unit system.
    void metricOptionIsStored() {
        server->setFallback(ScriptedResponse(200, "{}"));
        QCOMPARE(tool({"search", "x", "--metric", "false"}).exitCode, 0);
        const platform::ScopedDataDirectory directory(data->path());
        QCOMPARE(KeyValueStorage::standard()->unitSystem(), DeviceUnitSystem::imperial);
    }

    // The info and daily answers carry an expiry far in the future, so the snapshot they form is
    // still valid when the second run asks again.
    void fetchFetchesInOrderThenAnswersFromTheCache() {
        const QString prefix = QStringLiteral("/aa_service=server7/aa_apikey=H4FI5DZR0QAC6AXE8QPF0PZH/s9/");
        WeatherDataDTO info;
        info.expires = "2099-01-01T00:00:00.000+0000";
        info.locationName = "Lisbon";
        DailyItemForecast daily;
        daily.source = "accuweather";
        daily.expires = "2099-01-01T00:00:00.000+0000";
        server->script("GET", kLocation + "/info",
                       ScriptedResponse(200, QByteArray::fromStdString(encodeJson(info))));
        server->script("GET", prefix + "weather/forecast/daily",
                       ScriptedResponse(200, QByteArray::fromStdString(encodeJson(daily))));
        server->script("GET", prefix + "weather/forecast/hourly", ScriptedResponse(500, "<html/>"));

        // --language goes into the info query and --metric false into the daily query. The hourly
        // answer is a 500 with a body that is not JSON.
        ProcessRun run = tool({"fetch", "274087", "--language", "pt-PT", "--metric", "false"});
        QCOMPARE(run.exitCode, 0);
        const auto snapshot = decodeJson<WeatherData>(run.out.trimmed().toStdString());
        QVERIFY(snapshot.ok());
        // The snapshot names the location by the code the fetch was given, not by the info's
        // locationName.
        QCOMPARE(snapshot->locationName, std::optional<std::string>("274087"));
        QCOMPARE(snapshot->dailyForecast, std::optional(daily));
        QVERIFY(!snapshot->hourlyForecast); // an undecodable hourly answer leaves the document out

        auto sent = server->requests();
        // Exactly three requests, in order: info with codeType provider, daily for 15 days, hourly
        // for 120 hours.
        QCOMPARE(sent.size(), 3u);
        QCOMPARE(sent[0].path, kLocation + "/info");
        QCOMPARE(sent[0].queryValue("codeType"), "provider");
        QCOMPARE(sent[0].queryValue("language"), "pt-PT");
        QCOMPARE(sent[1].path, prefix + "weather/forecast/daily");
        QCOMPARE(sent[1].queryValue("days"), "15");
        QCOMPARE(sent[1].queryValue("metric"), "false");
        QCOMPARE(sent[2].path, prefix + "weather/forecast/hourly");
        QCOMPARE(sent[2].queryValue("hours"), "120");

        // Not expired: the second run answers from the cache without a request.
        run = tool({"fetch", "274087"});
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(decodeJson<WeatherData>(run.out.trimmed().toStdString()).value(), snapshot.value());
        // The count staying at 3 shows the second run sent no request.
        QCOMPARE(server->requests().size(), 3u);

        // A failed snapshot request fails the fetch and sends no forecast request.
        server->clearRequests();
        server->script("GET", kLocation + "/info", ScriptedResponse(404, ""));
        // --type default makes the code a countryCode, as sent[0] shows. The info 404 fails the
        // run with exit 1.
        run = tool({"fetch", "US", "--type", "default"});
        QCOMPARE(run.exitCode, 1);
        sent = server->requests();
        // One request only: no forecast is asked for once the info failed.
        QCOMPARE(sent.size(), 1u);
        QCOMPARE(sent[0].queryValue("codeType"), "countryCode");
    }

    // An answer with a status outside 2xx is never a document, a save or a deletion: the tool fails
    // naming the status and the gateway's reason (the client's status map has no error for these, and
    // the body that came with them is no corrupted document), and caches nothing.
    void serverErrorsAreFailures_data() {
        // Each row holds the command, the method and path of its first request, and the stderr
        // text before the status. fetch says "failed: ", delete says "did not delete the place: ",
        // and the others print the tool's name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected"); // on stderr, before the status
        QTest::newRow("fetch") << QStringList{"fetch", "274087"} << "GET" << kLocation + "/info"
                               << "failed: ";
        QTest::newRow("search") << QStringList{"search", "x"} << "GET" << kLocation + "/search"
                                << "kivo-tool: ";
        QTest::newRow("locate") << QStringList{"locate", "1", "2"} << "GET"
                                << kLocation + "/coordinates/search"
                                << "kivo-tool: ";
        QTest::newRow("places list") << QStringList{"places", "list"} << "GET" << kLocation << "kivo-tool: ";
        QTest::newRow("places delete")
            << QStringList{"places", "delete", "p-1"} << "DELETE" << kLocation + "/p-1"
            << "did not delete the place: ";
    }
    // Each row runs against 500, 502 and 503, rescripting the same method and path each time. The
    // body's error and message follow the status in parentheses: 502 gives "HTTP status 502
    // (forced: status forced by a fault switch)".
    void serverErrorsAreFailures() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        for (const int status : {500, 502, 503}) {
            server->script(method.toLatin1(), path,
                           ScriptedResponse(
                               status, R"({"error":"forced","message":"status forced by a fault switch"})"));
            const ProcessRun run = tool(arguments);
            QCOMPARE(run.exitCode, 1);
            const QString said =
                expected +
                QStringLiteral("HTTP status %1 (forced: status forced by a fault switch)").arg(status);
            QVERIFY2(run.err.contains(said.toUtf8()), run.err.constData());
            QVERIFY(!run.err.contains("corruptedDataError") && !run.err.contains("decodingError"));
            // A failed status prints neither a deletion notice nor the body's JSON on stdout.
            QVERIFY(!run.out.contains("deleted"));
            QVERIFY(!run.out.contains("{}"));
        }
        // Nothing reached the cache: with the gateway mended, fetch asks again.
        if (arguments.front() == "fetch") {
            // Only fetch caches. The info answer becomes a 404 so a request reaching the gateway
            // is visible. Exactly one request shows the earlier 5xx answers left nothing to answer
            // from.
            server->clearRequests();
            server->script("GET", kLocation + "/info", ScriptedResponse(404, ""));
            QCOMPARE(tool(arguments).exitCode, 1);
            QCOMPARE(server->requests().size(), 1u);
        }
    }

    void placesAddPrintsTheAnswer_data() {
        // A saved place under 200 exits 0 with nothing expected on stderr. A 200 carrying saved
        // false exits 1 naming the reason "limit". A 500 exits 1 with the status and the body's
        // error and message.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("expected"); // on stderr; empty when nothing is said there
        QTest::newRow("saved") << 200 << QByteArray::fromStdString(encodeJson(samplePlace())) << 0
                               << QByteArray();
        QTest::newRow("the list is full")
            << 200
            << QByteArray(
                   R"({"saved":false,"reason":"limit","limit":8,"message":"Saved locations are full"})")
            << 1 << QByteArray("did not save the place: limit");
        QTest::newRow("500") << 500 << QByteArray(R"({"error":"store_failed","message":"x"})") << 1
                             << QByteArray("did not save the place: HTTP status 500 (store_failed: x)");
    }
    // Whatever the status, the gateway's answer is printed on stdout as received, and no separate
    // "saved" line follows it.
    void placesAddPrintsTheAnswer() {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, expected);
        server->script("POST", kLocation, ScriptedResponse(status, answer));
        const QString file = data->filePath("place.json");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray::fromStdString(encodeJson(samplePlace())));
        out.close();
        const ProcessRun run = tool({"places", "add", file});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.trimmed(), answer);
        QVERIFY(!run.out.contains("saved\n"));
        if (!expected.isEmpty())
            QVERIFY2(run.err.contains(expected), run.err.constData());
    }

    // fetch keeps a snapshot without a forecast document that failed, and says which and why.
    void fetchNamesWhatFailed() {
        const QString prefix = QStringLiteral("/aa_service=server7/aa_apikey=H4FI5DZR0QAC6AXE8QPF0PZH/s9/");
        WeatherDataDTO info;
        info.expires = "2099-01-01T00:00:00.000+0000";
        server->script("GET", kLocation + "/info",
                       ScriptedResponse(200, QByteArray::fromStdString(encodeJson(info))));
        // The daily 404 maps to notFoundError. The hourly 503's body {} has no error or message,
        // so the stderr line ends right after the status, without a parenthesised reason.
        server->script("GET", prefix + "weather/forecast/daily", ScriptedResponse(404, ""));
        server->script("GET", prefix + "weather/forecast/hourly", ScriptedResponse(503, "{}"));
        ProcessRun run = tool({"fetch", "1"});
        // Failed forecasts still exit 0 with a decodable snapshot, and each failure is named on
        // stderr.
        QCOMPARE(run.exitCode, 0);
        QVERIFY(decodeJson<WeatherData>(run.out.trimmed().toStdString()).ok());
        QVERIFY2(run.err.contains("no daily forecast: notFoundError"), run.err.constData());
        QVERIFY2(run.err.contains("no hourly forecast: HTTP status 503\n"), run.err.constData());

        // Only a failing info request fails the run: 401 exits 1 as authorisationError.
        server->script("GET", kLocation + "/info", ScriptedResponse(401, ""));
        run = tool({"fetch", "2"});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("failed: authorisationError"), run.err.constData());
    }

    // Settings that would rewrite the URL or add a header are refused before anything is sent.
    void unsafeSettingsAreRefused_data() {
        // Each row holds a value that would break a header line with CR or LF, or a key that
        // climbs the path or carries its own query and fragment. expected is the option or
        // variable the refusal must name.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("environment"); // NAME=VALUE, or empty
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("user id with CR LF")
            << QStringList{"search", "x", "--user-id", "u\r\nX-Evil: 1"} << "" << QByteArray("--user-id");
        QTest::newRow("app id with LF")
            << QStringList{"search", "x", "--app-id", "a\nX-Evil: 1"} << "" << QByteArray("--app-id");
        QTest::newRow("user id from the environment")
            << QStringList{"search", "x"} << "KIVO_USER_ID=u\r\nX: 1" << QByteArray("KIVO_USER_ID");
        QTest::newRow("key climbing the path")
            << QStringList{"search", "x", "--api-key", "../../admin"} << "" << QByteArray("--api-key");
        QTest::newRow("key with a query")
            << QStringList{"search", "x", "--api-key=K?x=1#"} << "" << QByteArray("--api-key");
    }
    // Built by hand rather than through tool, which would append its own user id after the row's.
    // environment is split at its first "=", so the value keeps any later "=" signs. A user id "u"
    // is added only when neither the row nor the environment gives one, so the refusal seen is the
    // row's, not a missing id. Each case exits 2 with one stderr line and no request.
    void unsafeSettingsAreRefused() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, environment);
        QFETCH(QByteArray, expected);
        server->setFallback(ScriptedResponse(200, "{}"));
        ProcessOptions options;
        options.environment.remove("KIVO_GATEWAY");
        options.environment.remove("KIVO_API_KEY");
        if (!environment.isEmpty())
            options.environment.insert(environment.section('=', 0, 0), environment.section('=', 1));
        arguments << "--gateway" << server->host() << "--ca-file" << server->caFile() << "--data-dir"
                  << data->path();
        if (!arguments.contains("--user-id") && environment.isEmpty())
            arguments << "--user-id"
                      << "u";
        const ProcessRun run = runProcess(QStringLiteral(KIVO_TOOL), arguments, options);
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains(expected), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(server->requests().empty());
    }

    // A gateway value carrying a path and query is refused with exit 2, and nothing reaches the
    // server.
    void gatewayHostMustBeAHost() {
        const ProcessRun run = runProcess(QStringLiteral(KIVO_TOOL),
                                          {"search", "x", "--gateway", server->host() + "/evil?", "--ca-file",
                                           server->caFile(), "--data-dir", data->path(), "--user-id", "u"});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.err.contains("--gateway"), run.err.constData());
        QVERIFY(server->requests().empty());
    }

    // A "+" in a keyword arrives as a "+", not a space.
    void keywordsArriveAsTyped() {
        server->setFallback(ScriptedResponse(200, "{}"));
        QCOMPARE(tool({"search", "Rio+de+Janeiro"}).exitCode, 0);
        QCOMPARE(server->requests().back().queryValue("keyword"), "Rio+de+Janeiro");
        // &, #, = and % are also delivered literally, so the keyword travels as a single encoded
        // query value.
        QCOMPARE(tool({"search", "a+b&c#d=e%f"}).exitCode, 0);
        QCOMPARE(server->requests().back().queryValue("keyword"), "a+b&c#d=e%f");
    }

    // "--" ends the options: what follows is positional even when it looks like an option.
    void doubleDashEndsTheOptions() {
        server->setFallback(ScriptedResponse(200, "{}"));
        QStringList arguments{"search",     "--gateway",  server->host(), "--ca-file", server->caFile(),
                              "--data-dir", data->path(), "--user-id",    "u",         "--",
                              "--metric"};
        // Called without tool so nothing is appended after "--metric". Once "--" has been seen,
        // those appended options would also count as positionals.
        const ProcessRun run = runProcess(QStringLiteral(KIVO_TOOL), arguments);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(server->requests().back().queryValue("keyword"), "--metric");
    }

    // Every row is refused as usage with exit 2 and no request. An option missing its value must
    // not take the next option as that value, including the --gateway that tool appends after a
    // trailing --app-id.
    void badUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("unknown option") << QStringList{"search", "x", "--colour", "red"};
        QTest::newRow("missing keyword") << QStringList{"search"};
        QTest::newRow("bad metric") << QStringList{"search", "x", "--metric", "maybe"};
        QTest::newRow("bad page") << QStringList{"places", "list", "--page", "0"};
        QTest::newRow("unknown action") << QStringList{"places", "rename"};
        QTest::newRow("bad type") << QStringList{"fetch", "1", "--type", "other"};
        QTest::newRow("value left out swallows no option")
            << QStringList{"search", "x", "--gateway", "--data-dir"};
        QTest::newRow("value left out before the tool's own options")
            << QStringList{"search", "x", "--app-id"};
    }
    void badUsage() {
        QFETCH(QStringList, arguments);
        QCOMPARE(tool(arguments).exitCode, 2);
        QVERIFY(server->requests().empty());
    }
};

QTEST_GUILESS_MAIN(KivoToolClientTest)
#include "kivo_tool_client_test.moc"
