// The application core as the window layer uses it: built from launch settings over the built-in
// dictionary and a temporary data directory, launched once, with links and notification taps reaching
// the application's destinations in virtual time.

#include "app/app_core.h"
#include "app/app_delegate.h"
#include "app/desktop_links.h"
#include "platform/data_directory.h"

#include <QTemporaryDir>
#include <QTest>

using namespace kivo;
using namespace kivo::platform;

namespace {

// Collaborators for one core under test. The scheduler is advanced by hand, so delays pass in
// virtual time. The tests read back the headers server. `opened` records, in order, a text label
// for each destination the core reaches, and `active` is the foreground state the core observes.
struct Rig {
    QTemporaryDir dir;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    // The analytics client is declared after `dir`, so it is built after the temporary directory
    // exists and can use a path inside it.
    AnalyticsClient client{dir.filePath(QStringLiteral("analytics.jsonl"))};
    std::shared_ptr<KivoAppsServer> headers = std::make_shared<KivoAppsServer>();
    QStringList opened;
    bool active = false;

    // Builds a fresh Parts each call, so a test can create a second core from the same rig and
    // reach the same data directory.
    AppCore::Parts parts(const QStringList& arguments = {}) {
        // The data directory is set globally here, so the last rig to build parts decides where
        // cores keep their files; cleanupTestCase clears it.
        setDataDirectory(dir.path());
        AppCore::Parts p;
        // The settings reader takes a whole command line, program name first. An empty environment
        // keeps the test process's variables out of the settings.
        p.settings =
            readAppSettings(QStringList{QStringLiteral("kivo-weather")} + arguments, QProcessEnvironment())
                .settings;
        // Each destination appends a label such as "place 328328", so tests can compare both what
        // was opened and in what order.
        p.destinations.openSettings = [this] { opened << QStringLiteral("settings"); };
        p.destinations.showPlace = [this](const QString& code) { opened << QStringLiteral("place ") + code; };
        p.destinations.openInBrowser = [this](const QUrl& url) {
            opened << QStringLiteral("browser ") + url.toString();
            return true;
        };
        // Reads `active` at call time, so a test can switch the window to active after the core is
        // built.
        p.isForegroundActive = [this] { return active; };
        p.scheduler = scheduler;
        p.logger = logger;
        p.analyticsClient = &client;
        p.gatewayHeaders = headers;
        return p;
    }
};

} // namespace

class AppCoreTest : public QObject {
    Q_OBJECT

private slots:
    // Each rig's temporary directory is removed when the rig is destroyed, so the global setting
    // must not be left pointing at one.
    void cleanupTestCase() { setDataDirectory(std::nullopt); }

    void launchInstallsHeadersFromTheBuiltInDictionary() {
        Rig rig;
        QString error;
        auto core = AppCore::create(rig.parts(), &error);
        QVERIFY2(core, qPrintable(error));
        auto delegate = std::make_unique<AppDelegate>(*core);
        // Notifications exist only after launch, and launch is also what installs the headers.
        QVERIFY(!delegate->notifications());
        QVERIFY(delegate->didFinishLaunching());
        QVERIFY(delegate->notifications());
        // Falls back to an empty map if launch provided no headers.
        const HeaderMap headers = rig.headers->providedHeaders().value_or(HeaderMap{});
        QCOMPARE(headers.at(QStringLiteral("Kivo-App-Id")), QStringLiteral("1642003315"));
        QCOMPARE(headers.at(QStringLiteral("Kivo-App-Bundle-Id")), QStringLiteral("app.weatherkivo.desktop"));
        const QString userId = headers.at(QStringLiteral("Kivo-User-Id"));
        QVERIFY(!userId.isEmpty());
        QCOMPARE(core->userManager()->appName(), QStringLiteral("Weather Kivo"));
        QCOMPARE(core->userManager()->configuration().backendBaseKey,
                 core->configuration()(InfoKey::backendBaseKey));
        // Launch creates the account store in the rig's data directory.
        QVERIFY(QFile::exists(rig.dir.filePath(QStringLiteral("account.sqlite"))));
        // The delegate was built from *core, so it is released before the core.
        delegate.reset();
        core.reset();

        // The next launch on this install is the same user.
        rig.headers = std::make_shared<KivoAppsServer>();
        // Same rig, so the same data directory, and the stored user id is found again.
        auto again = AppCore::create(rig.parts());
        AppDelegate(*again).didFinishLaunching();
        QCOMPARE(rig.headers->providedHeaders()->at(QStringLiteral("Kivo-User-Id")), userId);
    }

    void settingsReachTheCore() {
        Rig rig;
        // --user-id replaces the stored id, and the development environment selects the debug
        // backend key.
        auto core =
            AppCore::create(rig.parts({QStringLiteral("--user-id"), QStringLiteral("tester"),
                                       QStringLiteral("--environment"), QStringLiteral("development")}));
        AppDelegate(*core).didFinishLaunching();
        QCOMPARE(rig.headers->providedHeaders()->at(QStringLiteral("Kivo-User-Id")),
                 QStringLiteral("tester"));
        QCOMPARE(core->userManager()->configuration().backendBaseKey,
                 core->configuration()(InfoKey::backendBaseKeyDebug));
    }

    // Each core fills in the headers it was given and no other: two in one process keep their users apart.
    void eachCoreFillsItsOwnHeaders() {
        Rig first, second;
        auto a = AppCore::create(first.parts({QStringLiteral("--user-id"), QStringLiteral("first")}));
        auto b = AppCore::create(second.parts({QStringLiteral("--user-id"), QStringLiteral("second")}));
        AppDelegate(*a).didFinishLaunching();
        QCOMPARE(first.headers->providedHeaders()->at(QStringLiteral("Kivo-User-Id")),
                 QStringLiteral("first"));
        // Core b has not launched yet, so its server has received nothing; a's launch reached only
        // a's server.
        QVERIFY(!second.headers->providedHeaders());
        AppDelegate(*b).didFinishLaunching();
        QCOMPARE(second.headers->providedHeaders()->at(QStringLiteral("Kivo-User-Id")),
                 QStringLiteral("second"));
        QCOMPARE(first.headers->providedHeaders()->at(QStringLiteral("Kivo-User-Id")),
                 QStringLiteral("first"));
    }

    void unreadableDictionaryFileFailsCreation() {
        Rig rig;
        QString error;
        // --info names a file that does not exist, and the error text must name that file.
        QVERIFY(!AppCore::create(
            rig.parts({QStringLiteral("--info"), rig.dir.filePath(QStringLiteral("none.json"))}), &error));
        QVERIFY(error.contains(QStringLiteral("none.json")));
    }

    // A notification tap that launches the application waits until the interface is ready; a link opened
    // while the window is active goes at once.
    void linksAndTapsReachTheApplication() {
        Rig rig;
        auto core = AppCore::create(rig.parts());
        AppDelegate delegate(*core);
        delegate.didFinishLaunching();
        // Connects the scene before the tap arrives, while the interface is not yet ready.
        core->links().sceneWillConnect({});
        // The deep link sits under custom.a.deeplink in the notification payload.
        delegate.notifications()->didReceive(
            {QString(), QByteArray("{\"custom\":{\"a\":{\"deeplink\":\"weatherkivo://place/328328\"}}}")},
            {});
        // Two seconds of virtual time pass with nothing opened: the tap is held until the
        // interface is ready.
        rig.scheduler->advance(std::chrono::seconds(2));
        QVERIFY(rig.opened.isEmpty());
        core->links().interfaceReady();
        // Only after interfaceReady and kPendingLinkDelay does the held link reach showPlace.
        rig.scheduler->advance(kPendingLinkDelay);
        QCOMPARE(rig.opened, QStringList{QStringLiteral("place 328328")});

        rig.active = true;
        // With the window active, the app's own settings link is dispatched at once.
        QVERIFY(core->links().applicationOpenUrl(QUrl(QStringLiteral("weatherkivo://settings"))));
        // The file URL is refused. `opened` is unchanged, and the refusal is the last handled
        // link.
        core->links().sceneOpenUrls({QUrl(QStringLiteral("file:///etc/passwd"))});
        QCOMPARE(rig.opened, (QStringList{QStringLiteral("place 328328"), QStringLiteral("settings")}));
        QCOMPARE(core->deepLinkManager().handledLinks().last().route.outcome, LinkOutcome::refused);
    }

    // Only https links with a host ever reach the desktop's URL handlers.
    void desktopBrowserTakesOnlyHttps_data() {
        QTest::addColumn<QString>("url");
        // None of these rows is an https URL with a host: other schemes, the app's own scheme, an
        // empty host, and a relative path.
        QTest::newRow("file") << "file:///etc/passwd";
        QTest::newRow("javascript") << "javascript:alert(1)";
        QTest::newRow("data") << "data:text/html,x";
        QTest::newRow("http") << "http://example.org/";
        QTest::newRow("own scheme") << "weatherkivo://settings";
        QTest::newRow("https without host") << "https:///x";
        QTest::newRow("relative") << "forecast";
    }
    void desktopBrowserTakesOnlyHttps() {
        QFETCH(QString, url);
        // The free function and the browser destination of desktopLinkDestinations with empty
        // arguments must both refuse.
        QVERIFY(!openInDesktopBrowser(QUrl(url)));
        const LinkDestinations destinations = desktopLinkDestinations({}, {}, {});
        QVERIFY(!destinations.openInBrowser(QUrl(url)));
    }

    void launchRunsOnce() {
        Rig rig;
        auto core = AppCore::create(rig.parts());
        AppDelegate delegate(*core);
        QVERIFY(delegate.didFinishLaunching());
        PushNotificationService* service = delegate.notifications();
        // A second launch still reports success but keeps the same notification service rather
        // than building another.
        QVERIFY(delegate.didFinishLaunching());
        QCOMPARE(delegate.notifications(), service);
    }
};

// Runs the tests under a non-GUI application object.
QTEST_GUILESS_MAIN(AppCoreTest)
#include "app_core_test.moc"
