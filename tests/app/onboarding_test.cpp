// The onboarding container: the welcome page on the first launch only, the consent answer kept in the
// profile (off unless given) and applied to analytics collection, the application UI installed once and
// reported ready after it; straight in on later launches and when the page is skipped.

#include "onboarding_container.h"

#include "platform/sqlite_defaults_store.h"
#include "support/full_disk.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using namespace kivo::platform;

namespace {

struct Rig {
    QTemporaryDir dir;
    std::shared_ptr<DefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    std::shared_ptr<ProfileDatabase> profiles = std::make_shared<ProfileDatabase>(store);
    AnalyticsClient analytics{dir.filePath(QStringLiteral("analytics.jsonl"))};
    QStringList steps;

    std::unique_ptr<OnboardingContainer> container(bool skipWelcome = false) {
        auto c = std::make_unique<OnboardingContainer>(profiles, &analytics, skipWelcome);
        QObject::connect(c.get(), &OnboardingContainer::applicationUiRequested,
                         [this] { steps << QStringLiteral("ui asked"); });
        QObject::connect(c.get(), &OnboardingContainer::applicationUiInstalledChanged,
                         [this] { steps << QStringLiteral("installed"); });
        QObject::connect(c.get(), &OnboardingContainer::applicationUiReady,
                         [this] { steps << QStringLiteral("ready"); });
        return c;
    }
};

const QStringList kInstalled{QStringLiteral("ui asked"), QStringLiteral("installed"),
                             QStringLiteral("ready")};

} // namespace

class OnboardingTest : public QObject {
    Q_OBJECT
private slots:
    void firstLaunchAsksThenInstalls_data();
    void firstLaunchAsksThenInstalls();
    void laterLaunchesGoStraightIn();
    void skippingLeavesConsentOffAndUnanswered();
    void aMissingUiIsStillInstalledAndReported();
    void theSettingsSwitchChangesStoredConsentAndCollection();
    void anAnswerTheProfileCannotKeepChangesNothing();
};

void OnboardingTest::firstLaunchAsksThenInstalls_data() {
    QTest::addColumn<bool>("consent");
    QTest::newRow("consent given") << true;
    QTest::newRow("consent left off") << false;
}

void OnboardingTest::firstLaunchAsksThenInstalls() {
    QFETCH(bool, consent);
    Rig rig;
    auto container = rig.container();
    QSignalSpy installed(container.get(), &OnboardingContainer::applicationUiInstalledChanged);
    container->start();
    QVERIFY(container->showingWelcome());
    QVERIFY(rig.steps.isEmpty());
    QVERIFY(!rig.analytics.isAnalyticsCollectionEnabled());

    container->finishWelcome(consent);
    QVERIFY(!container->showingWelcome());
    QCOMPARE(rig.steps, kInstalled);
    QCOMPARE(installed.count(), 1);
    QCOMPARE(rig.profiles->currentUserProfile().profile, UserProfile{consent});
    QCOMPARE(rig.analytics.isAnalyticsCollectionEnabled(), consent);

    // A second "Continue" (a double tap) changes nothing.
    container->finishWelcome(!consent);
    QCOMPARE(rig.steps, kInstalled);
    QCOMPARE(rig.profiles->currentUserProfile().profile, UserProfile{consent});
}

void OnboardingTest::laterLaunchesGoStraightIn() {
    Rig rig;
    QVERIFY(rig.profiles->setAnalyticsConsent(false));
    auto container = rig.container();
    container->start();
    QVERIFY(!container->showingWelcome());
    QCOMPARE(rig.steps, kInstalled);
    container->start();
    QCOMPARE(rig.steps, kInstalled);
}

void OnboardingTest::skippingLeavesConsentOffAndUnanswered() {
    Rig rig;
    auto container = rig.container(true);
    container->start();
    QVERIFY(!container->showingWelcome());
    QCOMPARE(rig.steps, kInstalled);
    QVERIFY(!rig.analytics.isAnalyticsCollectionEnabled());
    // Not answered: the next ordinary launch still asks.
    QVERIFY(!rig.profiles->currentUserProfile().profile);
    auto next = rig.container();
    next->start();
    QVERIFY(next->showingWelcome());
}

void OnboardingTest::theSettingsSwitchChangesStoredConsentAndCollection() {
    Rig rig;
    auto container = rig.container(true);
    container->start();
    QVERIFY(!container->analyticsConsent());
    QSignalSpy changed(container.get(), &OnboardingContainer::analyticsConsentChanged);
    for (const bool consent : {true, false, true}) {
        container->setAnalyticsConsent(consent);
        QCOMPARE(container->analyticsConsent(), consent);
        QCOMPARE(rig.profiles->currentUserProfile().profile, UserProfile{consent});
        QCOMPARE(rig.analytics.isAnalyticsCollectionEnabled(), consent);
    }
    QCOMPARE(changed.count(), 3);
    // The answer stands for the next launch, which then asks nothing.
    auto next = rig.container();
    next->start();
    QVERIFY(!next->showingWelcome());
    QVERIFY(next->analyticsConsent());
}

// On a full disk the switch's answer is not recorded, so collection stays as the stored answer says; the
// change is announced so the switch reads the stored answer again.
void OnboardingTest::anAnswerTheProfileCannotKeepChangesNothing() {
    Rig rig;
    const QString file = rig.dir.filePath(QStringLiteral("profile.sqlite"));
    rig.store = SqliteDefaultsStore::open(file);
    QVERIFY(rig.store);
    rig.profiles = std::make_shared<ProfileDatabase>(rig.store);
    auto container = rig.container(true);
    container->start();
    container->setAnalyticsConsent(false);
    QSignalSpy changed(container.get(), &OnboardingContainer::analyticsConsentChanged);
    {
        kivo::test::FullDisk full(file);
        QVERIFY(full.ok());
        QVERIFY(!rig.profiles->setAnalyticsConsent(true));
        container->setAnalyticsConsent(true);
    }
    QVERIFY(!container->analyticsConsent());
    QVERIFY(!rig.analytics.isAnalyticsCollectionEnabled());
    QCOMPARE(changed.count(), 1);
    container->setAnalyticsConsent(true);
    QVERIFY(container->analyticsConsent());
    QVERIFY(rig.analytics.isAnalyticsCollectionEnabled());
}

// Nobody answers the request for the application UI: the container still counts it installed and ready.
void OnboardingTest::aMissingUiIsStillInstalledAndReported() {
    Rig rig;
    OnboardingContainer container(rig.profiles, &rig.analytics, true);
    bool ready = false;
    QObject::connect(&container, &OnboardingContainer::applicationUiReady, [&] { ready = true; });
    container.start();
    QVERIFY(ready);
    QVERIFY(container.applicationUiInstalled());
}

QTEST_GUILESS_MAIN(OnboardingTest)
#include "onboarding_test.moc"
