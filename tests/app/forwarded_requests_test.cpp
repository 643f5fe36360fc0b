// Requests from outside the window: the command line's forwardable part read into a request (or an
// error line), and a request delivered as the window's own event over the real router in virtual time:
// with the window active or in the background, for each kind, and end to end from a second process
// through the single-instance socket.

#include "app/forwarded_requests.h"
#include "links/links_test_support.h"
#include "support/await_task.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using kivo::platform::ForwardedRequest;
using kivo::test::LinkRig;
using Kind = ForwardedRequest::Kind;

// These types are declared so they can serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(kivo::ForwardedDelivery)
Q_DECLARE_METATYPE(std::optional<kivo::platform::ForwardedRequest>)
Q_DECLARE_METATYPE(std::optional<QUrl>)

namespace {

// The secret is planted in URLs, payloads and arguments; the tests check that it never reaches an
// error message or a log line.
const QString kSecret = QStringLiteral("S3CRET");
// A notification payload whose custom.a.deeplink is the settings page, with the secret in its
// query; launchOptions expects exactly that URL as the launch link.
const QByteArray kSettingsPayload =
    "{\"custom\":{\"a\":{\"deeplink\":\"https://weatherkivo.app/settings?t=S3CRET\"},\"i\":\"n-17\"}}";

// Each helper fills only the fields its kind uses: a URL for openUrl and user activity, a payload
// and an optional action for a notification response.
ForwardedRequest openUrl(const QString& url) {
    return {Kind::openUrl, url, {}, {}};
}
ForwardedRequest userActivity(const QString& url) {
    return {Kind::continueUserActivity, url, {}, {}};
}
ForwardedRequest notification(const QByteArray& payload, const QString& action = {}) {
    return {Kind::notificationResponse, {}, payload, action};
}

// The window's link entry points as the scene delegate passes them on.
class Scene final : public LinkReceivingScene {
public:
    // Holds a reference only, so the rig that owns the entry points must outlive the scene; each
    // test declares the rig first so that the scene is destroyed first.
    explicit Scene(LinkEntryPoints& links)
        : m_links(links) {}
    void continueUserActivity(const std::optional<QUrl>& webpageUrl) override {
        m_links.sceneContinueUserActivity(webpageUrl);
    }
    void openUrls(const QList<QUrl>& urls) override { m_links.sceneOpenUrls(urls); }

private:
    LinkEntryPoints& m_links;
};

// Deliveries are compared by name, so a failure prints a readable value; an unlisted enum value
// gives an empty string.
QString deliveryName(ForwardedDelivery delivery) {
    switch (delivery) {
    case ForwardedDelivery::handedOn:
        return QStringLiteral("handedOn");
    case ForwardedDelivery::waitsForActivation:
        return QStringLiteral("waitsForActivation");
    case ForwardedDelivery::dropped:
        return QStringLiteral("dropped");
    case ForwardedDelivery::bringsForward:
        return QStringLiteral("bringsForward");
    }
    return QString();
}

// The identifiers of the actions the router has handled, in the router's own order.
QStringList actionIdentifiers(const DeepLinkManager& router) {
    QStringList identifiers;
    for (const HandledAction& action : router.handledActions())
        identifiers << action.identifier;
    return identifiers;
}

} // namespace

class ForwardedRequestsTest : public QObject {
    Q_OBJECT

private slots:
    // valueOptions lists the options that take the next argument as their value, so that value is
    // never mistaken for the URL to open.
    void parse_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("valueOptions");
        QTest::addColumn<std::optional<ForwardedRequest>>("expected");
        QTest::addColumn<QString>("error");
        const QStringList none;
        const QStringList shellOptions{QStringLiteral("data-dir"), QStringLiteral("screenshot"),
                                       QStringLiteral("open"), QStringLiteral("size")};
        const auto ok = [](const char* name, const QStringList& arguments, const QStringList& valueOptions,
                           std::optional<ForwardedRequest> expected) {
            QTest::newRow(name) << arguments << valueOptions << expected << QString();
        };
        // In an error row, error is a fragment the message must contain, not the whole message;
        // valueOptions is empty in every error row.
        const auto error = [](const char* name, const QStringList& arguments, const char* error) {
            QTest::newRow(name) << arguments << QStringList() << std::optional<ForwardedRequest>()
                                << QString::fromUtf8(error);
        };
        const QString json = QString::fromUtf8(kSettingsPayload);

        ok("nothing", {}, none, std::nullopt);
        ok("only other options",
           {"--screenshot", "/tmp/shot.png", "--after-load", "--open", "settings", "--size", "390x844"},
           shellOptions, std::nullopt);
        ok("URL", {"weatherkivo://settings"}, none, openUrl(QStringLiteral("weatherkivo://settings")));
        ok("URL among options",
           {"--data-dir", "/tmp/kivo", "https://weatherkivo.app/place/1?x=1", "--no-welcome"}, shellOptions,
           openUrl(QStringLiteral("https://weatherkivo.app/place/1?x=1")));
        // --open is listed as a value option, so the URL after it is --open's value and the
        // arguments hold no request.
        ok("an option's value is not a URL", {"--open", "https://weatherkivo.app/settings"}, shellOptions,
           std::nullopt);
        // With "=", the value stays inside its own argument, so even with no value options listed,
        // the next argument is taken as the URL.
        ok("an option's value given with =", {"--open=settings", "weatherkivo://locations"}, none,
           openUrl(QStringLiteral("weatherkivo://locations")));
        // Single-dash arguments are skipped without being treated as options or as URLs.
        ok("one-dash options left alone", {"-v", "weatherkivo://locations"}, none,
           openUrl(QStringLiteral("weatherkivo://locations")));
        ok("URL after the end of options", {"--", "weatherkivo://settings"}, none,
           openUrl(QStringLiteral("weatherkivo://settings")));
        // When two bare URLs are given, the first wins, whereas for --user-activity the last one
        // wins.
        ok("the first URL counts", {"weatherkivo://settings", "weatherkivo://locations"}, none,
           openUrl(QStringLiteral("weatherkivo://settings")));
        ok("user activity", {"--user-activity", "https://weatherkivo.app/settings"}, none,
           userActivity(QStringLiteral("https://weatherkivo.app/settings")));
        ok("user activity with =", {"--user-activity=https://weatherkivo.app/settings"}, none,
           userActivity(QStringLiteral("https://weatherkivo.app/settings")));
        ok("the last user activity counts",
           {"--user-activity", "https://weatherkivo.app/locations", "--user-activity",
            "https://weatherkivo.app/settings"},
           none, userActivity(QStringLiteral("https://weatherkivo.app/settings")));
        // An empty page value yields no request at all rather than an error.
        ok("empty user activity is none", {"--user-activity", ""}, none, std::nullopt);
        ok("notification response with action", {"--notification-response", json, "--action", "snooze"}, none,
           notification(kSettingsPayload, QStringLiteral("snooze")));
        ok("action first, both with =", {"--action=snooze", "--notification-response=" + json}, none,
           notification(kSettingsPayload, QStringLiteral("snooze")));
        ok("notification tap", {"--notification-response", json}, none, notification(kSettingsPayload));
        ok("empty action is a tap", {"--notification-response", json, "--action", ""}, none,
           notification(kSettingsPayload));
        // The payload rules belong to the notification service: a custom action needs no payload.
        ok("payload passed as given", {"--notification-response", "{not json", "--action", "snooze"}, none,
           notification("{not json", QStringLiteral("snooze")));
        // --user-activity is still recognised among the shell's options, while "settings" is
        // consumed as --open's value.
        ok("forwardable option among value options",
           {"--open", "settings", "--user-activity", "https://x.org/"}, shellOptions,
           userActivity(QStringLiteral("https://x.org/")));

        error("relative URL", {"settings"}, "the URL to open is not an absolute URL");
        // The secret is in the rejected argument, so this row also checks that the message does
        // not echo it.
        error("not a URL", {"not a url ?token=S3CRET"}, "not an absolute URL");
        error("option-like after the end of options", {"--", "-x"}, "not an absolute URL");
        error("user activity not a URL", {"--user-activity", "place/1?token=S3CRET"},
              "--user-activity web page is not an absolute URL");
        error("user activity without value", {"--user-activity"}, "--user-activity needs a value");
        error("notification without value", {"weatherkivo://settings", "--notification-response"},
              "--notification-response needs a value");
        error("action without notification", {"--action", "snooze"},
              "--action goes with --notification-response");
        error("action with a URL", {"weatherkivo://settings", "--action=snooze"}, "--action goes with");
        // Two different kinds in one argument list are refused instead of one of them being
        // picked.
        error("URL and user activity",
              {"weatherkivo://settings", "--user-activity", "https://weatherkivo.app/x"}, "give one of");
        error("user activity and notification",
              {"--user-activity", "https://weatherkivo.app/x", "--notification-response", "{}"},
              "give one of");
        // A payload of kMaxForwardedMessageBytes characters is refused, and the message must name
        // the 65536-byte limit.
        error("too long", {"--notification-response", QString(platform::kMaxForwardedMessageBytes, u'x')},
              "longer than 65536 bytes");
    }
    void parse() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, valueOptions);
        QFETCH(std::optional<ForwardedRequest>, expected);
        QFETCH(QString, error);
        // The program name is put first, as it would be in a real argument list.
        const auto result =
            parseForwardableArguments(QStringList{QStringLiteral("kivo-weather")} + arguments, valueOptions);
        if (!error.isEmpty()) {
            QVERIFY2(!result.ok(), "an error was expected");
            QVERIFY2(result.error().contains(error), qPrintable(result.error()));
            QVERIFY2(!result.error().contains(kSecret), qPrintable(result.error()));
            return;
        }
        // The error text is built only when the check fails, since ok() is tested before
        // qPrintable runs.
        QVERIFY2(result.ok(), result.ok() ? "" : qPrintable(result.error()));
        QCOMPARE(result.value(), expected);
    }

    // A first start's own request becomes its window's launch link.
    void launchOptions_data() {
        QTest::addColumn<ForwardedRequest>("request");
        QTest::addColumn<std::optional<QUrl>>("launchLink");
        const QUrl settings(QStringLiteral("https://weatherkivo.app/settings?t=S3CRET"));
        QTest::newRow("URL") << openUrl(QStringLiteral("weatherkivo://place/1"))
                             << std::optional(QUrl(QStringLiteral("weatherkivo://place/1")));
        // A URL that is not absolute gives no launch link, while an absolute one gives the same
        // URL back.
        QTest::newRow("URL not absolute") << openUrl(QStringLiteral("place/1")) << std::optional<QUrl>();
        QTest::newRow("user activity") << userActivity(settings.toString()) << std::optional(settings);
        QTest::newRow("user activity without web page") << userActivity(QString()) << std::optional<QUrl>();
        // A notification's launch link is the deeplink from its payload, not the payload itself.
        QTest::newRow("notification")
            << notification(kSettingsPayload, QStringLiteral("snooze")) << std::optional(settings);
        QTest::newRow("notification without link") << notification("{}") << std::optional<QUrl>();
    }
    void launchOptions() {
        QFETCH(ForwardedRequest, request);
        QFETCH(std::optional<QUrl>, launchLink);
        const SceneConnectionOptions options = sceneConnectionOptions(request);
        QCOMPARE(kivo::launchLink(options), launchLink);
        // A notification response is also carried whole in the options: its action identifier and
        // its raw payload.
        if (request.kind == Kind::notificationResponse) {
            QVERIFY(options.notificationResponse);
            QCOMPARE(options.notificationResponse->actionIdentifier, request.actionIdentifier);
            QCOMPARE(options.notificationResponse->userInfo, request.notificationJson);
        }
        // Queued on the router with the link source, never followed at creation.
        LinkRig rig;
        // Even with the window active and the interface ready, connecting opens nothing; the
        // launch link waits on the router, marked as a link source in every row, notifications
        // included.
        rig.active = true;
        rig.entry->interfaceReady();
        rig.entry->sceneWillConnect(options);
        QVERIFY(rig.opened->isEmpty());
        QCOMPARE(rig.router->pendingDeeplink().has_value(), launchLink.has_value());
        if (launchLink)
            QCOMPARE(*rig.router->pendingDeeplink(), (PendingDeepLink{ActionSource::link, *launchLink}));
    }

    // The request as the window's own event, followed at once (or on the next turn for notifications)
    // while the window is active, waiting on the router until the window becomes active otherwise.
    void deliver_data() {
        QTest::addColumn<ForwardedRequest>("request");
        QTest::addColumn<bool>("active");
        QTest::addColumn<ForwardedDelivery>("delivery");
        QTest::addColumn<QStringList>("openedAtOnce");
        QTest::addColumn<QStringList>("openedNextTurn");
        QTest::addColumn<QStringList>("openedAfterActivation");
        QTest::addColumn<QStringList>("actions");
        const QStringList nothing;
        const QStringList settings{QStringLiteral("settings")};
        const auto row = [](const char* name, const ForwardedRequest& request, bool active,
                            ForwardedDelivery delivery, const QStringList& atOnce,
                            const QStringList& nextTurn, const QStringList& afterActivation,
                            const QStringList& actions = {}) {
            QTest::newRow(name) << request << active << delivery << atOnce << nextTurn << afterActivation
                                << actions;
        };
        using D = ForwardedDelivery;
        const ForwardedRequest settingsUrl = openUrl(QStringLiteral("weatherkivo://settings"));
        // When active, a URL is handed on and followed at once.
        row("URL, active", settingsUrl, true, D::handedOn, settings, settings, settings);
        // In the background, the same URL waits on the router and is followed only after
        // activation.
        row("URL, background", settingsUrl, false, D::waitsForActivation, nothing, nothing, settings);
        const QString browserUrl = QStringLiteral("https://example.org/forecast?city=") + kSecret;
        // Another site's URL is opened in the browser, which the rig records as "browser "
        // followed by the URL.
        row("another site, active", openUrl(browserUrl), true, D::handedOn, {"browser " + browserUrl},
            {"browser " + browserUrl}, {"browser " + browserUrl});
        // A refused scheme or a link the router consumes is still handed on, but nothing opens.
        row("refused scheme, active", openUrl(QStringLiteral("file:///etc/passwd")), true, D::handedOn,
            nothing, nothing, nothing);
        row("consumed link, active", openUrl(QStringLiteral("https://weatherkivo.app/promo/other")), true,
            D::handedOn, nothing, nothing, nothing);
        // A relative or empty URL is dropped before it reaches the scene, whether the window is
        // active or not.
        row("relative URL", openUrl(QStringLiteral("settings?token=") + kSecret), true, D::dropped, nothing,
            nothing, nothing);
        row("empty URL", openUrl(QString()), false, D::dropped, nothing, nothing, nothing);

        const ForwardedRequest activity = userActivity(QStringLiteral("https://weatherkivo.app/settings"));
        row("user activity, active", activity, true, D::handedOn, settings, settings, settings);
        row("user activity, background", activity, false, D::waitsForActivation, nothing, nothing, settings);
        row("user activity without web page, active", userActivity(QString()), true, D::dropped, nothing,
            nothing, nothing);
        row("user activity without web page, background", userActivity(QString()), false, D::dropped, nothing,
            nothing, nothing);
        row("user activity not a URL", userActivity(QStringLiteral("::")), true, D::dropped, nothing, nothing,
            nothing);

        // An active tap is handed on, but its link is followed only on the next turn of the
        // scheduler, not at once.
        row("notification tap, active", notification(kSettingsPayload), true, D::handedOn, nothing, settings,
            settings);
        row("notification tap, background", notification(kSettingsPayload), false, D::waitsForActivation,
            nothing, nothing, settings);
        // A dismissed notification still leads to its link once the window is active.
        row("notification dismissed, background", notification(kSettingsPayload, kNotificationDismissAction),
            false, D::waitsForActivation, nothing, nothing, settings);
        // A custom action opens nothing; it is recorded among the router's handled actions,
        // whether the window was active or not.
        row("notification action, active", notification(kSettingsPayload, QStringLiteral("snooze")), true,
            D::handedOn, nothing, nothing, nothing, {"snooze"});
        row("notification action, background", notification(kSettingsPayload, QStringLiteral("snooze")),
            false, D::waitsForActivation, nothing, nothing, nothing, {"snooze"});
        // A payload that does not parse is still handed on, and nothing opens.
        row("notification malformed payload", notification("{\"custom\":"), true, D::handedOn, nothing,
            nothing, nothing);

        // A later start without a request of its own: the window comes forward and nothing opens.
        const ForwardedRequest activation = laterStartRequest(std::nullopt);
        row("activation, active", activation, true, D::bringsForward, nothing, nothing, nothing);
        row("activation, background", activation, false, D::bringsForward, nothing, nothing, nothing);
    }
    void deliver() {
        QFETCH(ForwardedRequest, request);
        QFETCH(bool, active);
        QFETCH(ForwardedDelivery, delivery);
        QFETCH(QStringList, openedAtOnce);
        QFETCH(QStringList, openedNextTurn);
        QFETCH(QStringList, openedAfterActivation);
        QFETCH(QStringList, actions);

        LinkRig rig;
        Scene scene(*rig.entry);
        rig.active = active;
        rig.entry->interfaceReady();
        // Advancing a second first lets any startup timers fire before the request arrives, so
        // every later opening comes from the request.
        rig.scheduler->advance(std::chrono::seconds(1));
        // The service reads rig.active through the lambda each time, so the flip to active further
        // down is seen.
        PushNotificationService notifications(rig.router.get(), rig.scheduler, [&rig] { return rig.active; });

        const ForwardedDelivery result =
            deliverForwardedRequest(request, scene, &notifications, active, rig.logger.get());
        QCOMPARE(deliveryName(result), deliveryName(delivery));
        QCOMPARE(*rig.opened, openedAtOnce);
        // A zero advance runs only the tasks queued for the next turn, which is where an active
        // notification's link is followed.
        rig.scheduler->advance(std::chrono::milliseconds(0));
        QCOMPARE(*rig.opened, openedNextTurn);

        // The window is brought forward; what waited is followed 0.5 s after it becomes active.
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        // kPendingLinkDelay is the wait after activation; afterwards nothing may be left pending
        // on the router.
        rig.scheduler->advance(kPendingLinkDelay);
        QCOMPARE(*rig.opened, openedAfterActivation);
        QCOMPARE(actionIdentifiers(*rig.router), actions);
        QVERIFY(!rig.router->pendingDeeplink());
        QVERIFY(!rig.router->pendingActionIdentifier());
        // No log line may carry the secret, yet at least one line must mention the forwarding.
        QVERIFY2(!rig.logText().contains(kSecret), qPrintable(rig.logText()));
        QVERIFY(!rig.logger->linesContaining(QStringLiteral("forwarded")).empty());
    }

    // A link-source request goes through the resolver; a notification's link does not.
    void notificationLinkSkipsResolution() {
        LinkRig rig;
        Scene scene(*rig.entry);
        rig.entry->interfaceReady();
        PushNotificationService notifications(rig.router.get(), rig.scheduler, [&rig] { return rig.active; });
        // The tap arrives in the background, so its link waits with the notification as its
        // source; after activation it is followed with zero resolver calls.
        deliverForwardedRequest(notification(kSettingsPayload), scene, &notifications, false);
        QCOMPARE(rig.router->pendingDeeplink()->source, ActionSource::pushNotification);
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        rig.scheduler->advance(kPendingLinkDelay);
        QCOMPARE(rig.resolver->resolveCalls, 0);
        QCOMPARE(rig.router->handledLinks().size(), 1);
        QCOMPARE(rig.router->handledLinks().first().source, ActionSource::pushNotification);

        // A user activity delivered while active goes through the resolver once and is recorded
        // with the link source.
        deliverForwardedRequest(userActivity(QStringLiteral("https://weatherkivo.app/settings")), scene,
                                &notifications, true);
        QCOMPARE(rig.resolver->resolveCalls, 1);
        QCOMPARE(rig.router->handledLinks().last().source, ActionSource::link);
    }

    // Two requests while the window is in the background: only the second is followed.
    void laterRequestReplacesEarlier() {
        LinkRig rig;
        Scene scene(*rig.entry);
        rig.entry->interfaceReady();
        PushNotificationService notifications(rig.router.get(), rig.scheduler, [&rig] { return rig.active; });
        // Both requests arrive in the background: the notification's settings link is replaced by
        // the URL, so only place 328328 opens, and exactly one link is handled.
        deliverForwardedRequest(notification(kSettingsPayload), scene, &notifications, false);
        deliverForwardedRequest(openUrl(QStringLiteral("weatherkivo://place/328328")), scene, &notifications,
                                false);
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        rig.scheduler->advance(std::chrono::seconds(1));
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("place 328328")});
        QCOMPARE(rig.router->handledLinks().size(), 1);
    }

    // Before the interface is ready a background request waits through activations, and is followed
    // 0.5 s after the ready report.
    void backgroundRequestWaitsForTheInterface() {
        LinkRig rig;
        Scene scene(*rig.entry);
        // The interface is never reported ready here, and a URL needs no notification service, so
        // a null service is passed.
        deliverForwardedRequest(openUrl(QStringLiteral("weatherkivo://locations")), scene, nullptr, false);
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        // Activation plus five seconds still opens nothing, because the link waits for
        // interfaceReady and not for activation.
        rig.scheduler->advance(std::chrono::seconds(5));
        QVERIFY(rig.opened->isEmpty());
        rig.entry->interfaceReady();
        // The wait counts from the ready report; after it, the link is followed.
        rig.scheduler->advance(kPendingLinkDelay);
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("locations")});
    }

    void withoutNotificationServiceTheResponseIsDropped() {
        LinkRig rig;
        Scene scene(*rig.entry);
        rig.active = true;
        // With no notification service, a response is dropped even when the window is active, and
        // exactly one log line says why.
        QCOMPARE(deliveryName(deliverForwardedRequest(notification(kSettingsPayload), scene, nullptr, true,
                                                      rig.logger.get())),
                 deliveryName(ForwardedDelivery::dropped));
        rig.scheduler->advance(std::chrono::seconds(1));
        QVERIFY(rig.opened->isEmpty());
        QCOMPARE(rig.logger->linesContaining(QStringLiteral("no notification service")).size(),
                 std::size_t(1));
    }

    // End to end: a second process forwards over the socket; the running side delivers what it receives
    // to the router, which opens it.
    void handOverReachesTheRouter_data() {
        QTest::addColumn<QStringList>("forwardArguments");
        QTest::addColumn<QString>("opened");
        QTest::newRow("URL") << QStringList{"open", "weatherkivo://place/328328"}
                             << QStringLiteral("place 328328");
        QTest::newRow("user activity")
            << QStringList{"activity", "https://weatherkivo.app/locations"} << QStringLiteral("locations");
        QTest::newRow("notification")
            << QStringList{"notification", QString::fromUtf8(kSettingsPayload)} << QStringLiteral("settings");
    }
    void handOverReachesTheRouter() {
        QFETCH(QStringList, forwardArguments);
        QFETCH(QString, opened);
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        // The runtime directory is pointed at a fresh temporary one before listen() is called, so
        // the listening side and the helper process run against an empty directory.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

        LinkRig rig;
        Scene scene(*rig.entry);
        rig.active = true;
        rig.entry->interfaceReady();
        PushNotificationService notifications(rig.router.get(), rig.scheduler, [&rig] { return rig.active; });
        platform::SingleInstance instance(QStringLiteral("weather-kivo"));
        QVERIFY(instance.listen());
        // Each received request is delivered using the current active state, and next-turn tasks
        // run at once, so even a notification's link opens with no further advance of the clock.
        connect(&instance, &platform::SingleInstance::requestReceived, this,
                [&](const ForwardedRequest& request) {
                    deliverForwardedRequest(request, scene, &notifications, rig.active, rig.logger.get());
                    rig.scheduler->advance(std::chrono::milliseconds(0));
                });

        QProcess second;
        // The helper is started with "forward", the instance name, then the kind and its value,
        // acting as the second start of the app.
        second.start(QStringLiteral(KIVO_INSTANCE_HELPER),
                     QStringList{QStringLiteral("forward"), QStringLiteral("weather-kivo")} +
                         forwardArguments);
        // Spins the event loop, which also drives the socket, until the router has opened
        // something.
        QVERIFY(kivo::test::spinUntil([&] { return !rig.opened->isEmpty(); }));
        // The event loop above may have seen it end already.
        QVERIFY(second.state() == QProcess::NotRunning || second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Exactly one thing was opened, and it is the one this row expects.
        QCOMPARE(*rig.opened, QStringList{opened});
    }
};

// No window is created in this file, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(ForwardedRequestsTest)
#include "forwarded_requests_test.moc"
