// The link router: where each kind of link goes on the desktop (in the application, the browser, or
// nowhere), the entry points with the window active or not and the interface ready or not, the 0.5 s
// pending-link step in virtual time, replacement of a pending link, the two sources, and a router
// released while its step waits.

#include "links_test_support.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivo;
using kivo::test::LinkRig;

// Registering LinkOutcome with QMetaType lets it be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(kivo::LinkOutcome)

namespace {
const QUrl kSettingsLink(QStringLiteral("https://weatherkivo.app/settings"));
// The scheme form of a place link; the code it carries, "328328", is the one the router's place
// opener receives.
const QUrl kPlaceLink(QStringLiteral("weatherkivo://place/328328"));
// Its last path component is "other", which the router treats as consumed without opening
// anything.
const QUrl kOtherLink(QStringLiteral("https://weatherkivo.app/promo/other"));

// These name the four hand-over calls entryPoints drives: two at the scene level, two at the
// application level.
enum class Entry { sceneUserActivity, sceneOpenUrls, appUserActivity, appOpenUrl };
} // namespace

Q_DECLARE_METATYPE(Entry)

class DeepLinkManagerTest : public QObject {
    Q_OBJECT

private slots:
    void routing_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LinkOutcome>("outcome");
        QTest::addColumn<QString>("code");
        // The place code column defaults to empty, which is what every outcome other than
        // showPlace must carry.
        const auto row = [](const char* name, const char* url, LinkOutcome outcome, const char* code = "") {
            QTest::newRow(name) << QString::fromUtf8(url) << outcome << QString::fromUtf8(code);
        };
        row("scheme locations", "weatherkivo://locations", LinkOutcome::openLocations);
        row("scheme settings", "weatherkivo://settings", LinkOutcome::openSettings);
        // The single-slash form, where "settings" is the path rather than the host, still routes
        // to settings.
        row("scheme settings in path", "weatherkivo:/settings", LinkOutcome::openSettings);
        // QUrl lowercases the scheme and the host, so case in either does not change the route.
        row("scheme upper case", "WEATHERKIVO://settings", LinkOutcome::openSettings);
        row("scheme place", "weatherkivo://place/328328", LinkOutcome::showPlace, "328328");
        // A trailing slash is not part of the code: "328328/" yields "328328".
        row("scheme place trailing slash", "weatherkivo://place/328328/", LinkOutcome::showPlace, "328328");
        // The query is ignored for the code, and an underscore is allowed in it.
        row("web place with query", "https://weatherkivo.app/place/LIS_01?utm=mail", LinkOutcome::showPlace,
            "LIS_01");
        row("web www settings", "https://www.weatherkivo.app/settings", LinkOutcome::openSettings);
        row("web host case", "https://WeatherKivo.App/locations", LinkOutcome::openLocations);
        // An https page of the domain that names no in-app screen goes to the browser; it is not
        // refused.
        row("web page of the domain", "https://weatherkivo.app/about", LinkOutcome::openInBrowser);
        row("other https", "https://example.org/forecast?city=Lisbon", LinkOutcome::openInBrowser);
        // A host that only begins with the domain is treated like any other https host and goes to
        // the browser.
        row("look-alike domain", "https://weatherkivo.app.example.org/settings", LinkOutcome::openInBrowser);
        row("scheme names nothing", "weatherkivo://unknown", LinkOutcome::refused);
        row("scheme place without code", "weatherkivo://place", LinkOutcome::refused);
        // Place codes that climb with "..", hold an encoded slash or space, or run to 65
        // characters are refused rather than cut down.
        row("place code climbing", "weatherkivo://place/../../etc", LinkOutcome::refused);
        row("place code with encoded slash", "weatherkivo://place/a%2Fb", LinkOutcome::refused);
        row("place code with space", "weatherkivo://place/a%20b", LinkOutcome::refused);
        row("place code too long", qPrintable(QStringLiteral("weatherkivo://place/") + QString(65, u'7')),
            LinkOutcome::refused);
        // Plain http is refused even on the application's own domain; only https goes to the
        // browser.
        row("http", "http://weatherkivo.app/settings", LinkOutcome::refused);
        row("file", "file:///etc/passwd", LinkOutcome::refused);
        row("javascript", "javascript:alert(document.cookie)", LinkOutcome::refused);
        row("data", "data:text/html,<script>alert(1)</script>", LinkOutcome::refused);
        row("unknown scheme", "ftp://example.org/forecast", LinkOutcome::refused);
        row("mailto", "mailto:someone@example.org", LinkOutcome::refused);
        // https with an empty host is refused rather than handed to the browser.
        row("https without host", "https:///settings", LinkOutcome::refused);
        row("no scheme", "settings", LinkOutcome::refused);
    }
    void routing() {
        QFETCH(QString, url);
        QFETCH(LinkOutcome, outcome);
        QFETCH(QString, code);
        // routeForUrl decides without side effects. Outcomes are compared by name so that a
        // failure prints readable text.
        const LinkRoute route = routeForUrl(QUrl(url));
        QCOMPARE(linkOutcomeName(route.outcome), linkOutcomeName(outcome));
        QCOMPARE(route.placeCode, code);

        // Handling does what the route says, and only that.
        LinkRig rig;
        // Handling the same URL must record exactly one handled link whose route equals the one
        // routeForUrl gave.
        rig.router->handleUrl(QUrl(url), ActionSource::link);
        QCOMPARE(rig.router->handledLinks().size(), 1);
        QCOMPARE(rig.router->handledLinks().first().route, route);
        // Each opener call adds one entry to rig.opened: "locations", "settings", "place <code>"
        // or "browser <url>". Refused and any other outcome add none.
        QStringList expected;
        switch (outcome) {
        case LinkOutcome::openLocations:
            expected << QStringLiteral("locations");
            break;
        case LinkOutcome::openSettings:
            expected << QStringLiteral("settings");
            break;
        case LinkOutcome::showPlace:
            expected << QStringLiteral("place ") + code;
            break;
        case LinkOutcome::openInBrowser:
            // The browser receives the URL as QUrl renders it, for example with the host already
            // lowercased.
            expected << QStringLiteral("browser ") + QUrl(url).toString();
            break;
        default:
            break;
        }
        QCOMPARE(*rig.opened, expected);
    }

    // Outside input never reaches the log with its query, fragment, user part or (for schemes other
    // than the web and the application's) anything beyond the scheme.
    void logLinesHoldNoPayload_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("secret");
        QTest::newRow("https query") << QStringLiteral("https://example.org/p?token=S3CRET") << "S3CRET";
        QTest::newRow("https fragment") << QStringLiteral("https://example.org/p#S3CRET") << "S3CRET";
        QTest::newRow("https user") << QStringLiteral("https://S3CRET:pw@example.org/p") << "S3CRET";
        QTest::newRow("own query") << QStringLiteral("weatherkivo://settings?S3CRET=1") << "S3CRET";
        QTest::newRow("refused query") << QStringLiteral("weatherkivo://nothing?token=S3CRET") << "S3CRET";
        QTest::newRow("javascript") << QStringLiteral("javascript:fetch('S3CRET')") << "S3CRET";
        QTest::newRow("data") << QStringLiteral("data:text/plain,S3CRET") << "S3CRET";
        QTest::newRow("file") << QStringLiteral("file:///home/S3CRET/notes.txt") << "S3CRET";
        QTest::newRow("http query") << QStringLiteral("http://example.org/?S3CRET") << "S3CRET";
    }
    // Each row is handled twice: once with the browser accepting the URL and once with it
    // declining, so the logging on both paths is checked.
    void logLinesHoldNoPayload() {
        QFETCH(QString, url);
        QFETCH(QString, secret);
        for (const bool browserTakes : {true, false}) {
            LinkRig rig;
            rig.browserTakes = browserTakes;
            // The push-notification source is used so that these lines go through the same
            // handling as an outside link.
            rig.router->handleUrl(QUrl(url), ActionSource::pushNotification);
            // Something is logged for every input, so the absence check below can never pass
            // because the log is empty.
            QVERIFY(!rig.logger->lines().empty());
            // QVERIFY2 prints the whole log on failure, which shows where the payload leaked.
            QVERIFY2(!rig.logText().contains(secret), qPrintable(rig.logText()));
        }
    }

    void refusedLinkIsLoggedAsAWarning() {
        LinkRig rig;
        rig.router->handleUrl(QUrl(QStringLiteral("javascript:alert(1)")), ActionSource::link);
        // Exactly one line mentions the refusal. It is a warning and names the scheme, while the
        // opened list stays empty.
        const auto lines = rig.logger->linesContaining(QStringLiteral("refused"));
        QCOMPARE(lines.size(), std::size_t(1));
        QCOMPARE(lines[0].level, platform::LogLevel::warning);
        QVERIFY(lines[0].message.contains(QStringLiteral("javascript:")));
        QVERIFY(rig.opened->isEmpty());
    }

    void handledLinksAreAnnounced() {
        LinkRig rig;
        // linkHandled carries a HandledLink with the URL, its source and the route the router
        // chose.
        QSignalSpy spy(rig.router.get(), &DeepLinkManagerBase::linkHandled);
        rig.router->handleUrl(kPlaceLink, ActionSource::pushNotification);
        QCOMPARE(spy.size(), 1);
        // at(0).at(0) is the first argument of the first emission, unpacked from its QVariant.
        const auto handled = spy.at(0).at(0).value<HandledLink>();
        QCOMPARE(handled.url, kPlaceLink);
        QCOMPARE(handled.source, ActionSource::pushNotification);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(handled.route, (LinkRoute{LinkOutcome::showPlace, QStringLiteral("328328")}));
    }

    void lastPathComponent_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("component");
        QTest::newRow("plain") << "https://weatherkivo.app/a/other"
                               << "other";
        QTest::newRow("trailing slash") << "https://weatherkivo.app/a/other/"
                                        << "other";
        // The bare root yields "/" while a URL with no path at all yields an empty string.
        QTest::newRow("root") << "https://weatherkivo.app/"
                              << "/";
        QTest::newRow("no path") << "https://weatherkivo.app"
                                 << "";
        // The component is percent-decoded: "ot%68er" compares equal to "other".
        QTest::newRow("encoded") << "https://weatherkivo.app/a/ot%68er"
                                 << "other";
        // A query is never read as path, so the component is the "a" before it.
        QTest::newRow("query not path") << "https://weatherkivo.app/a?x=other"
                                        << "a";
    }
    void lastPathComponent() {
        QFETCH(QString, url);
        QFETCH(QString, component);
        QCOMPARE(kivo::lastPathComponent(QUrl(url)), component);
        // dynamicLink accepts each of these URLs, keeps the URL unchanged and uses the same last
        // component as its path.
        const auto link = KivoDynamicLinksHandler().dynamicLink(QUrl(url));
        QVERIFY(link);
        QCOMPARE(link->dynamicLink, QUrl(url));
        QCOMPARE(link->path, component);
    }

    void resolverCallsBackOnceOnlyForAPresentUrl() {
        KivoDynamicLinksHandler handler;
        int calls = 0;
        // No URL means no call at all. The check below that the count stays 0 shows the call is
        // not merely deferred.
        handler.resolve(std::nullopt, [&](const KivoDynamicLink&) { ++calls; });
        QCOMPARE(calls, 0);
        handler.resolve(kOtherLink, [&](const KivoDynamicLink& link) {
            ++calls;
            QCOMPARE(link.path, QStringLiteral("other"));
        });
        // The callback ran during resolve itself, so the path check inside it has already
        // happened.
        QCOMPARE(calls, 1);
    }

    // A link whose last component is "other" counts as consumed on every path and opens nothing.
    void otherIsConsumed() {
        LinkRig rig;
        // With the window active, the scene activity is handed over at once rather than stored.
        rig.active = true;
        rig.entry->sceneContinueUserActivity(kOtherLink);
        QVERIFY(rig.router->openLink(kOtherLink));
        rig.router->handleUrl(kOtherLink, ActionSource::pushNotification);
        QVERIFY(rig.opened->isEmpty());
        // Only the direct hand-over reaches the router's handling, which declines to open it.
        QCOMPARE(rig.router->handledLinks().size(), 1);
        // That one record has the appSpecific outcome, which opens nothing.
        QCOMPARE(rig.router->handledLinks().first().route.outcome, LinkOutcome::appSpecific);
    }

    // The entry points: while the window is inactive a link waits; while active it is followed at once.
    void entryPoints_data() {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("waits");
        QTest::newRow("scene activity, background") << Entry::sceneUserActivity << false << true;
        QTest::newRow("scene activity, active") << Entry::sceneUserActivity << true << false;
        QTest::newRow("scene URL, background") << Entry::sceneOpenUrls << false << true;
        QTest::newRow("scene URL, active") << Entry::sceneOpenUrls << true << false;
        // The application-level entry points never store a link, even while the window is in the
        // background.
        QTest::newRow("application activity, background") << Entry::appUserActivity << false << false;
        QTest::newRow("application URL, background") << Entry::appOpenUrl << false << false;
        QTest::newRow("application URL, active") << Entry::appOpenUrl << true << false;
    }
    void entryPoints() {
        QFETCH(Entry, entry);
        QFETCH(bool, active);
        QFETCH(bool, waits);
        LinkRig rig;
        rig.active = active;
        // The interface is reported ready first, so only the window's activity decides whether the
        // link waits.
        rig.entry->interfaceReady();
        switch (entry) {
        case Entry::sceneUserActivity:
            rig.entry->sceneContinueUserActivity(kSettingsLink);
            break;
        case Entry::sceneOpenUrls:
            // Two URLs are passed; only the first is taken, since the expected result below is
            // settings alone.
            rig.entry->sceneOpenUrls({kSettingsLink, kPlaceLink});
            break;
        case Entry::appUserActivity:
            QVERIFY(rig.entry->applicationContinueUserActivity(kSettingsLink));
            break;
        case Entry::appOpenUrl:
            QVERIFY(rig.entry->applicationOpenUrl(kSettingsLink));
            break;
        }
        // A stored link carries the link source. Activation followed by one pending-link delay
        // then follows it.
        if (waits) {
            QVERIFY(rig.opened->isEmpty());
            QCOMPARE(rig.router->pendingDeeplink(), (PendingDeepLink{ActionSource::link, kSettingsLink}));
            rig.active = true;
            rig.entry->sceneDidBecomeActive();
            rig.scheduler->advance(kPendingLinkDelay);
        }
        // Exactly one opening, the first link. The second URL of the scene call is never opened.
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
        QVERIFY(!rig.router->pendingDeeplink());
    }

    // A link stored in the background is followed 0.5 s after the window becomes active, not sooner.
    void backgroundLinkFollowedHalfASecondAfterActivation() {
        LinkRig rig;
        rig.entry->interfaceReady();
        // Time moves on 5 s before the link arrives, so the half-second counted below starts at
        // activation, not at interfaceReady.
        rig.scheduler->advance(std::chrono::seconds(5));
        rig.entry->sceneContinueUserActivity(kSettingsLink);
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        // One millisecond short of the delay nothing is open yet; at the full delay the link is
        // followed.
        rig.scheduler->advance(kPendingLinkDelay - std::chrono::milliseconds(1));
        QVERIFY(rig.opened->isEmpty());
        rig.scheduler->advance(std::chrono::milliseconds(1));
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
        // A link-source link goes through the resolver exactly once before it is opened.
        QCOMPARE(rig.resolver->resolveCalls, 1);
    }

    // Before the interface is ready activation follows nothing; the link waits and is followed 0.5 s
    // after the interface reports ready.
    void beforeInterfaceReadyTheLinkWaits() {
        LinkRig rig;
        // Launch options with no notification, no activities and one URL: the place link is
        // stored, not followed.
        rig.entry->sceneWillConnect({std::nullopt, {}, {kPlaceLink}});
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        // Ten seconds of active window still open nothing, because the interface has not reported
        // ready.
        rig.scheduler->advance(std::chrono::seconds(10));
        QVERIFY(rig.opened->isEmpty());
        QCOMPARE(rig.router->pendingDeeplink(), (PendingDeepLink{ActionSource::link, kPlaceLink}));

        // appUILoaded turns true only with interfaceReady, and that call starts the delay counted
        // below.
        QVERIFY(!rig.router->appUILoaded());
        rig.entry->interfaceReady();
        QVERIFY(rig.router->appUILoaded());
        rig.scheduler->advance(kPendingLinkDelay - std::chrono::milliseconds(1));
        QVERIFY(rig.opened->isEmpty());
        rig.scheduler->advance(std::chrono::milliseconds(1));
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("place 328328")});
    }

    // A launch link is only ever queued, even when the window is already active.
    void launchLinkIsQueued() {
        LinkRig rig;
        rig.active = true;
        rig.entry->interfaceReady();
        // The launch link here comes from a web activity. It is queued although the window is
        // active and the interface ready; no time passes, so only the queueing is checked.
        rig.entry->sceneWillConnect({std::nullopt, {kSettingsLink}, {}});
        QVERIFY(rig.opened->isEmpty());
        QCOMPARE(rig.router->pendingDeeplink(), (PendingDeepLink{ActionSource::link, kSettingsLink}));
    }

    void launchLink_data() {
        QTest::addColumn<bool>("withNotification");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QList<std::optional<QUrl>>>("activities");
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<std::optional<QUrl>>("expected");
        // A notification payload whose custom.a.deeplink field holds the settings link.
        const QByteArray withLink =
            "{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://settings\"},\"i\":\"n-1\"}}";
        const QList<QUrl> urls{kPlaceLink, kOtherLink};
        // A notification that carries a link wins over both the activities and the URLs.
        QTest::newRow("notification first")
            << true << withLink << QList<std::optional<QUrl>>{kOtherLink} << urls
            << std::optional<QUrl>(QUrl(QStringLiteral("weatherkivo://settings")));
        // A notification without a link still decides: the result is no link, and the activities
        // and URLs are not consulted.
        QTest::newRow("notification without link decides")
            << true << QByteArray("{}") << QList<std::optional<QUrl>>{kOtherLink} << urls
            << std::optional<QUrl>();
        // Without a notification the first activity wins over the URLs.
        QTest::newRow("activity before URLs")
            << false << QByteArray() << QList<std::optional<QUrl>>{kSettingsLink, kOtherLink} << urls
            << std::optional<QUrl>(kSettingsLink);
        // An activity with no web page still decides, giving no link instead of falling through to
        // the URLs.
        QTest::newRow("activity without web page")
            << false << QByteArray() << QList<std::optional<QUrl>>{std::nullopt} << urls
            << std::optional<QUrl>();
        // With neither a notification nor an activity, the first URL is taken.
        QTest::newRow("first URL") << false << QByteArray() << QList<std::optional<QUrl>>{} << urls
                                   << std::optional<QUrl>(kPlaceLink);
        QTest::newRow("nothing") << false << QByteArray() << QList<std::optional<QUrl>>{} << QList<QUrl>{}
                                 << std::optional<QUrl>();
    }
    void launchLink() {
        QFETCH(bool, withNotification);
        QFETCH(QByteArray, payload);
        QFETCH(QList<std::optional<QUrl>>, activities);
        QFETCH(QList<QUrl>, urls);
        QFETCH(std::optional<QUrl>, expected);
        SceneConnectionOptions options;
        if (withNotification)
            options.notificationResponse = NotificationResponse{QString(), payload};
        options.userActivityWebpageUrls = activities;
        options.urls = urls;
        // launchLink chooses from the options alone, with no router involved.
        QCOMPARE(kivo::launchLink(options), expected);
    }

    // Two links while inactive: only the second is followed.
    void secondLinkReplacesFirst() {
        LinkRig rig;
        rig.entry->interfaceReady();
        rig.entry->sceneOpenUrls({kPlaceLink});
        // Both links arrive while inactive; the second replaces the first in the single pending
        // slot.
        rig.entry->sceneContinueUserActivity(kSettingsLink);
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        rig.scheduler->advance(std::chrono::seconds(1));
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
        // Only one link is recorded as handled; the replaced one is dropped without any handling.
        QCOMPARE(rig.router->handledLinks().size(), 1);
    }

    // A pending link from a notification is handed on without resolution; a link-source one resolves.
    void pushSourceSkipsResolution() {
        LinkRig rig;
        rig.entry->interfaceReady();
        // Time moves on so that any step scheduled by interfaceReady has already run. The steps
        // below are then called directly.
        rig.scheduler->advance(std::chrono::seconds(1));
        rig.router->enqueue(kPlaceLink, ActionSource::pushNotification);
        rig.router->pendingLinkStep();
        // A notification link is handed on without going through the resolver.
        QCOMPARE(rig.resolver->resolveCalls, 0);
        QCOMPARE(rig.router->handledLinks().last().source, ActionSource::pushNotification);

        rig.router->enqueue(kPlaceLink, ActionSource::link);
        rig.router->pendingLinkStep();
        QCOMPARE(rig.resolver->resolveCalls, 1);
        QCOMPARE(rig.router->handledLinks().last().source, ActionSource::link);
        // Both sources open the same place; the only difference is whether the resolver ran.
        QCOMPARE(*rig.opened, (QStringList{QStringLiteral("place 328328"), QStringLiteral("place 328328")}));
    }

    // A pending notification action goes first, to the account library with the notification source;
    // the pending link waits for the next step.
    void pendingActionGoesFirst() {
        LinkRig rig;
        rig.entry->interfaceReady();
        rig.router->enqueue(kSettingsLink, ActionSource::link);
        rig.router->enqueueActionIdentifier(QStringLiteral("snooze"));
        // The second identifier replaces the first, so only "remind" is handled.
        rig.router->enqueueActionIdentifier(QStringLiteral("remind"));
        rig.scheduler->advance(kPendingLinkDelay);
        // One step handles the pending action alone, with the notification source, and leaves the
        // link pending.
        QCOMPARE(rig.router->handledActions(),
                 (QList<HandledAction>{{QStringLiteral("remind"), ActionSource::pushNotification, false}}));
        QVERIFY(rig.opened->isEmpty());
        QVERIFY(!rig.router->pendingActionIdentifier());
        // The next activation schedules another step, and that step follows the waiting link.
        rig.entry->sceneDidBecomeActive();
        rig.scheduler->advance(kPendingLinkDelay);
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
    }

    void withoutResolverUrlsAreHandedOn() {
        // With false the rig has no resolver, so URLs are handed straight to handling.
        LinkRig rig(false);
        // Following no URL records nothing.
        rig.router->followLink(std::nullopt);
        QVERIFY(rig.router->handledLinks().isEmpty());
        rig.router->followLink(kSettingsLink);
        QVERIFY(rig.router->openLink(kPlaceLink));
        QCOMPARE(*rig.opened, (QStringList{QStringLiteral("settings"), QStringLiteral("place 328328")}));
    }

    // openLink reports true whatever became of the link.
    void openLinkAlwaysReportsTrue() {
        LinkRig rig;
        QVERIFY(rig.router->openLink(QUrl(QStringLiteral("javascript:alert(1)"))));
        QVERIFY(rig.router->openLink(kOtherLink));
        QVERIFY(rig.opened->isEmpty());
        // Both calls reach the resolver's dynamicLink, neither opens anything, and each still
        // returns true.
        QCOMPARE(rig.resolver->dynamicLinkCalls, 2);
    }

    void withoutRouterApplicationCallsReportNotHandled() {
        // Entry points with no router and a window check that answers active.
        LinkEntryPoints entry(nullptr, [] { return true; });
        // Without a router the application-level calls report not handled. The scene-level calls
        // return nothing and must simply do nothing.
        QVERIFY(!entry.applicationOpenUrl(kSettingsLink));
        QVERIFY(!entry.applicationContinueUserActivity(kSettingsLink));
        entry.sceneOpenUrls({kSettingsLink});
        entry.sceneDidBecomeActive();
    }

    // A router released while its delayed step waits: the step does nothing.
    void releasedRouterMakesTheStepANoOp() {
        LinkRig rig;
        rig.entry->interfaceReady();
        rig.router->enqueue(kSettingsLink, ActionSource::link);
        rig.entry->sceneDidBecomeActive();
        // Activation has scheduled the step, which is still waiting when the router is released.
        QVERIFY(rig.scheduler->pendingCount() > 0);
        // Releasing the router before the scheduler runs means the waiting step finds no router
        // when it fires.
        rig.router.reset();
        rig.scheduler->advance(std::chrono::seconds(1));
        QVERIFY(rig.opened->isEmpty());
        // The entry points outlive it harmlessly.
        rig.entry->sceneOpenUrls({kSettingsLink});
        // After the release, scene calls are ignored and the application call reports not handled.
        QVERIFY(!rig.entry->applicationOpenUrl(kSettingsLink));
    }

    // Each activation schedules its own step; later ones find nothing left to follow.
    void repeatedActivationFollowsOnce() {
        LinkRig rig;
        rig.entry->interfaceReady();
        rig.scheduler->advance(std::chrono::seconds(1));
        rig.entry->sceneOpenUrls({kSettingsLink});
        rig.entry->sceneDidBecomeActive();
        // The second activation schedules a second step. The first step takes the link, so the
        // later one finds nothing and the settings page opens once.
        rig.entry->sceneDidBecomeActive();
        rig.scheduler->advance(std::chrono::seconds(1));
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
    }
};

// QTEST_GUILESS_MAIN runs the test on a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(DeepLinkManagerTest)
#include "deep_link_manager_test.moc"
