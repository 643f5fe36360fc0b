// The analytics module over a real client stand-in on a temporary log: the event catalogue, name
// clean-up, parameter and user-property rules of the one tracker, the fan-out proxy, the reporter for
// the shared libraries, the facade's value replacement with its warning lines, and the window-layout
// report.

#include "analytics/analytics_service.h"
#include "analytics/kivo_analytics.h"
#include "platform/analytics_client.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace kivo;
using kivo::platform::AnalyticsClient;
using kivo::platform::AnalyticsRecord;

// Needed so QTest data columns and QFETCH can carry these two types.
Q_DECLARE_METATYPE(AnalyticsProperty)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Records the calls the fan-out hands its trackers, to check order and arguments.
class RecordingTracker {
public:
    // The log list is not owned and must outlive the tracker.
    explicit RecordingTracker(QString tag, QStringList* log)
        : m_tag(std::move(tag))
        , m_log(log) {}
    // Every connection uses m_context as its context, so it ends when the tracker is destroyed; a
    // missing map is logged as -1 so it stays distinct from an empty one.
    void track(KivoAnalyticsProxy& proxy) {
        QObject::connect(&proxy, &KivoAnalyticsProxy::eventLogged, &m_context,
                         [this](const QString& name, const std::optional<AnalyticsProperties>& parameters) {
                             *m_log << QStringLiteral("%1 event %2 %3")
                                           .arg(m_tag, name)
                                           .arg(parameters ? parameters->size() : -1);
                         });
        QObject::connect(
            &proxy, &KivoAnalyticsProxy::defaultEventParametersSet, &m_context,
            [this](const std::optional<AnalyticsProperties>& parameters) {
                *m_log
                    << QStringLiteral("%1 defaults %2").arg(m_tag).arg(parameters ? parameters->size() : -1);
            });
        QObject::connect(&proxy, &KivoAnalyticsProxy::userPropertiesSet, &m_context,
                         [this](const AnalyticsProperties& properties) {
                             *m_log << QStringLiteral("%1 properties %2").arg(m_tag).arg(properties.size());
                         });
    }

protected:
    // Exists only as the context object of the connections made in track.
    QObject m_context;
    QString m_tag;
    QStringList* m_log;
};

// A tracker that also offers the further operations.
class ExtendedTracker final {
public:
    explicit ExtendedTracker(QStringList* log)
        : m_log(log) {}
    // Connects to the three base signals with empty slots and logs only the extended ones; a
    // missing user id is logged as "-".
    void track(KivoAnalyticsProxy& proxy) {
        QObject::connect(&proxy, &KivoAnalyticsProxy::eventLogged, &m_context, [] {});
        QObject::connect(&proxy, &KivoAnalyticsProxy::defaultEventParametersSet, &m_context, [] {});
        QObject::connect(&proxy, &KivoAnalyticsProxy::userPropertiesSet, &m_context, [] {});
        QObject::connect(
            &proxy, &KivoAnalyticsProxy::userIdSet, &m_context,
            [this](const std::optional<QString>& id) { *m_log << "userId " + id.value_or("-"); });
        QObject::connect(&proxy, &KivoAnalyticsProxy::collectionEnabledSet, &m_context,
                         [this](bool enabled) { *m_log << QStringLiteral("collection %1").arg(enabled); });
        QObject::connect(&proxy, &KivoAnalyticsProxy::analyticsDataReset, &m_context,
                         [this] { *m_log << QStringLiteral("reset"); });
        QObject::connect(&proxy, &KivoAnalyticsProxy::sessionTimeoutSet, &m_context,
                         [this](int seconds) { *m_log << QStringLiteral("timeout %1").arg(seconds); });
        QObject::connect(&proxy, &KivoAnalyticsProxy::launchTracked, &m_context,
                         [this] { *m_log << QStringLiteral("launch"); });
    }

private:
    QObject m_context;
    QStringList* m_log;
};

} // namespace

// init enables collection before creating the spy, so the spy counts only the records each test's
// own calls produce.
class AnalyticsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<AnalyticsClient> m_client;
    std::unique_ptr<QSignalSpy> m_sent;

    // Unpacks the first argument of each emission into a record, in emission order.
    QList<AnalyticsRecord> sent() const {
        QList<AnalyticsRecord> records;
        for (const QList<QVariant>& arguments : *m_sent)
            records << arguments.at(0).value<AnalyticsRecord>();
        return records;
    }
    AnalyticsService service() const { return *AnalyticsService::over(*m_client); }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_client = std::make_unique<AnalyticsClient>(m_dir->filePath(QStringLiteral("analytics.jsonl")));
        m_client->setAnalyticsCollectionEnabled(true);
        m_sent = std::make_unique<QSignalSpy>(m_client.get(), &AnalyticsClient::sent);
    }
    // Torn down in reverse order: the spy before the client it watches, and the client before the
    // directory that holds its log.
    void cleanup() {
        m_sent.reset();
        m_client.reset();
        m_dir.reset();
    }

    // The whole catalogue is compared as one list, so its order is part of the contract.
    void eventCatalogue() {
        QCOMPARE(
            AnalyticsEventName::all(),
            (QStringList{"Home_Start", "Home_End", "Home_Tap_Locations", "Home_Tap_Swipe",
                         "Home_Refresh_Weather", "Home_Swipe_Tabs", "Weather_North_Star_Conversion",
                         "Locations_Tap_Search", "Locations_Tap_CurrentLocation", "Locations_Tap_Recents",
                         "Locations_Tap_Close", "Location_End", "Settings_Tap_KivoAI", "iPad_Layout"}));
        QCOMPARE(analyticsEventName(AnalyticsEvent::iPadLayout), QStringLiteral("iPad_Layout"));
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadLandscapeFull),
                 QStringLiteral("iPad_Landscape_Full"));
        // Several parameter names contain a slash, which name clean-up turns into an underscore
        // wherever one is used as a key.
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadLandscapeHalf),
                 QStringLiteral("iPad_Landscape_1/2"));
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadLandscapeOneThird),
                 QStringLiteral("iPad_Landscape_1/3"));
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadLandscapeTwoThirds),
                 QStringLiteral("iPad_Landscape_2/3"));
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadPortraitFull),
                 QStringLiteral("iPad_Portrait_Full"));
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadPortraitOneThird),
                 QStringLiteral("iPad_Portrait_1/3"));
        QCOMPARE(analyticsParameterName(AnalyticsParameter::iPadPortraitTwoThirds),
                 QStringLiteral("iPad_Portrait_2/3"));
    }

    // The rows show that each space and slash becomes one underscore with runs kept ("a  //b" has
    // four such characters and gives four underscores), that case and length are kept even past
    // 200 characters, and that tabs and dashes pass through.
    void nameCleanUp_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cleaned");
        QTest::newRow("unchanged") << "Home_Start"
                                   << "Home_Start";
        QTest::newRow("space and slash") << "Tap Home/Weather"
                                         << "Tap_Home_Weather";
        QTest::newRow("runs") << "a  //b"
                              << "a____b";
        QTest::newRow("case and length kept") << QString(200, 'X') + " y" << QString(200, 'X') + "_y";
        QTest::newRow("tabs and dashes kept") << "a\tb-c"
                                              << "a\tb-c";
        QTest::newRow("empty") << ""
                               << "";
    }
    void nameCleanUp() {
        QFETCH(QString, name);
        QFETCH(QString, cleaned);
        QCOMPARE(cleanAnalyticsName(name), cleaned);
    }

    // The tracker cleans the event name and each parameter key but not the values: the key with a
    // slash becomes "_1_2" while its value keeps the slash.
    void fireAnalyticsEvents() {
        FireAnalytics fire(*m_client);
        fire.logEvent(
            QStringLiteral("Tap Home/Weather"),
            AnalyticsProperties{{QStringLiteral("iPad_Landscape_1/2"), QStringLiteral("iPad_Landscape_1/2")},
                                {QStringLiteral("count"), qint64(3)}});
        // A missing map stays missing and an empty map stays present and empty.
        fire.logEvent(QStringLiteral("No map"), std::nullopt);
        fire.logEvent(QStringLiteral("Empty map"), AnalyticsProperties{});
        // "a b" and "a_b" clean to the same name; the later one in the map's order ("a_b") wins.
        fire.logEvent(QStringLiteral("Clash"),
                      AnalyticsProperties{{QStringLiteral("a_b"), QStringLiteral("second")},
                                          {QStringLiteral("a b"), QStringLiteral("first")}});
        const QList<AnalyticsRecord> records = sent();
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[0].name, QStringLiteral("Tap_Home_Weather"));
        QCOMPARE(*records[0].parameters,
                 (QVariantMap{{QStringLiteral("iPad_Landscape_1_2"), QStringLiteral("iPad_Landscape_1/2")},
                              {QStringLiteral("count"), qint64(3)}}));
        QCOMPARE(records[1].name, QStringLiteral("No_map"));
        QVERIFY(!records[1].parameters);
        QVERIFY(records[2].parameters && records[2].parameters->isEmpty());
        QCOMPARE(*records[3].parameters, (QVariantMap{{QStringLiteral("a_b"), QStringLiteral("second")}}));

        // Default parameters follow the same key clean-up ("app name" becomes "app_name"), and a
        // missing map is passed on as missing.
        fire.setDefaultEventParameters(
            AnalyticsProperties{{QStringLiteral("app name"), QStringLiteral("kivo")}});
        fire.setDefaultEventParameters(std::nullopt);
        QCOMPARE(*sent()[4].parameters, (QVariantMap{{QStringLiteral("app_name"), QStringLiteral("kivo")}}));
        QVERIFY(!sent()[5].parameters);
    }

    // Whole doubles keep ".0", 1e20 takes exponent form, the float 0.1f prints as "0.1" rather
    // than the digits of its widened double, dates use "yyyy-MM-dd HH:mm:ss +0000", uuids are
    // upper-case without braces, and an array has no text.
    void userPropertyTexts_data() {
        QTest::addColumn<AnalyticsProperty>("value");
        QTest::addColumn<std::optional<QString>>("text");
        QTest::newRow("text") << AnalyticsProperty(QStringLiteral("rain")) << std::optional<QString>("rain");
        QTest::newRow("integer") << AnalyticsProperty(qint64(-42)) << std::optional<QString>("-42");
        QTest::newRow("whole double") << AnalyticsProperty(1.0) << std::optional<QString>("1.0");
        QTest::newRow("double") << AnalyticsProperty(0.1) << std::optional<QString>("0.1");
        QTest::newRow("large double") << AnalyticsProperty(1e20) << std::optional<QString>("1e+20");
        QTest::newRow("float") << AnalyticsProperty(0.1f) << std::optional<QString>("0.1");
        QTest::newRow("infinite") << AnalyticsProperty(std::numeric_limits<double>::infinity())
                                  << std::optional<QString>("inf");
        QTest::newRow("not a number") << AnalyticsProperty(std::nan("")) << std::optional<QString>("nan");
        QTest::newRow("true") << AnalyticsProperty(true) << std::optional<QString>("true");
        QTest::newRow("false") << AnalyticsProperty(false) << std::optional<QString>("false");
        QTest::newRow("date") << AnalyticsProperty(QDateTime(QDate(2026, 12, 13), QTime(20, 49, 16), Qt::UTC))
                              << std::optional<QString>("2026-12-13 20:49:16 +0000");
        QTest::newRow("uuid") << AnalyticsProperty(QUuid::fromString(u"6f1c2a4e-3b5d-4c7a-9e8f-0a1b2c3d4e5f"))
                              << std::optional<QString>("6F1C2A4E-3B5D-4C7A-9E8F-0A1B2C3D4E5F");
        QTest::newRow("array") << AnalyticsProperty(QVariantList{1, 2}) << std::optional<QString>();
    }
    void userPropertyTexts() {
        QFETCH(AnalyticsProperty, value);
        QFETCH(std::optional<QString>, text);
        QCOMPARE(userPropertyText(value), text);
    }

    // The map is visited in key order ("cities", "likes rain", "visits/day"); the array has no
    // text and is skipped, leaving two records with cleaned names.
    void fireAnalyticsUserProperties() {
        FireAnalytics fire(*m_client);
        fire.setUserProperties(
            AnalyticsProperties{{QStringLiteral("likes rain"), true},
                                {QStringLiteral("cities"), QVariantList{QStringLiteral("Lisbon")}},
                                {QStringLiteral("visits/day"), qint64(7)}});
        const QList<AnalyticsRecord> records = sent();
        QCOMPARE(records.size(), 2); // the array is not set at all
        QCOMPARE(records[0].kind, AnalyticsRecord::Kind::userProperty);
        QCOMPARE(records[0].name, QStringLiteral("likes_rain"));
        QCOMPARE(records[0].value, std::optional<QString>("true"));
        QCOMPARE(records[1].name, QStringLiteral("visits_day"));
        QCOMPARE(records[1].value, std::optional<QString>("7"));
    }

    // The reporter sends names and keys as given, and an empty map is sent as no parameters,
    // unlike the tracker above, which keeps an empty map.
    void reporterPassesNamesUnchangedAndNoEmptyMap() {
        FirebaseAnalyticsReporter reporter(*m_client);
        reporter.log(QStringLiteral("Account Signed/In"), {});
        reporter.log(QStringLiteral("Account Signed/In"), QVariantMap{{QStringLiteral("a b"), 1}});
        const QList<AnalyticsRecord> records = sent();
        QCOMPARE(records[0].name, QStringLiteral("Account Signed/In"));
        QVERIFY(!records[0].parameters);
        QCOMPARE(*records[1].parameters, (QVariantMap{{QStringLiteral("a b"), 1}}));
    }

    // Each proxy signal calls its slots in connection order, so every call reaches first before
    // second; fireAnalytics is null for a proxy built without a client.
    void proxyFansOutInOrder() {
        QStringList log;
        auto first = std::make_shared<RecordingTracker>("first", &log);
        auto second = std::make_shared<RecordingTracker>("second", &log);
        KivoAnalyticsProxy proxy;
        first->track(proxy);
        second->track(proxy);
        proxy.logEvent(QStringLiteral("E"), AnalyticsProperties{{QStringLiteral("k"), true}});
        proxy.setDefaultEventParameters(std::nullopt);
        proxy.setUserProperties({});
        QCOMPARE(log, (QStringList{"first event E 1", "second event E 1", "first defaults -1",
                                   "second defaults -1", "first properties 0", "second properties 0"}));
        QVERIFY(!proxy.fireAnalytics());

        // Extended operations reach only trackers that offer them.
        log.clear();
        auto extended = std::make_shared<ExtendedTracker>(&log);
        KivoAnalyticsProxy mixed;
        // first connects only the three base signals, so the extended calls are logged by extended
        // alone.
        first->track(mixed);
        extended->track(mixed);
        mixed.setUserId(QStringLiteral("u1"));
        mixed.setCollectionEnabled(true);
        mixed.resetAnalyticsData();
        mixed.setSessionTimeout(1800);
        mixed.trackLaunch();
        QCOMPARE(log, (QStringList{"userId u1", "collection 1", "reset", "timeout 1800", "launch"}));
    }

    void applicationProxyHoldsOneFireAnalytics() {
        KivoAnalyticsProxy proxy(*m_client);
        // findChildren looks at all descendants, so exactly one child object means the proxy holds
        // no other tracker.
        const QList<QObject*> trackers = proxy.findChildren<QObject*>();
        QCOMPARE(trackers.size(), 1);
        QVERIFY(proxy.fireAnalytics());
        QCOMPARE(proxy.fireAnalytics(), qobject_cast<FireAnalytics*>(trackers[0]));
        // Its extended operations reach no tracker: nothing is sent.
        proxy.trackLaunch();
        proxy.setUserId(QStringLiteral("u"));
        QCOMPARE(m_sent->size(), 0);
    }

    // With no tracker connected, every call reaches no slot, both through the bare proxy and
    // through a service over an empty proxy.
    void emptyProxyAcceptsEverything() {
        KivoAnalyticsProxy proxy;
        AnalyticsService analytics(std::make_shared<KivoAnalyticsProxy>());
        proxy.logEvent(QStringLiteral("E"), std::nullopt);
        proxy.setUserProperties({{QStringLiteral("p"), true}});
        proxy.trackLaunch();
        analytics.logEvent(AnalyticsEventName::homeStart);
        QVERIFY(!proxy.fireAnalytics());
        QCOMPARE(m_sent->size(), 0);
    }

    // Sending by catalogue name gives no parameters at all, and the same event sent twice is sent
    // twice.
    void serviceSendsByNameWithoutParameters() {
        AnalyticsService analytics = service();
        analytics.logEvent(AnalyticsEventName::homeTapSwipe);
        analytics.logEvent(AnalyticsEventName::homeTapSwipe);
        const QList<AnalyticsRecord> records = sent();
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].name, QStringLiteral("Home_Tap_Swipe"));
        QVERIFY(!records[0].parameters);
    }

    // A value that does not convert is replaced by its description, here JSON text, and a debug
    // line names the operation, the description and the type; values that do convert pass
    // unchanged.
    void serviceReplacesUnsupportedValues() {
        AnalyticsService analytics = service();
        QTest::ignoreMessage(QtDebugMsg,
                             "⚠️ Analytics trackEvent warning: Unable to cast {\"a\":1} of type "
                             "QVariantMap to AnalyticsProperty");
        analytics.logEvent(QStringLiteral("Odd"), QVariantMap{{QStringLiteral("map"), QVariantMap{{"a", 1}}},
                                                              {QStringLiteral("ok"), 2.5}});
        QCOMPARE(*sent()[0].parameters, (QVariantMap{{QStringLiteral("map"), QStringLiteral("{\"a\":1}")},
                                                     {QStringLiteral("ok"), 2.5}}));

        // For user properties the debug line names the operation "setUserProfile", and the byte
        // array is set as its description text.
        QTest::ignoreMessage(QtDebugMsg,
                             "⚠️ Analytics setUserProfile warning: Unable to cast 616263 of type "
                             "QByteArray to AnalyticsProperty");
        analytics.setUserProperties(
            QVariantMap{{QStringLiteral("bytes"), QByteArray("abc")}, {QStringLiteral("flag"), false}});
        // Records follow the map's key order, so "bytes" comes before "flag".
        QCOMPARE(sent()[1].name, QStringLiteral("bytes"));
        QCOMPARE(sent()[1].value, std::optional<QString>("616263"));
        QCOMPARE(sent()[2].value, std::optional<QString>("false"));
    }

    // Integers are accepted while they fit, but the largest quint64 does not fit a signed 64-bit
    // value and is refused, although its description still gives all its digits; string lists and
    // uuids are accepted, while dates without a time and invalid values are not.
    void acceptedValueKinds() {
        QVERIFY(analyticsProperty(QVariant(int(3))));
        QVERIFY(analyticsProperty(QVariant(quint64(5))));
        QVERIFY(!analyticsProperty(QVariant(std::numeric_limits<quint64>::max())));
        QVERIFY(analyticsProperty(QVariant(QStringList{"a"})));
        QVERIFY(analyticsProperty(QVariant(QUuid::createUuid())));
        QVERIFY(!analyticsProperty(QVariant(QDate(2026, 1, 1))));
        QVERIFY(!analyticsProperty(QVariant()));
        QCOMPARE(analyticsDescription(QVariant(std::numeric_limits<quint64>::max())),
                 QStringLiteral("18446744073709551615"));
    }

    // The choice rests on window divided by screen: below 0.4 gives 1/3, from 0.4 to below 0.6
    // gives 1/2, from 0.6 to below 1 gives 2/3, and 1 or more gives Full. For example 320/1366 is
    // about 0.23, so 1/3; 910/1366 is about 0.67, so 2/3. The 1/2 result is always the landscape
    // name, a zero screen width gives Full, and a non-tablet gives nothing.
    void windowLayout_data() {
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("screen");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QString>("layout");
        QTest::newRow("phone") << false << 400.0 << 400.0 << false << "";
        QTest::newRow("half, portrait") << true << 512.0 << 1024.0 << false << "iPad_Landscape_1/2";
        QTest::newRow("half, landscape") << true << 683.0 << 1366.0 << true << "iPad_Landscape_1/2";
        QTest::newRow("full, portrait") << true << 1024.0 << 1024.0 << false << "iPad_Portrait_Full";
        QTest::newRow("full, landscape") << true << 1366.0 << 1366.0 << true << "iPad_Landscape_Full";
        QTest::newRow("wider than the screen") << true << 1500.0 << 1366.0 << true << "iPad_Landscape_Full";
        QTest::newRow("third, portrait") << true << 320.0 << 1024.0 << false << "iPad_Portrait_1/3";
        QTest::newRow("third, landscape") << true << 320.0 << 1366.0 << true << "iPad_Landscape_1/3";
        QTest::newRow("zero width") << true << 0.0 << 1024.0 << false << "iPad_Portrait_1/3";
        QTest::newRow("just below 0.4") << true << 399.0 << 1000.0 << false << "iPad_Portrait_1/3";
        QTest::newRow("0.4") << true << 400.0 << 1000.0 << false << "iPad_Landscape_1/2";
        QTest::newRow("0.6") << true << 600.0 << 1000.0 << false << "iPad_Portrait_2/3";
        QTest::newRow("two thirds, landscape") << true << 910.0 << 1366.0 << true << "iPad_Landscape_2/3";
        QTest::newRow("just below 1") << true << 999.0 << 1000.0 << false << "iPad_Portrait_2/3";
        QTest::newRow("no screen width") << true << 500.0 << 0.0 << false << "iPad_Portrait_Full";
        QTest::newRow("nothing at all") << true << 0.0 << 0.0 << true << "iPad_Landscape_Full";
    }
    void windowLayout() {
        QFETCH(bool, tablet);
        QFETCH(double, window);
        QFETCH(double, screen);
        QFETCH(bool, landscape);
        QFETCH(QString, layout);
        // Qualified with kivo:: because this class's own slot named windowLayout would otherwise
        // hide the namespace function.
        const std::optional<AnalyticsParameter> chosen =
            kivo::windowLayout(tablet, window, screen, landscape);
        QCOMPARE(chosen ? analyticsParameterName(*chosen) : QString(), layout);

        AnalyticsService analytics = service();
        reportWindowLayout(analytics, tablet, window, screen, landscape);
        // Reporting is not de-duplicated, so two identical calls send two events.
        reportWindowLayout(analytics, tablet, window, screen, landscape); // sent again though unchanged
        const QList<AnalyticsRecord> records = sent();
        // With no layout, reporting sends nothing at all.
        if (layout.isEmpty()) {
            QVERIFY(records.isEmpty());
            return;
        }
        QCOMPARE(records.size(), 2);
        QCOMPARE(records[0].name, QStringLiteral("iPad_Layout"));
        // The single parameter's key is the cleaned layout name and its value is the name as
        // given, slashes included.
        QCOMPARE(*records[0].parameters, (QVariantMap{{cleanAnalyticsName(layout), layout}}));
    }

    void sharedServiceSendsThroughTheSharedClient() {
        AnalyticsClient& client = AnalyticsClient::shared();
        // The process-wide client is pointed at this test's directory; collection is switched off
        // again before reading, so later use of the shared client no longer writes into a
        // directory that cleanup removes.
        client.setLogFile(m_dir->filePath(QStringLiteral("shared.jsonl")));
        client.setAnalyticsCollectionEnabled(true);
        QCOMPARE(AnalyticsService::shared(), AnalyticsService::shared());
        AnalyticsService::shared()->logEvent(AnalyticsEventName::homeStart);
        client.setAnalyticsCollectionEnabled(false);
        const QList<QJsonObject> lines =
            platform::readAnalyticsLog(m_dir->filePath(QStringLiteral("shared.jsonl")));
        QCOMPARE(lines.size(), 1);
        QCOMPARE(lines[0].value("name").toString(), QStringLiteral("Home_Start"));
    }
};

QTEST_GUILESS_MAIN(AnalyticsTest)
#include "analytics_test.moc"
