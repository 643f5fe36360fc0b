// Notification responses: the payload rules (where the link is, what makes it no link), a tap or
// dismissal with the window active (followed on the next turn, not inside the callback) or not (waits
// for the router), custom actions, the completion handler that always runs, and a router released
// before the next turn.

#include "links/push_notification_service.h"
#include "links_test_support.h"

#include <QTest>

using namespace kivo;
using kivo::test::LinkRig;

namespace {
// A complete payload: an alert under "aps", the link at custom.a.deeplink next to a second text
// field, and a text identifier at custom.i. messageFields reads the same bytes back, expecting
// "n-17" and both entries of a.
const QByteArray kSettingsPayload = "{\"aps\":{\"alert\":\"Rain "
                                    "soon\"},\"custom\":{\"a\":{\"deeplink\":\"https://weatherkivo.app/"
                                    "settings\",\"campaign\":\"x\"},\"i\":\"n-17\"}}";
const QUrl kSettingsLink(QStringLiteral("https://weatherkivo.app/settings"));

// What response checks once the scheduler has run the next turn: no link at all, a link waiting in
// the router, a link followed, an action identifier waiting, or an action handled.
enum class Expect { nothing, pendingLink, linkOnNextTurn, pendingAction, actionOnNextTurn };
} // namespace

Q_DECLARE_METATYPE(Expect)

class PushNotificationServiceTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a payload with the link text deepLinkFromPayload should return; an empty
    // expected string means the result must be empty. Taken together, the rows show that only an
    // absolute URL given as text at custom.a.deeplink counts. They also show that any value of the
    // wrong type in the custom section discards the whole link.
    void payload_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("link");
        QTest::newRow("link") << kSettingsPayload << kSettingsLink.toString();
        // The identifier at custom.i is optional.
        QTest::newRow("link without identifier")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://place/328328\"}}}")
            << QStringLiteral("weatherkivo://place/328328");
        // A JSON null identifier is treated as absent. A number there voids the link, as the
        // "identifier not text" row shows.
        QTest::newRow("null identifier")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://settings\"},\"i\":null}}")
            << QStringLiteral("weatherkivo://settings");
        // Decoding does not judge the scheme: a link that the row name calls refused still comes
        // out of the payload.
        QTest::newRow("refused link still decodes")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"javascript:alert(1)\"}}}")
            << QStringLiteral("javascript:alert(1)");
        // A missing or null custom section, a custom section without a, and an empty a all give no
        // link, with no error.
        QTest::newRow("no custom") << QByteArray("{\"aps\":{\"alert\":\"x\"}}") << QString();
        QTest::newRow("null custom") << QByteArray("{\"custom\":null}") << QString();
        QTest::newRow("custom without a") << QByteArray("{\"custom\":{\"i\":\"n-1\"}}") << QString();
        QTest::newRow("empty a") << QByteArray("{\"custom\":{\"a\":{}}}") << QString();
        QTest::newRow("a without deeplink")
            << QByteArray("{\"custom\":{\"a\":{\"other\":\"x\"}}}") << QString();
        // Text that is not a URL, a relative path and an empty string all give nothing. Only an
        // absolute URL passes.
        QTest::newRow("deeplink not a URL")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"not a url at all\"}}}") << QString();
        QTest::newRow("deeplink relative")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"place/328328\"}}}") << QString();
        QTest::newRow("deeplink empty")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"\"}}}") << QString();
        // The deeplink value must be a JSON string. A number gives no link.
        QTest::newRow("deeplink not text")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":42}}}") << QString();
        // A single non-text value elsewhere in a voids the link even though deeplink itself is
        // valid. additionalData in messageFields is a map of text to text, which fits this rule.
        QTest::newRow("another a value not text")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://settings\",\"n\":1}}}")
            << QString();
        // The same rule applies to the identifier: a number at custom.i discards a valid link.
        QTest::newRow("identifier not text")
            << QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://settings\"},\"i\":7}}")
            << QString();
        // Both custom and a must be objects. A string or an array that holds a URL is not
        // searched.
        QTest::newRow("custom not an object")
            << QByteArray("{\"custom\":\"weatherkivo://settings\"}") << QString();
        QTest::newRow("a not an object")
            << QByteArray("{\"custom\":{\"a\":[\"weatherkivo://settings\"]}}") << QString();
        // The top level must be an object, so an array holding a custom section gives nothing.
        QTest::newRow("array") << QByteArray("[{\"custom\":{}}]") << QString();
        // Truncated JSON and empty bytes both give an empty result rather than an error.
        QTest::newRow("not JSON") << QByteArray("{\"custom\":") << QString();
        QTest::newRow("empty") << QByteArray() << QString();
    }
    // The result must be present exactly when a link is expected, and its text is compared only in
    // that case.
    void payload() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, link);
        const std::optional<QUrl> url = deepLinkFromPayload(payload);
        QCOMPARE(url.has_value(), !link.isEmpty());
        if (url)
            QCOMPARE(url->toString(), link);
    }

    // decodePushMessage keeps the custom section's identifier and every entry of a as text, not
    // only the deeplink.
    void messageFields() {
        const std::optional<PushMessage> message = decodePushMessage(kSettingsPayload);
        QVERIFY(message && message->custom);
        QCOMPARE(message->custom->identifier, std::optional<QString>(QStringLiteral("n-17")));
        QCOMPARE(message->custom->additionalData,
                 (std::optional<std::map<QString, QString>>(
                     std::map<QString, QString>{{QStringLiteral("deeplink"), kSettingsLink.toString()},
                                                {QStringLiteral("campaign"), QStringLiteral("x")}})));
    }

    // The action identifier, the window's activity and the payload decide the outcome. The default
    // tap, an empty identifier and a dismissal all lead to the link, while any other identifier is
    // kept as an action.
    void response_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Expect>("expect");
        const QString tap = kNotificationDefaultAction;
        const QString dismiss = kNotificationDismissAction;
        // "Launching" means the window is not active, so the link waits in the router instead of
        // being followed.
        QTest::newRow("tap, launching") << tap << false << kSettingsPayload << Expect::pendingLink;
        QTest::newRow("tap, active") << tap << true << kSettingsPayload << Expect::linkOnNextTurn;
        // An empty action identifier is handled like the default tap.
        QTest::newRow("empty action, active")
            << QString() << true << kSettingsPayload << Expect::linkOnNextTurn;
        // A dismissal follows the link just as a tap does, in both window states.
        QTest::newRow("dismiss, background") << dismiss << false << kSettingsPayload << Expect::pendingLink;
        QTest::newRow("dismiss, active") << dismiss << true << kSettingsPayload << Expect::linkOnNextTurn;
        // "{}" has no custom section, so there is no link whether or not the window is active.
        QTest::newRow("tap without link, active") << tap << true << QByteArray("{}") << Expect::nothing;
        QTest::newRow("tap without link, background") << tap << false << QByteArray("{}") << Expect::nothing;
        // Bytes that are not JSON at all give nothing and do not fail.
        QTest::newRow("malformed payload") << tap << true << QByteArray("\x01\x02") << Expect::nothing;
        // "snooze" is not one of the two named actions, so it is kept as an action identifier.
        QTest::newRow("custom action, background")
            << "snooze" << false << kSettingsPayload << Expect::pendingAction;
        QTest::newRow("custom action, active")
            << "snooze" << true << kSettingsPayload << Expect::actionOnNextTurn;
    }
    // The completion count is checked straight after didReceive, before any time passes: every row
    // shows it runs exactly once and synchronously. The router's lists are also checked while
    // still empty.
    void response() {
        QFETCH(QString, action);
        QFETCH(bool, active);
        QFETCH(QByteArray, payload);
        QFETCH(Expect, expect);
        LinkRig rig;
        rig.active = active;
        // The service posts its work on the rig's scheduler, so advancing that scheduler runs it.
        // The lambda reads rig.active at the moment it is called.
        PushNotificationService service(rig.router.get(), rig.scheduler, [&rig] { return rig.active; });
        int completions = 0;
        service.didReceive({action, payload}, [&] { ++completions; });
        QCOMPARE(completions, 1);
        // Nothing is followed inside the callback.
        QVERIFY(rig.router->handledLinks().isEmpty());
        QVERIFY(rig.router->handledActions().isEmpty());
        // Runs the next turn without moving virtual time forward.
        rig.scheduler->advance(std::chrono::milliseconds(0));

        switch (expect) {
        case Expect::nothing:
            QVERIFY(!rig.router->pendingDeeplink());
            QVERIFY(rig.router->handledLinks().isEmpty());
            break;
        case Expect::pendingLink:
            // The waiting link keeps the notification as its source.
            QCOMPARE(rig.router->pendingDeeplink(),
                     (PendingDeepLink{ActionSource::pushNotification, kSettingsLink}));
            QVERIFY(rig.router->handledLinks().isEmpty());
            // The router follows it once the interface is ready, without resolving it again.
            rig.entry->interfaceReady();
            // The waiting link is followed only after interfaceReady and kPendingLinkDelay, and
            // resolveCalls staying at zero shows a notification link skips the resolver.
            rig.scheduler->advance(kPendingLinkDelay);
            QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
            QCOMPARE(rig.resolver->resolveCalls, 0);
            break;
        case Expect::linkOnNextTurn:
            // Exactly one link was followed on the next turn, tagged with the notification source,
            // and it opened settings.
            QCOMPARE(rig.router->handledLinks().size(), 1);
            QCOMPARE(rig.router->handledLinks().first().source, ActionSource::pushNotification);
            QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
            break;
        case Expect::pendingAction:
            // The payload's link is not kept next to the waiting action: pendingDeeplink stays
            // empty.
            QCOMPARE(rig.router->pendingActionIdentifier(), std::optional<QString>(action));
            QVERIFY(!rig.router->pendingDeeplink());
            break;
        case Expect::actionOnNextTurn:
            // The action is handled with the notification source and false as its last field.
            // Nothing is opened, even though the payload carries a link.
            QCOMPARE(rig.router->handledActions(),
                     (QList<HandledAction>{{action, ActionSource::pushNotification, false}}));
            QVERIFY(rig.opened->isEmpty());
            break;
        }
    }

    // Without a router, the completion still runs once and the scheduler holds no task, so no
    // later turn is left behind.
    void withoutRouterTheCompletionStillRuns() {
        auto scheduler = std::make_shared<platform::ManualScheduler>();
        PushNotificationService service(nullptr, scheduler, [] { return true; });
        int completions = 0;
        service.didReceive({QString(), kSettingsPayload}, [&] { ++completions; });
        QCOMPARE(completions, 1);
        QCOMPARE(scheduler->pendingCount(), std::size_t(0));
    }

    // Two responses are posted for the next turn, a link and a custom action, each with an empty
    // completion. The router is destroyed before that turn runs.
    void routerReleasedBeforeTheNextTurn() {
        LinkRig rig;
        rig.active = true;
        PushNotificationService service(rig.router.get(), rig.scheduler, [] { return true; });
        service.didReceive({QString(), kSettingsPayload}, {});
        service.didReceive({QStringLiteral("snooze"), kSettingsPayload}, {});
        // Destroying the router before the advance is the point of the test: the posted work must
        // find it gone, open nothing, and leave deepLinkManager() returning null.
        rig.router.reset();
        rig.scheduler->advance(std::chrono::seconds(1));
        QVERIFY(rig.opened->isEmpty());
        QVERIFY(!service.deepLinkManager());
    }
};

QTEST_GUILESS_MAIN(PushNotificationServiceTest)
#include "push_notification_service_test.moc"
