// Runs `kivo-tool home` scripts against the local gateway, as a maintainer checking the app's home
// behaviour end to end would: first launches with and without location access, saving places up to the
// limit, pull-to-refresh offline, and scripts the tool must refuse.

#include "support/local_gateway.h"
#include "support/process_run.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo::test;

namespace {

// Writes a script of home actions to a file, runs kivo-tool home on it against a local gateway,
// and reads back one JSON line per script line as a Step. Each Step holds the action, the app
// state after it and the events it raised. Tests then check the states at chosen step indexes,
// mostly through the names of the favourite location pages. Each test function starts a new
// gateway and data directory, so saved places and settings never carry over between tests.
struct Step {
    QString action;
    QJsonObject state;
    QStringList events;
};

// Page names in the order of the state's favouriteLocations. A state without that array gives an
// empty list.
QStringList names(const QJsonObject& state) {
    QStringList out;
    for (const QJsonValue page : state.value("favouriteLocations").toArray())
        out << page.toObject().value("name").toString();
    return out;
}

} // namespace

class KivoToolHomeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LocalGateway> gateway;
    std::unique_ptr<QTemporaryDir> data;

    // Runs the script and returns one step per printed line.
    std::vector<Step> home(const QStringList& script, const QStringList& extra,
                           ProcessRun* runOut = nullptr) {
        QFile file(data->filePath("script.txt"));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write the script");
        // Lines are joined with newlines and the file ends with one, so the last action is a
        // complete line too.
        file.write(script.join('\n').toUtf8() + '\n');
        file.close();
        // The tool's app data goes into an "app" subdirectory, beside the script file.
        QStringList arguments{"home",       file.fileName(),
                              "--gateway",  QStringLiteral("127.0.0.1:%1").arg(gateway->server().port()),
                              "--ca-file",  QString::fromStdString(gateway->server().caFile().string()),
                              "--data-dir", data->filePath("app"),
                              "--user-id",  "home-user"};
        arguments << extra;
        ProcessOptions options;
        options.timeoutMs = 240000;
        const ProcessRun run = runProcess(QStringLiteral(KIVO_TOOL), arguments, options);
        if (runOut)
            *runOut = run;
        std::vector<Step> steps;
        for (const QByteArray& line : run.out.split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // A line that is not a JSON object parses to an empty object, so its Step keeps its
            // place with an empty action and state instead of being dropped.
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            Step step{object.value("action").toString(), object.value("state").toObject(), {}};
            for (const QJsonValue event : object.value("events").toArray())
                step.events << event.toString();
            steps.push_back(step);
        }
        // A failing run is only logged when the caller did not ask for it. Callers that pass
        // runOut check the exit code and stderr themselves.
        if (run.exitCode != 0 && !runOut)
            qWarning("kivo-tool home: %s", run.err.constData());
        return steps;
    }

private slots:
    void init() {
        gateway = std::make_unique<LocalGateway>();
        // A gateway that fails to start fails the test with its error text.
        QVERIFY2(gateway->start(), gateway->error().c_str());
        data = std::make_unique<QTemporaryDir>();
    }
    void cleanup() {
        gateway.reset();
        data.reset();
    }

    // With access denied on first launch, the only page is the fallback place, already with
    // weather, and search opens.
    void firstLaunchWithoutAccessShowsTheFallbackPlaceAndOpensSearch() {
        const auto steps = home({"settle"}, {"--permission", "denied"});
        QCOMPARE(steps.size(), std::size_t(1));
        const QJsonObject& state = steps[0].state;
        QCOMPARE(names(state), QStringList{"San Francisco"});
        QVERIFY(state.value("favouriteLocations").toArray()[0].toObject().value("hasWeather").toBool());
        QVERIFY(state.value("showSearch").toBool());
        QVERIFY(state.value("hasCompletedInitialWeatherLoad").toBool());
        QVERIFY(!state.value("isLoading").toBool());
    }

    void grantingAccessThenSavingPlacesUpToTheLimit() {
        // Four lines, then four for each of the nine places: 40 in all. The step count matching
        // the script length shows one printed line per action.
        QStringList script{"home-shown", "settle", "position 38.7223 -9.1393", "settle"};
        const QStringList places{"Paris",  "Berlin", "Madrid", "Rome", "Vienna",
                                 "Prague", "Warsaw", "Dublin", "Oslo"};
        for (const QString& place : places)
            script << "search " + place << "settle"
                   << "add 0"
                   << "settle";
        const auto steps =
            home(script, {"--permission", "notDetermined", "--location-permission", "granted"});
        QCOMPARE(steps.size(), std::size_t(script.size()));

        // The question was answered yes, the position became the first page.
        QCOMPARE(names(steps[3].state), QStringList{"Lisbon"});
        QVERIFY(steps[3].events.contains("Weather_North_Star_Conversion"));

        // Each saved place shows its page at once, after the device's page.
        const QJsonObject afterFirst = steps[7].state;
        // Index 7 is the settle after "add 0" for Paris (4 search, 5 settle, 6 add, 7 settle).
        QCOMPARE(names(afterFirst), (QStringList{"Lisbon", "Paris"}));
        QCOMPARE(afterFirst.value("activeTabIndex").toInt(), 1);
        QVERIFY(!afterFirst.value("showSearch").toBool());

        // The ninth saved place is refused by the gateway; the device's page does not count.
        const QJsonObject last = steps.back().state;
        QCOMPARE(names(last).size(), 9);
        QVERIFY(!names(last).contains("Oslo"));
        QVERIFY(last.value("showSavedLocationLimitAlert").toBool());
        // With 40 steps, index 35 is the settle after Dublin, the eighth saved place. The alert
        // appears only once Oslo, the ninth, is refused.
        const QJsonObject eighth = steps[steps.size() - 5].state;
        QVERIFY(!eighth.value("showSavedLocationLimitAlert").toBool());
    }

    void pullToRefreshOfflineShowsTheNoticeOnlyWhenApplied() {
        const auto steps = home({"permission authorizedWhenInUse", "position 48.8566 2.3522", "settle",
                                 "offline", "refresh", "apply", "online"},
                                {});
        // Steps: 0 permission, 1 position, 2 settle with Paris, 3 offline, 4 refresh, 5 apply, 6
        // online.
        QCOMPARE(steps.size(), std::size_t(7));
        QCOMPARE(names(steps[2].state), QStringList{"Paris"});
        QVERIFY(steps[3].state.value("shouldShowNoInternetView").toBool()); // the monitor's change
        QVERIFY(steps[3].state.value("isOfflineAtLaunch").toBool());
        QCOMPARE(steps[4].events, QStringList{"Home_Refresh_Weather"});
        QVERIFY(steps[5].state.value("shouldShowNoInternetView").toBool());
        // The pages after apply equal those from before going offline, so an offline refresh keeps
        // the weather already shown.
        QCOMPARE(steps[5].state.value("favouriteLocations"), steps[2].state.value("favouriteLocations"));
        QVERIFY(!steps[6].state.value("shouldShowNoInternetView").toBool());
    }

    void refusedScripts_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown action") << "fly 3"
                                        << "line 2: unknown action 'fly'";
        QTest::newRow("position out of range") << "position 91 0"
                                               << "line 2: position takes LAT";
        QTest::newRow("page that is not there") << "delete 4"
                                                << "line 2: no page 4";
        QTest::newRow("status that is not one") << "permission maybe"
                                                << "line 2: permission takes";
    }
    void refusedScripts() {
        QFETCH(QString, line);
        QFETCH(QString, message);
        ProcessRun run;
        const auto steps = home({"settle", line}, {}, &run);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(steps.size(), std::size_t(1));
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
    }
};

QTEST_GUILESS_MAIN(KivoToolHomeTest)
#include "kivo_tool_home_test.moc"
