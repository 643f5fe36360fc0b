// The launch-time set-up over the real stand-ins (SQLite stores in a temporary directory, the analytics
// client writing its log there) and virtual time: what the account library is initialised with, the
// environment's backend key, a dictionary without the application identifier, the per-install user
// identifier and the headers it installs, the consent switch from the profile, and the event bridge.

#include "app/shared_frameworks.h"
#include "gateway/encryption_manager.h"
#include "platform/sqlite_defaults_store.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

using namespace kivo;
using namespace kivo::platform;

namespace {

// The key every sealed entry is encrypted with. The same key is given to the configuration reader
// in Rig, so whatever sealed() writes, the reader can open.
const QString kKey = QString::fromLatin1(kDefaultConfigurationKey);

// Encrypts the text with kKey and Base64-encodes the resulting bytes, which is the form the
// dictionary keeps its secret entries in.
QString sealed(const QString& text) {
    const auto bytes = EncryptionManager::encrypt(text.toStdString(), kKey.toStdString());
    return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size())).toBase64();
}

// A dictionary holding every entry the launch reads. The secret entries are sealed; the display
// name and bundle identifier are plain text. Tests remove entries from a copy of it to see what
// each gap does.
QJsonObject fullDictionary() {
    return {
        {InfoKey::pushServiceId, sealed(QStringLiteral("push-1"))},
        {InfoKey::attributionToken, sealed(QStringLiteral("attr-1"))},
        {InfoKey::attributionEventToken, sealed(QStringLiteral("event-1"))},
        {InfoKey::backendBaseKeyDebug, sealed(QStringLiteral("backend-dev"))},
        {InfoKey::backendBaseKey, sealed(QStringLiteral("backend-prod"))},
        {InfoKey::appId, sealed(QStringLiteral("1642003315"))},
        {InfoKey::analyticsServerBaseUrl, sealed(QStringLiteral("https://analytics.weatherkivo.invalid/"))},
        {InfoKey::displayName, QStringLiteral("Weather Kivo")},
        {InfoKey::bundleIdentifier, QStringLiteral("app.weatherkivo.desktop")},
    };
}

// Everything SharedFrameworks needs, over a SQLite store in a fresh temporary directory. Members
// are initialised in declaration order, so dir exists before store opens its file, and store
// exists before profiles and the constructor's userManager take it.
struct Rig {
    QTemporaryDir dir;
    std::shared_ptr<DefaultsStore> store =
        SqliteDefaultsStore::open(dir.filePath(QStringLiteral("prefs.sqlite")));
    // Virtual time: work the frameworks schedule runs only when a test advances this scheduler.
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();
    AnalyticsClient client{dir.filePath(QStringLiteral("analytics.jsonl"))};
    // Every record the analytics client emits, collected through its sent signal, so tests can
    // look for the user identifier and for events.
    QList<AnalyticsRecord> sent;
    // Lines the configuration reader reports for entries it could not read. When this is empty,
    // every read the launch made succeeded.
    QStringList debugLines;
    std::shared_ptr<UserManager> userManager;
    std::shared_ptr<ProfileDatabase> profiles = std::make_shared<ProfileDatabase>(store);
    std::shared_ptr<KivoAppsServer> headers = std::make_shared<KivoAppsServer>();
    std::unique_ptr<SharedFrameworks> frameworks;

    // By default the rig uses the full dictionary in production, with a generated user identifier
    // and no app identifier override. Tests pass their own values to change one of these at a
    // time.
    explicit Rig(QJsonObject entries = fullDictionary(),
                 TargetEnvironment environment = TargetEnvironment::production,
                 std::optional<QString> fixedUserId = std::nullopt,
                 std::optional<QString> appIdOverride = std::nullopt)
        : userManager(std::make_shared<UserManager>(store, fixedUserId, logger)) {
        // Connected before the frameworks are built, so records sent during configure, such as the
        // user identifier, are caught too.
        QObject::connect(&client, &AnalyticsClient::sent, [this](const AnalyticsRecord& r) { sent << r; });
        SharedFrameworkDependencies deps;
        // The reader opens sealed entries with kKey and passes each failure line into debugLines.
        deps.reader = std::make_shared<const ConfigurationValueReader>(
            std::make_shared<const InformationDictionary>(std::move(entries)), kKey,
            [this](const QString& line) { debugLines << line; });
        deps.environment = environment;
        deps.appIdOverride = appIdOverride;
        deps.logger = logger;
        deps.scheduler = scheduler;
        deps.analyticsClient = &client;
        deps.analytics = AnalyticsService::over(client);
        deps.userManager = userManager;
        deps.profiles = profiles;
        deps.gatewayHeaders = headers;
        // A fixed vendor identifier, which the test expects back unchanged in the Kivo-Idfv
        // header.
        deps.vendorId = [] { return QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"); };
        frameworks = std::make_unique<SharedFrameworks>(std::move(deps));
    }
};

// The headers the server would currently provide, or an empty map when nothing was installed; at()
// on that empty map would throw.
HeaderMap installedHeaders(const KivoAppsServer& server) {
    return server.providedHeaders().value_or(HeaderMap{});
}

} // namespace

class SharedFrameworksTest : public QObject {
    Q_OBJECT

private slots:
    void launchInitialisesTheAccountLibraryAndInstallsHeaders() {
        Rig rig;
        QVERIFY(rig.store);
        // The one launch option, a "url", is expected to reach the account library's configuration
        // unchanged.
        rig.frameworks->configure({{QStringLiteral("url"), QStringLiteral("weatherkivo://settings")}});
        const UserManagerConfiguration& c = rig.userManager->configuration();
        QVERIFY(rig.userManager->isInitialized());
        QCOMPARE(c.applicationIdentity, kApplicationIdentity);
        QCOMPARE(c.pushServiceId, std::optional<QString>(QStringLiteral("push-1")));
        QCOMPARE(c.attributionToken, std::optional<QString>(QStringLiteral("attr-1")));
        QCOMPARE(c.attributionEventToken, std::optional<QString>(QStringLiteral("event-1")));
        QCOMPARE(c.backendBaseKey, std::optional<QString>(QStringLiteral("backend-prod")));
        QCOMPARE(c.storeIdentifier, std::optional<QString>(QStringLiteral("1642003315")));
        QCOMPARE(c.launchOptions.value(QStringLiteral("url")).toString(),
                 QStringLiteral("weatherkivo://settings"));
        QVERIFY(!c.isExtension);
        QVERIFY(c.defaultFeatures.isEmpty());
        QCOMPARE(rig.userManager->appName(), QStringLiteral("Weather Kivo"));
        QCOMPARE(rig.userManager->appIdentifier(), std::optional<QString>(QStringLiteral("1642003315")));
        QCOMPARE(rig.userManager->analyticsServerBaseUrl(),
                 std::optional<QString>(QStringLiteral("https://analytics.weatherkivo.invalid/")));
        // No debug lines: every entry the production launch reads was present and could be opened.
        QVERIFY(rig.debugLines.isEmpty());

        const std::optional<QString> userId = rig.userManager->userIdentifier();
        // The generated identifier must parse as a UUID; the same value must then appear in the
        // Kivo-User-Id header and in an analytics record.
        QVERIFY(userId && !QUuid::fromString(*userId).isNull());
        const HeaderMap headers = installedHeaders(*rig.headers);
        // The app identifier comes from the dictionary, the user identifier from the user manager,
        // the vendor identifier from deps.vendorId and the bundle identifier from the plain
        // dictionary entry.
        QCOMPARE(
            headers,
            (HeaderMap{{QStringLiteral("X-Schema-Version"), QStringLiteral("2")},
                       {QStringLiteral("Kivo-App-Id"), QStringLiteral("1642003315")},
                       {QStringLiteral("Kivo-User-Id"), *userId},
                       {QStringLiteral("Kivo-Idfv"), QStringLiteral("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")},
                       {QStringLiteral("Kivo-App-Bundle-Id"), QStringLiteral("app.weatherkivo.desktop")}}));
        // The analytics service knows the user too.
        QVERIFY(std::any_of(rig.sent.begin(), rig.sent.end(), [&](const AnalyticsRecord& r) {
            return r.kind == AnalyticsRecord::Kind::userId && r.value == userId;
        }));

        // Once per process.
        rig.frameworks->configure({});
        // The second configure passed no options, yet the stored configuration still holds the
        // single "url" option, so the second call had no effect.
        QCOMPARE(rig.userManager->configuration().launchOptions.size(), 1);
    }

    void developmentEnvironmentReadsOnlyTheDebugKey() {
        QJsonObject entries = fullDictionary();
        entries.remove(InfoKey::backendBaseKey); // it is never read, so its absence leaves no line
        Rig rig(entries, TargetEnvironment::development);
        rig.frameworks->configure({});
        QCOMPARE(rig.userManager->configuration().backendBaseKey,
                 std::optional<QString>(QStringLiteral("backend-dev")));
        // Only the debug key is read in development, so removing the production key produces no
        // debug line.
        QVERIFY2(rig.debugLines.isEmpty(), qPrintable(rig.debugLines.join(u'\n')));

        entries.remove(InfoKey::backendBaseKeyDebug);
        Rig bare(entries, TargetEnvironment::development);
        bare.frameworks->configure({});
        QCOMPARE(bare.userManager->configuration().backendBaseKey, std::nullopt);
        // With the debug key removed as well, the library gets no backend key and exactly one line
        // reports the failed read.
        QCOMPARE(bare.debugLines.size(), 1);
        QVERIFY(bare.debugLines[0].startsWith(
            QStringLiteral("⚠️ Retreiving KivoBackendBaseKeyDebug failed")));
    }

    // Without "KIVOAppID" the launch still completes: the debug lines name it, the library gets no store
    // identifier, and the header carries the empty text.
    void dictionaryWithoutAppId() {
        QJsonObject entries = fullDictionary();
        entries.remove(InfoKey::appId);
        // Removing the display name as well shows that appName falls back to
        // kDefaultApplicationName.
        entries.remove(InfoKey::displayName);
        Rig rig(entries);
        rig.frameworks->configure({});
        QCOMPARE(rig.userManager->configuration().storeIdentifier, std::nullopt);
        QCOMPARE(rig.userManager->appIdentifier(), std::nullopt);
        QCOMPARE(rig.userManager->appName(), kDefaultApplicationName);
        QVERIFY(!rig.debugLines.isEmpty());
        // Every line must name the app identifier entry, so the missing display name produced no
        // line of its own.
        for (const QString& line : std::as_const(rig.debugLines))
            QVERIFY2(line.contains(QStringLiteral("KIVOAppID")), qPrintable(line));
        const HeaderMap headers = installedHeaders(*rig.headers);
        // The header is still installed, carrying empty text rather than being left out.
        QCOMPARE(headers.at(QStringLiteral("Kivo-App-Id")), QString());
        QVERIFY(!headers.at(QStringLiteral("Kivo-User-Id")).isEmpty());
    }

    void appIdSettingReplacesTheConfiguredOne() {
        // Both the fixed user identifier "fixed-user" and the override "7777" win over the
        // generated identifier and the dictionary's app identifier.
        Rig rig(fullDictionary(), TargetEnvironment::production, QStringLiteral("fixed-user"),
                QStringLiteral("7777"));
        rig.frameworks->configure({});
        const HeaderMap headers = installedHeaders(*rig.headers);
        QCOMPARE(headers.at(QStringLiteral("Kivo-App-Id")), QStringLiteral("7777"));
        QCOMPARE(headers.at(QStringLiteral("Kivo-User-Id")), QStringLiteral("fixed-user"));
        // A fixed identifier is not kept as this install's.
        QCOMPARE(rig.store->object(UserManager::kUserIdKey), std::nullopt);
    }

    // An absent identifier and an empty one must both be treated as no identifier.
    void withoutUserIdNothingIsInstalled_data() {
        QTest::addColumn<std::optional<QString>>("userId");
        QTest::newRow("absent") << std::optional<QString>();
        QTest::newRow("empty") << std::optional<QString>(QString());
    }
    void withoutUserIdNothingIsInstalled() {
        QFETCH(std::optional<QString>, userId);
        auto logger = std::make_shared<RecordingLogger>();
        int analyticsCalls = 0;
        KivoAppsServerConfiguration configuration;
        configuration.server = std::make_shared<KivoAppsServer>();
        configuration.logger = logger;
        configuration.setAnalyticsUserId = [&](const QString&) { ++analyticsCalls; };
        // configureKivoAppsServer reports failure, installs no provider and never calls the
        // analytics setter; it logs exactly one info line.
        QVERIFY(!configureKivoAppsServer(userId, configuration));
        QVERIFY(!configuration.server->providedHeaders());
        QCOMPARE(analyticsCalls, 0);
        QCOMPARE(logger->lines(),
                 (std::vector<LogLine>{
                     {QStringLiteral("SharedFrameworks"), QStringLiteral("installing the gateway headers"),
                      QStringLiteral("KivoAppsServer not configured: missing Kivo-User-Id — "
                                     "weather/location requests will fail authentication"),
                      LogLevel::info}}));
    }

    // A later identifier replaces the provider; values are read at every request.
    void laterIdentifierReplacesTheProvider() {
        int reads = 0;
        KivoAppsServerConfiguration configuration;
        configuration.server = std::make_shared<KivoAppsServer>();
        // Each read of the app identifier returns the next count, "1", then "2" and so on, so the
        // test can see when the value is read.
        configuration.appId = [&]() -> std::optional<QString> { return QString::number(++reads); };
        configuration.vendorId = [] { return QString(); };
        QVERIFY(configureKivoAppsServer(QStringLiteral("first"), configuration));
        QVERIFY(configureKivoAppsServer(QStringLiteral("second"), configuration));
        HeaderMap headers = installedHeaders(*configuration.server);
        QCOMPARE(headers.at(QStringLiteral("Kivo-User-Id")), QStringLiteral("second"));
        // The first header read gives "1", so neither configure call read the app identifier; the
        // value is fetched each time the headers are provided.
        QCOMPARE(headers.at(QStringLiteral("Kivo-App-Id")), QStringLiteral("1"));
        // An empty vendor identifier still yields the header, with empty text.
        QCOMPARE(headers.at(QStringLiteral("Kivo-Idfv")), QString());
        // The configuration sets no bundle identifier, so that header is left out altogether.
        QVERIFY(!headers.contains(QStringLiteral("Kivo-App-Bundle-Id")));
        QCOMPARE(installedHeaders(*configuration.server).at(QStringLiteral("Kivo-App-Id")),
                 QStringLiteral("2"));
    }

    // In each row the starting state is the opposite of the expected result, so a pass shows that
    // the profile's consent set collection. With no profile, collection ends up off.
    void consentSwitchesCollection_data() {
        QTest::addColumn<std::optional<bool>>("consent");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("no profile") << std::optional<bool>() << true << false;
        QTest::newRow("consent given") << std::optional<bool>(true) << false << true;
        QTest::newRow("consent refused") << std::optional<bool>(false) << true << false;
    }
    void consentSwitchesCollection() {
        QFETCH(std::optional<bool>, consent);
        QFETCH(bool, startEnabled);
        QFETCH(bool, enabled);
        Rig rig;
        // Consent is written before configure, so the profile already holds an answer when the
        // frameworks read it.
        if (consent)
            QVERIFY(rig.profiles->setAnalyticsConsent(*consent));
        rig.client.setAnalyticsCollectionEnabled(startEnabled);
        rig.frameworks->configure({});
        QCOMPARE(rig.frameworks->container().logger, std::static_pointer_cast<Logger>(rig.logger));
        // The profile is read on a later turn, not inside the launch step.
        QCOMPARE(rig.client.isAnalyticsCollectionEnabled(), startEnabled);
        // Advancing by zero runs the task queued for the next turn, which reads the profile and
        // applies its answer.
        rig.scheduler->advance(std::chrono::milliseconds(0));
        QCOMPARE(rig.client.isAnalyticsCollectionEnabled(), enabled);
    }

    // A ProfileDatabase over a null store cannot read, so the scheduled read fails. The test
    // builds its own frameworks from minimal dependencies, leaving the reader, environment and
    // user manager at their defaults.
    void failedProfileReadChangesNothing() {
        Rig rig;
        rig.profiles = nullptr;
        SharedFrameworkDependencies deps;
        deps.logger = rig.logger;
        deps.scheduler = rig.scheduler;
        deps.analyticsClient = &rig.client;
        deps.profiles = std::make_shared<ProfileDatabase>(nullptr);
        SharedFrameworks frameworks(std::move(deps));
        rig.client.setAnalyticsCollectionEnabled(true);
        frameworks.configure({});
        rig.scheduler->advance(std::chrono::milliseconds(0));
        // The failed read leaves collection as it was set just before configure.
        QVERIFY(rig.client.isAnalyticsCollectionEnabled());
        // The failure is logged exactly once.
        QCOMPARE(rig.logger->linesContaining(QStringLiteral("No user profile found")).size(), std::size_t(1));
        QCOMPARE(rig.logger->linesContaining(QStringLiteral("No user profile found"))[0].file,
                 QStringLiteral("FirebaseConfigurator"));
    }

    void libraryEventsReachAnalyticsUnchanged() {
        Rig rig;
        rig.frameworks->configure({});
        // Drops the records configure sent, such as the user identifier, so only the two events
        // below are counted.
        rig.sent.clear();
        // An event with a space in its name, reported through the user manager, is expected at
        // analytics with an underscore instead.
        rig.userManager->reportEvent(QStringLiteral("Onboarding Start"),
                                     QVariantMap{{QStringLiteral("step"), 1}});
        // An event logged directly with no parameters arrives with its parameters unset.
        rig.frameworks->kivoManager()->log(QStringLiteral("Paywall_Shown"), std::nullopt);
        QCOMPARE(rig.sent.size(), 2);
        QCOMPARE(rig.sent[0].name, QStringLiteral("Onboarding_Start")); // the fan-out's clean-up
        QCOMPARE(rig.sent[0].parameters->value(QStringLiteral("step")).toInt(), 1);
        QCOMPARE(rig.sent[1].name, QStringLiteral("Paywall_Shown"));
        QVERIFY(!rig.sent[1].parameters);
    }

    // One identifier per install: made once, kept in the store, the same for every later launch;
    // another install has its own; a damaged stored value is replaced.
    void userIdentifierPerInstall() {
        // Two separate directories stand for two installs.
        QTemporaryDir a, b;
        std::shared_ptr<DefaultsStore> storeA =
            SqliteDefaultsStore::open(a.filePath(QStringLiteral("prefs.sqlite")));
        std::shared_ptr<DefaultsStore> storeB =
            SqliteDefaultsStore::open(b.filePath(QStringLiteral("prefs.sqlite")));
        std::optional<QString> first;
        // A short-lived manager hands out the identifier through the callback.
        UserManager(storeA, std::nullopt, nullptr)
            .startAnalyticsServerConnection(std::nullopt, std::nullopt,
                                            [&](const std::optional<QString>& id) { first = id; });
        QVERIFY(first && !QUuid::fromString(*first).isNull());
        // The stored identifier is upper case.
        QCOMPARE(*first, first->toUpper());
        // The first store is released before the same file is reopened, so the identifier read
        // back must come from disk.
        storeA.reset();
        std::shared_ptr<DefaultsStore> reopened =
            SqliteDefaultsStore::open(a.filePath(QStringLiteral("prefs.sqlite")));
        QCOMPARE(UserManager(reopened, std::nullopt, nullptr).userIdentifier(), first);
        const std::optional<QString> other = UserManager(storeB, std::nullopt, nullptr).userIdentifier();
        QVERIFY(other && other != first);

        // Overwrites install B's identifier with text that is not a UUID; the next manager must
        // replace it and store the replacement.
        storeB->set(DefaultsValue(QStringLiteral("not a uuid")), UserManager::kUserIdKey);
        const std::optional<QString> replaced = UserManager(storeB, std::nullopt, nullptr).userIdentifier();
        QVERIFY(replaced && !QUuid::fromString(*replaced).isNull());
        const std::optional<DefaultsValue> stored = storeB->object(UserManager::kUserIdKey);
        QCOMPARE(valueAs<QString>(stored) ? *valueAs<QString>(stored) : QString(), *replaced);

        // Without a store: one identifier for the session, and a log line saying so.
        auto logger = std::make_shared<RecordingLogger>();
        // With no store, the identifier lives only in this manager, and there is exactly one log
        // line even though the identifier is asked for twice.
        UserManager session(nullptr, std::nullopt, logger);
        const auto id = session.userIdentifier();
        QVERIFY(id);
        QCOMPARE(session.userIdentifier(), id);
        QCOMPARE(logger->lines().size(), std::size_t(1));
    }

    // The logger's lines go through the category of their file, at their level, method first.
    void loggerWritesThroughQtCategories() {
        // The handler must be a capture-less lambda to convert to QtMessageHandler, so what it
        // records goes into a static list, cleared first.
        static QList<std::tuple<QtMsgType, QString, QString>> seen;
        seen.clear();
        // Enables every kivo.* category, so info messages are not filtered before they reach the
        // handler.
        QLoggingCategory::setFilterRules(QStringLiteral("kivo.*=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                seen.append({type, QString::fromLatin1(context.category), message});
            });
        QtLogger logger;
        logger.log(QStringLiteral("SceneDelegate"), QStringLiteral("connecting the window"),
                   QStringLiteral("No root view controller found"), LogLevel::info);
        logger.log(QStringLiteral("KIVO"), QStringLiteral("m"), QStringLiteral("x"), LogLevel::warning);
        // The previous handler and filter rules are restored before any assertion, so failure
        // output goes through the usual handler.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(seen.size(), 2);
        QCOMPARE(std::get<0>(seen[0]), QtInfoMsg);
        QCOMPARE(std::get<1>(seen[0]), QStringLiteral("kivo.SceneDelegate"));
        // The message is the method name, a colon, then the text; the category is "kivo." followed
        // by the file name as given.
        QCOMPARE(std::get<2>(seen[0]),
                 QStringLiteral("connecting the window: No root view controller found"));
        QCOMPARE(std::get<0>(seen[1]), QtWarningMsg);
        QCOMPARE(std::get<1>(seen[1]), QStringLiteral("kivo.KIVO"));
    }

    void initializationRunsItsCompletionOnce() {
        auto logger = std::make_shared<RecordingLogger>();
        UserManager manager(nullptr, std::nullopt, logger);
        int completions = 0;
        // The second initialize runs no completion and logs one "already initialized" line.
        manager.initialize({}, [&] { ++completions; });
        manager.initialize({}, [&] { ++completions; });
        QCOMPARE(completions, 1);
        QCOMPARE(logger->linesContaining(QStringLiteral("already initialized")).size(), std::size_t(1));
    }
};

// Runs the tests under a QCoreApplication, without any GUI.
QTEST_GUILESS_MAIN(SharedFrameworksTest)
#include "shared_frameworks_test.moc"
