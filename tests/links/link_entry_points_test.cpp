// The entry points in the corners the router's own test leaves: the application-level calls follow a
// link whatever the window's state and whether or not the interface is ready, a user activity without
// a web page and an empty list of URLs change nothing (an earlier pending link stays), and a pending link
// replaced by one of the other source is followed by the new source's rule.

#include "links_test_support.h"

#include <QTest>

using namespace kivo;
using kivo::test::LinkRig;

namespace {
const QUrl kSettingsLink(QStringLiteral("https://weatherkivo.app/settings"));
const QUrl kPlaceLink(QStringLiteral("weatherkivo://place/328328"));

enum class Entry { sceneUserActivity, sceneOpenUrls, appUserActivity, appOpenUrl };
} // namespace

Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(kivo::ActionSource)
Q_DECLARE_METATYPE(std::optional<QUrl>)
Q_DECLARE_METATYPE(std::optional<kivo::PendingDeepLink>)

class LinkEntryPointsTest : public QObject {
    Q_OBJECT

private slots:
    void entry_data() {
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<std::optional<QUrl>>("url"); // for sceneOpenUrls: nothing means an empty list
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("returns");             // the application-level calls only
        QTest::addColumn<QStringList>("openedAtOnce"); // before any time passes
        QTest::addColumn<std::optional<PendingDeepLink>>("pending");
        const QStringList settings{QStringLiteral("settings")};
        const std::optional<PendingDeepLink> earlier = PendingDeepLink{ActionSource::link, kPlaceLink};
        const std::optional<PendingDeepLink> settingsPending =
            PendingDeepLink{ActionSource::link, kSettingsLink};
        // Every row starts with kPlaceLink pending from the link source.
        QTest::newRow("application activity, active")
            << Entry::appUserActivity << std::optional(kSettingsLink) << true << true << true << settings
            << earlier;
        QTest::newRow("application activity, before the interface is ready")
            << Entry::appUserActivity << std::optional(kSettingsLink) << false << false << true << settings
            << earlier;
        QTest::newRow("application activity without web page")
            << Entry::appUserActivity << std::optional<QUrl>() << true << true << true << QStringList()
            << earlier;
        QTest::newRow("application URL, before the interface is ready")
            << Entry::appOpenUrl << std::optional(kSettingsLink) << false << false << true << settings
            << earlier;
        QTest::newRow("scene activity without web page, background")
            << Entry::sceneUserActivity << std::optional<QUrl>() << false << true << false << QStringList()
            << earlier;
        QTest::newRow("scene activity without web page, active")
            << Entry::sceneUserActivity << std::optional<QUrl>() << true << true << false << QStringList()
            << earlier;
        QTest::newRow("scene asked to open no URLs, background")
            << Entry::sceneOpenUrls << std::optional<QUrl>() << false << true << false << QStringList()
            << earlier;
        QTest::newRow("scene asked to open no URLs, active")
            << Entry::sceneOpenUrls << std::optional<QUrl>() << true << true << false << QStringList()
            << earlier;
        QTest::newRow("scene URL, active, before the interface is ready")
            << Entry::sceneOpenUrls << std::optional(kSettingsLink) << true << false << false << settings
            << earlier;
        QTest::newRow("scene activity, background, before the interface is ready")
            << Entry::sceneUserActivity << std::optional(kSettingsLink) << false << false << false
            << QStringList() << settingsPending;
    }
    void entry() {
        QFETCH(Entry, entry);
        QFETCH(std::optional<QUrl>, url);
        QFETCH(bool, active);
        QFETCH(bool, ready);
        QFETCH(bool, returns);
        QFETCH(QStringList, openedAtOnce);
        QFETCH(std::optional<PendingDeepLink>, pending);
        LinkRig rig;
        rig.active = active;
        rig.router->enqueue(kPlaceLink, ActionSource::link);
        if (ready) {
            rig.entry->interfaceReady();
            // The ready report's own step would follow the earlier link; it runs only once time passes.
        }
        switch (entry) {
        case Entry::sceneUserActivity:
            rig.entry->sceneContinueUserActivity(url);
            break;
        case Entry::sceneOpenUrls:
            rig.entry->sceneOpenUrls(url ? QList<QUrl>{*url} : QList<QUrl>{});
            break;
        case Entry::appUserActivity:
            QCOMPARE(rig.entry->applicationContinueUserActivity(url), returns);
            break;
        case Entry::appOpenUrl:
            QVERIFY(url);
            QCOMPARE(rig.entry->applicationOpenUrl(*url), returns);
            break;
        }
        QCOMPARE(*rig.opened, openedAtOnce);
        QCOMPARE(rig.router->pendingDeeplink(), pending);
    }

    // A pending notification link replaced by a link-source one is resolved like any link; the other way
    // round it is handed on without resolution.
    void replacementTakesTheNewSource_data() {
        QTest::addColumn<ActionSource>("first");
        QTest::addColumn<ActionSource>("second");
        QTest::addColumn<int>("resolutions");
        QTest::newRow("notification, then link") << ActionSource::pushNotification << ActionSource::link << 1;
        QTest::newRow("link, then notification") << ActionSource::link << ActionSource::pushNotification << 0;
    }
    void replacementTakesTheNewSource() {
        QFETCH(ActionSource, first);
        QFETCH(ActionSource, second);
        QFETCH(int, resolutions);
        LinkRig rig;
        rig.entry->interfaceReady();
        rig.router->enqueue(kPlaceLink, first);
        rig.router->enqueue(kSettingsLink, second);
        rig.active = true;
        rig.entry->sceneDidBecomeActive();
        rig.scheduler->advance(std::chrono::seconds(1));
        QCOMPARE(*rig.opened, QStringList{QStringLiteral("settings")});
        QCOMPARE(rig.resolver->resolveCalls, resolutions);
        QCOMPARE(rig.router->handledLinks().size(), 1);
        QCOMPARE(rig.router->handledLinks().first().source, second);
    }
};

QTEST_GUILESS_MAIN(LinkEntryPointsTest)
#include "link_entry_points_test.moc"
