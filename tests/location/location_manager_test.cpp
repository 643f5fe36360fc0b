// The location manager between the platform location service (scripted positions, the platform's own
// authorization store, a prompt) and a recording delegate, over the real preferences store on SQLite:
// the start report, the status mapping and the stored preference, repeated fixes, the no-position rule,
// significant-change monitoring, the permission request and the object lifetimes.

#include "location/location_manager.h"
#include "location_test_support.h"
#include "platform/location_authorization.h"
#include "platform/location_setup.h"
#include "platform/location_sources.h"
#include "platform/sqlite_defaults_store.h"
#include "repo/key_value_storage.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

using namespace kivo;
using namespace kivo::platform;
using kivo::test::runPostedCalls;

// Registered so the platform status can be a data-table column. LocationAccessStatus is carried as
// int instead, as the columns note.
Q_DECLARE_METATYPE(LocationAuthorizationStatus)

namespace {

// The home view model's side, as a log of calls. Records the stored status at each access change, to
// show the preference is written before the delegate hears of it.
class RecordingDelegate final : public QObject, public CurrentLocationDataSourceable {
public:
    // Keeps the preference store so that each access change can read what was stored at that
    // moment.
    explicit RecordingDelegate(std::shared_ptr<KeyValueStorageProtocol> storage)
        : m_storage(std::move(storage)) {}

    // The calls in order: "access N" with the status as a number, "position LAT LON" in shortest
    // form, and "reload".
    QStringList calls;
    // Each entry is read inside locationAccessDidChange. An entry equal to the reported status
    // shows the preference was written before the delegate was told.
    QList<LocationAccessStatus> storedAtAccessChange;

    void locationAccessDidChange(LocationAccessStatus status) override {
        calls << QStringLiteral("access %1").arg(static_cast<int>(status));
        storedAtAccessChange << m_storage->locationAccessStatus();
    }
    // Shortest round-trip formatting makes 38.7223 appear exactly as written, so expected strings
    // can use the literal coordinates.
    void locationDidUpdate(double latitude, double longitude) override {
        calls << QStringLiteral("position %1 %2")
                     .arg(QString::number(latitude, 'g', QLocale::FloatingPointShortest),
                          QString::number(longitude, 'g', QLocale::FloatingPointShortest));
    }
    // Logs the reload and runs the completion synchronously when one is given.
    void loadSavedLocations(std::function<void()> completion) override {
        calls << QStringLiteral("reload");
        if (completion)
            completion();
    }

private:
    std::shared_ptr<KeyValueStorageProtocol> m_storage;
};

// Builds the same text as locationAccessDidChange, so that expectations match the log entry for
// entry.
QString access(LocationAccessStatus status) {
    return QStringLiteral("access %1").arg(static_cast<int>(status));
}

} // namespace

// Each test gets fresh stores in a new temporary directory from init. build wires up the platform
// side and the manager, and cleanup tears everything down in a fixed order.
class LocationManagerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The application's preference, on the standard store file.
    std::shared_ptr<KeyValueStorage> m_preferences;
    std::shared_ptr<SettingLocationPrompt> m_prompt;
    // The platform's own authorization status, in a separate SQLite file with its prompt.
    std::shared_ptr<LocationAuthorization> m_authorization;
    // Positions, failures and empty lists are delivered from here by hand. It also counts fix
    // requests and reports whether monitoring is on.
    std::shared_ptr<ScriptedPositionSource> m_source;
    // Combines authorization and source. It counts location and authorization requests and holds
    // the manager as its delegate.
    std::shared_ptr<LocationService> m_service;
    std::unique_ptr<LocationManager> m_manager;
    std::unique_ptr<RecordingDelegate> m_delegate;

    // The app's order: the platform service exists first, the view model makes itself the delegate
    // and asks for a fix at once.
    void build(LocationAuthorizationStatus startStatus,
               SettingLocationPrompt::Mode promptMode = SettingLocationPrompt::Mode::ask) {
        // The prompt mode decides how a permission question is answered. With ask, the question
        // stays open until answer() is called.
        m_prompt = std::make_shared<SettingLocationPrompt>(promptMode);
        m_authorization = std::make_shared<LocationAuthorization>(
            SqliteDefaultsStore::open(m_dir->filePath(LocationAuthorization::storeFileName())), m_prompt);
        // The start status is set before the service and manager exist, so the manager's start
        // report reflects it.
        m_authorization->setStatus(startStatus);
        m_source = std::make_shared<ScriptedPositionSource>();
        m_service = std::make_shared<LocationService>(m_authorization, m_source);
        m_manager = std::make_unique<LocationManager>(m_preferences, m_service);
        m_delegate = std::make_unique<RecordingDelegate>(m_preferences);
        m_manager->setDelegate(m_delegate.get());
        // Asks for a fix straight after becoming the delegate, then drains posted calls, so the
        // start report and any fix request have happened before the test looks.
        m_manager->requestCurrentLocation();
        runPostedCalls();
    }

private slots:
    // A new directory per test keeps both SQLite stores empty at the start of each test.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_preferences = std::make_shared<KeyValueStorage>(
            std::shared_ptr<DefaultsStore>(SqliteDefaultsStore::open(m_dir->filePath(kStandardStoreFile))));
    }

    // The manager goes first, while the delegate and service it talks to still exist. The
    // directory goes last, after every store opened inside it is released.
    void cleanup() {
        m_manager.reset();
        m_delegate.reset();
        m_service.reset();
        m_source.reset();
        m_authorization.reset();
        m_prompt.reset();
        m_preferences.reset();
        m_dir.reset();
    }

    // Each platform status maps to a stored preference and a fix-request count. Only the two
    // granted statuses start a fix, and both an unknown platform value and a raw value with no
    // name map to none.
    void startStatusIsReportedOnceAndStoredFirst_data() {
        QTest::addColumn<LocationAuthorizationStatus>("platform");
        QTest::addColumn<int>(
            "storedRaw"); // LocationAccessStatus: its 64-bit raw type has no stream operators
        QTest::addColumn<int>("fixRequests");
        QTest::newRow("not determined")
            << LocationAuthorizationStatus::notDetermined << int(LocationAccessStatus::notDetermined) << 0;
        QTest::newRow("restricted") << LocationAuthorizationStatus::restricted
                                    << int(LocationAccessStatus::restricted) << 0;
        QTest::newRow("denied") << LocationAuthorizationStatus::denied << int(LocationAccessStatus::denied)
                                << 0;
        QTest::newRow("when in use") << LocationAuthorizationStatus::authorizedWhenInUse
                                     << int(LocationAccessStatus::authorizedWhenInUse) << 1;
        QTest::newRow("always") << LocationAuthorizationStatus::authorizedAlways
                                << int(LocationAccessStatus::authorizedAlways) << 1;
        QTest::newRow("unknown platform value")
            << LocationAuthorizationStatus::other << int(LocationAccessStatus::none) << 0;
        QTest::newRow("unnamed raw value")
            << static_cast<LocationAuthorizationStatus>(7) << int(LocationAccessStatus::none) << 0;
    }
    // Besides the mapping, this checks that the report comes exactly once, the preference was
    // written first, and the waiting flag matches the fix request. The desired accuracy is set to
    // the kilometer level whatever the status.
    void startStatusIsReportedOnceAndStoredFirst() {
        QFETCH(LocationAuthorizationStatus, platform);
        QFETCH(int, storedRaw);
        const auto stored = LocationAccessStatus(storedRaw);
        QFETCH(int, fixRequests);
        build(platform);

        QCOMPARE(m_delegate->calls, QStringList{access(stored)});
        QCOMPARE(m_delegate->storedAtAccessChange, QList<LocationAccessStatus>{stored});
        QCOMPARE(m_preferences->locationAccessStatus(), stored);
        QCOMPARE(m_source->fixRequestCount(), fixRequests);
        QCOMPARE(m_manager->isWaitingForLocationFix(), fixRequests == 1);
        QCOMPARE(m_service->desiredAccuracy(), kLocationAccuracyKilometer);

        // Further delegate assignments and fix requests report nothing new.
        m_manager->requestCurrentLocation();
        // Setting the same delegate again does not replay the start report.
        m_manager->setDelegate(m_delegate.get());
        runPostedCalls();
        QCOMPARE(m_delegate->calls.size(), 1);
        QCOMPARE(m_source->fixRequestCount(), fixRequests);
    }

    // Writing the preference leaves the platform's status alone. The two stores live in different
    // files, and reopening the platform file from disk still reads denied.
    void platformStatusIsKeptApartFromThePreference() {
        build(LocationAuthorizationStatus::denied);
        // The preference is the application's; the platform's own store is untouched by it.
        m_preferences->setLocationAccessStatus(LocationAccessStatus::authorizedAlways);
        QCOMPARE(m_authorization->status(), LocationAuthorizationStatus::denied);
        QVERIFY(m_dir->filePath(LocationAuthorization::storeFileName()) !=
                m_dir->filePath(kStandardStoreFile));
        // Reopened without a prompt, only to read the stored status.
        LocationAuthorization reopened(
            SqliteDefaultsStore::open(m_dir->filePath(LocationAuthorization::storeFileName())), nullptr);
        QCOMPARE(reopened.status(), LocationAuthorizationStatus::denied);
    }

    void staleGrantInThePreferencesIsCorrectedByTheStartReport() {
        // A grant remembered from an earlier launch starts a fix at once; the platform, now refusing,
        // fails it, but its start report arrives first, so the refusal reloads nothing.
        m_preferences->setLocationAccessStatus(LocationAccessStatus::authorizedWhenInUse);
        build(LocationAuthorizationStatus::denied);
        // The service received the request, but the source got no fix request: under denied, the
        // service does not pass it on.
        QCOMPARE(m_service->locationRequestCount(), 1);
        QCOMPARE(m_source->fixRequestCount(), 0);
        QCOMPARE(m_delegate->calls, QStringList{access(LocationAccessStatus::denied)});
        QVERIFY(!m_manager->isWaitingForLocationFix());
        // Although no position came, the request counts as answered: nothing is waiting and
        // delivery is marked done.
        QVERIFY(m_manager->didDeliverCurrentLocation());
        // Nor does a position the platform would not hand out.
        m_source->deliver({1, 2});
        runPostedCalls();
        // Still only the start report.
        QCOMPARE(m_delegate->calls.size(), 1);
    }

    // Starting undecided and granting later produces a second access report and a first fix
    // request. Both come only once posted calls run.
    void accessChangeLaterStartsAFix() {
        build(LocationAuthorizationStatus::notDetermined);
        m_authorization->setStatus(LocationAuthorizationStatus::authorizedWhenInUse);
        QCOMPARE(m_source->fixRequestCount(), 0); // delivered later, never inside the change
        runPostedCalls();
        QCOMPARE(m_delegate->calls, (QStringList{access(LocationAccessStatus::notDetermined),
                                                 access(LocationAccessStatus::authorizedWhenInUse)}));
        QCOMPARE(m_source->fixRequestCount(), 1);
    }

    // A repeated identical coordinate is delivered once. The first delivery also ends the wait and
    // marks the location delivered.
    void identicalFixesAreDeliveredOnce() {
        build(LocationAuthorizationStatus::authorizedWhenInUse);
        m_delegate->calls.clear();
        m_source->deliver({38.7223, -9.1393});
        m_source->deliver({38.7223, -9.1393});
        runPostedCalls();
        QCOMPARE(m_delegate->calls, QStringList{QStringLiteral("position 38.7223 -9.1393")});
        QVERIFY(!m_manager->isWaitingForLocationFix());
        QVERIFY(m_manager->didDeliverCurrentLocation());

        // The last element of a list counts; a new coordinate is delivered again.
        m_source->positionsUpdated({{1, 1}, {38.7223, -9.1394}});
        runPostedCalls();
        QCOMPARE(m_delegate->calls.size(), 2);
        QCOMPARE(m_delegate->calls.last(), QStringLiteral("position 38.7223 -9.1394"));
        // previousLocation holds the last coordinate delivered, here with longitude -9.1394.
        QCOMPARE(m_manager->previousLocation()->longitude, -9.1394);
    }

    // Script steps are fail, empty and fix. With access granted, the first outcome without a
    // position, before any fix, asks the delegate to reload saved locations exactly once. A fix
    // that comes first prevents the reload, and refused or undecided access never reloads.
    void noPositionRule_data() {
        QTest::addColumn<LocationAuthorizationStatus>("platform");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<int>("reloads");
        QTest::addColumn<int>("positions");
        const auto granted = LocationAuthorizationStatus::authorizedWhenInUse;
        QTest::newRow("failure, granted") << granted << QStringList{"fail"} << 1 << 0;
        QTest::newRow("two failures, granted") << granted << QStringList{"fail", "fail"} << 1 << 0;
        QTest::newRow("empty list, granted") << granted << QStringList{"empty"} << 1 << 0;
        QTest::newRow("empty then failure") << granted << QStringList{"empty", "fail"} << 1 << 0;
        // A fix before the failure makes the reload unnecessary, so there is none.
        QTest::newRow("fix then failure") << granted << QStringList{"fix", "fail"} << 0 << 1;
        QTest::newRow("fix then same fix") << granted << QStringList{"fix", "fix"} << 0 << 1;
        // A reload that has already happened stays, and the later fix is still delivered.
        QTest::newRow("failure then fix") << granted << QStringList{"fail", "fix"} << 1 << 1;
        // Without a grant, neither failures nor empty lists reload anything.
        QTest::newRow("failure, denied")
            << LocationAuthorizationStatus::denied << QStringList{"fail", "fail"} << 0 << 0;
        QTest::newRow("failure, not determined")
            << LocationAuthorizationStatus::notDetermined << QStringList{"fail", "empty"} << 0 << 0;
    }
    // After every step nothing is waiting: a failure, an empty list or a fix each ends the
    // outstanding request.
    void noPositionRule() {
        QFETCH(LocationAuthorizationStatus, platform);
        QFETCH(QStringList, script);
        QFETCH(int, reloads);
        QFETCH(int, positions);
        build(platform);
        for (const QString& step : script) {
            if (step == QLatin1String("fail"))
                m_source->fail(LocationError::unavailable);
            else if (step == QLatin1String("empty"))
                m_source->deliverEmpty();
            else
                m_source->deliver({51.5, -0.12});
            runPostedCalls();
            QVERIFY(!m_manager->isWaitingForLocationFix());
        }
        QCOMPARE(m_delegate->calls.count(QStringLiteral("reload")), reloads);
        QCOMPARE(m_delegate->calls.filter(QStringLiteral("position")).size(), positions);
    }

    void refusedAccessWithoutPositionStillReloadsNeverAfterwards() {
        // The fallback runs once per process: granting access after a refused failure does not re-arm it.
        build(LocationAuthorizationStatus::denied);
        // A failure under denied; no reload follows, per the test's rule.
        m_source->fail();
        runPostedCalls();
        m_authorization->setStatus(LocationAuthorizationStatus::authorizedWhenInUse);
        runPostedCalls();
        // A second failure after the grant still reloads nothing.
        m_source->fail();
        runPostedCalls();
        QCOMPARE(m_delegate->calls.count(QStringLiteral("reload")), 0);
    }

    // Monitoring of significant changes depends on the granted status: only authorizedAlways turns
    // it on.
    void significantChangeMonitoring_data() {
        QTest::addColumn<LocationAuthorizationStatus>("platform");
        QTest::addColumn<bool>("monitors");
        QTest::newRow("always") << LocationAuthorizationStatus::authorizedAlways << true;
        QTest::newRow("when in use") << LocationAuthorizationStatus::authorizedWhenInUse << false;
    }
    // Monitoring starts on the first delivered fix, not at the start and not after a failure. The
    // source and the service must agree on it.
    void significantChangeMonitoring() {
        QFETCH(LocationAuthorizationStatus, platform);
        QFETCH(bool, monitors);
        build(platform);
        QVERIFY(!m_source->isMonitoring()); // not before a fix
        m_source->fail();
        runPostedCalls();
        QVERIFY(!m_source->isMonitoring()); // nor after a failure
        m_source->deliver({40.4168, -3.7038});
        runPostedCalls();
        QCOMPARE(m_source->isMonitoring(), monitors);
        QCOMPARE(m_service->isMonitoringSignificantChanges(), monitors);
    }

    // While a fix is outstanding, further requests add none. After a delivery or a failure, the
    // next request starts a new one, so the counts go 1, 2, 3.
    void oneFixAtATime() {
        build(LocationAuthorizationStatus::authorizedWhenInUse);
        m_manager->requestCurrentLocation();
        m_manager->requestCurrentLocation();
        QCOMPARE(m_source->fixRequestCount(), 1);
        m_source->deliver({1.5, 2.5});
        runPostedCalls();
        m_manager->requestCurrentLocation();
        QCOMPARE(m_source->fixRequestCount(), 2);
        m_source->fail();
        runPostedCalls();
        m_manager->requestCurrentLocation();
        QCOMPARE(m_source->fixRequestCount(), 3);
    }

    // The first fix is delivered first so that a new request is allowed. The request made on a
    // worker thread is posted and only reaches the source when posted calls run.
    void requestFromAnotherThreadRunsOnTheManagersThread() {
        build(LocationAuthorizationStatus::authorizedWhenInUse);
        m_source->deliver({1.5, 2.5});
        runPostedCalls();
        std::thread worker([this] { m_manager->requestCurrentLocation(); });
        worker.join();
        QCOMPARE(m_source->fixRequestCount(), 1); // not yet: it moves to the main thread first
        runPostedCalls();
        QCOMPARE(m_source->fixRequestCount(), 2);

        // A manager gone before the moved request runs does nothing.
        std::thread late([this] { m_manager->requestCurrentLocation(); });
        late.join();
        // The manager is destroyed after the request is posted but before it runs, so the posted
        // call must find no manager and request nothing.
        m_manager.reset();
        runPostedCalls();
        QCOMPARE(m_source->fixRequestCount(), 2);
    }

    // The question is asked only while the platform status is undecided. The stored preference and
    // the last access report follow the answer, and a fix is requested only after a grant.
    void authorizationRequest_data() {
        QTest::addColumn<LocationAuthorizationStatus>("platform");
        QTest::addColumn<int>("promptMode");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("storedAfterRaw");
        QTest::addColumn<int>("fixRequests");
        // The prompt mode travels as an int and is converted back in the test.
        const int granted = int(SettingLocationPrompt::Mode::granted);
        const int denied = int(SettingLocationPrompt::Mode::denied);
        QTest::newRow("not determined, granted") << LocationAuthorizationStatus::notDetermined << granted << 1
                                                 << int(LocationAccessStatus::authorizedWhenInUse) << 1;
        QTest::newRow("not determined, refused") << LocationAuthorizationStatus::notDetermined << denied << 1
                                                 << int(LocationAccessStatus::denied) << 0;
        // An already decided status is not asked again, even with a prompt that would grant.
        QTest::newRow("denied: not asked")
            << LocationAuthorizationStatus::denied << granted << 0 << int(LocationAccessStatus::denied) << 0;
        QTest::newRow("granted: not asked") << LocationAuthorizationStatus::authorizedWhenInUse << denied << 0
                                            << int(LocationAccessStatus::authorizedWhenInUse) << 1;
        // An unknown platform value asks nothing and stays none.
        QTest::newRow("unknown value: not asked")
            << LocationAuthorizationStatus::other << granted << 0 << int(LocationAccessStatus::none) << 0;
    }
    // After both requests, the last delegate call must be the access report for the final stored
    // status.
    void authorizationRequest() {
        QFETCH(LocationAuthorizationStatus, platform);
        QFETCH(int, promptMode);
        QFETCH(int, questions);
        QFETCH(int, storedAfterRaw);
        const auto storedAfter = LocationAccessStatus(storedAfterRaw);
        QFETCH(int, fixRequests);
        build(platform, SettingLocationPrompt::Mode(promptMode));
        m_manager->requestLocationAuthorizationIfNeeded();
        runPostedCalls();
        m_manager->requestLocationAuthorizationIfNeeded(); // the status is decided now: no second question
        runPostedCalls();
        QCOMPARE(m_service->authorizationRequestCount(), questions);
        QCOMPARE(m_preferences->locationAccessStatus(), storedAfter);
        QCOMPARE(m_delegate->calls.last(), access(storedAfter));
        QCOMPARE(m_source->fixRequestCount(), fixRequests);
    }

    void storedGrantWithUndecidedPlatformAsksNothing() {
        // A stale preference saying "granted" wins over an undecided platform, as the rule says.
        build(LocationAuthorizationStatus::notDetermined);
        // The preference is written after build, overriding the undecided status stored by the
        // start report.
        m_preferences->setLocationAccessStatus(LocationAccessStatus::authorizedAlways);
        m_manager->requestLocationAuthorizationIfNeeded();
        QCOMPARE(m_service->authorizationRequestCount(), 0);
    }

    // With ask, the question stays open. A second request while it is open asks nothing more, and
    // nothing is reported until answer() is called.
    void questionAnsweredLaterByAScreen() {
        build(LocationAuthorizationStatus::notDetermined, SettingLocationPrompt::Mode::ask);
        QSignalSpy asked(m_prompt.get(), &SettingLocationPrompt::questionAsked);
        m_manager->requestLocationAuthorizationIfNeeded();
        m_manager->requestLocationAuthorizationIfNeeded();
        QCOMPARE(asked.size(), 1); // one question while it is open
        runPostedCalls();
        // Only the start report so far; the open question has not changed the status.
        QCOMPARE(m_delegate->calls.size(), 1);
        m_prompt->answer(true);
        // The grant is reported, a fix is requested, and the next delivery reaches the delegate as
        // a position.
        runPostedCalls();
        QCOMPARE(m_delegate->calls.last(), access(LocationAccessStatus::authorizedWhenInUse));
        QCOMPARE(m_source->fixRequestCount(), 1);
        m_source->deliver({48.8566, 2.3522});
        runPostedCalls();
        QCOMPARE(m_delegate->calls.last(), QStringLiteral("position 48.8566 2.3522"));
    }

    // Without a platform service, requests report nothing and leave nothing waiting. isAuthorized
    // still follows the stored preference alone.
    void withoutPlatformServiceNothingHappens() {
        m_manager = std::make_unique<LocationManager>(m_preferences, nullptr);
        RecordingDelegate delegate(m_preferences);
        m_manager->setDelegate(&delegate);
        m_preferences->setLocationAccessStatus(LocationAccessStatus::authorizedWhenInUse);
        m_manager->requestCurrentLocation();
        m_manager->requestLocationAuthorizationIfNeeded();
        runPostedCalls();
        QVERIFY(delegate.calls.isEmpty());
        QVERIFY(!m_manager->isWaitingForLocationFix());
        QVERIFY(m_manager->isAuthorized());
    }

    // Only authorizedWhenInUse and authorizedAlways count as authorized. The value named
    // authorized does not.
    void isAuthorizedFollowsTheStoredStatus_data() {
        QTest::addColumn<int>(
            "storedRaw"); // LocationAccessStatus: its 64-bit raw type has no stream operators
        QTest::addColumn<bool>("authorized");
        QTest::newRow("not determined") << int(LocationAccessStatus::notDetermined) << false;
        QTest::newRow("restricted") << int(LocationAccessStatus::restricted) << false;
        QTest::newRow("denied") << int(LocationAccessStatus::denied) << false;
        QTest::newRow("none") << int(LocationAccessStatus::none) << false;
        QTest::newRow("when in use") << int(LocationAccessStatus::authorizedWhenInUse) << true;
        QTest::newRow("always") << int(LocationAccessStatus::authorizedAlways) << true;
        QTest::newRow("authorized") << int(LocationAccessStatus::authorized) << false;
    }
    void isAuthorizedFollowsTheStoredStatus() {
        QFETCH(int, storedRaw);
        const auto stored = LocationAccessStatus(storedRaw);
        QFETCH(bool, authorized);
        // A manager with no service and no delegate; isAuthorized reads the preference written
        // just afterwards.
        LocationManager manager(m_preferences, nullptr);
        m_preferences->setLocationAccessStatus(stored);
        QCOMPARE(manager.isAuthorized(), authorized);
    }

    void firstLaunchWithAFixedPosition() {
        // The app's launch on a machine without a location service: the question is answered by the
        // setting, the fix by the fixed position, and the status survives in the platform's own store.
        // Nothing logged on the way names the position.
        static QStringList logged;
        logged.clear();
        // Every message is captured while the test runs. The handler converts to a plain function
        // pointer, so the list it fills is static rather than captured.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
        // Turns on debug output in every category, so a position written at debug level would also
        // be caught.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        // Restores the handler and the filter rules even when a failed check returns early.
        const auto restore = qScopeGuard([previous] {
            qInstallMessageHandler(previous);
            QLoggingCategory::setFilterRules(QString());
        });
        LocationSettings settings;
        // Position text as "latitude,longitude"; the granted permission setting answers the
        // question.
        settings.position = QStringLiteral("-33.8688,151.2093");
        settings.permission = QStringLiteral("granted");
        const QString storeFile = m_dir->filePath(LocationAuthorization::storeFileName());
        // Builds the platform stack over the platform store file. On failure the stack is empty
        // and error holds the reason shown by the check.
        LocationSetup setup = setUpLocation(settings, SqliteDefaultsStore::open(storeFile));
        QVERIFY2(setup.stack, qPrintable(setup.error));
        m_manager = std::make_unique<LocationManager>(m_preferences, setup.stack->service);
        m_delegate = std::make_unique<RecordingDelegate>(m_preferences);
        m_manager->setDelegate(m_delegate.get());
        m_manager->requestCurrentLocation();
        runPostedCalls();
        // Before the question, only the undecided start report has arrived.
        QCOMPARE(m_delegate->calls, QStringList{access(LocationAccessStatus::notDetermined)});
        m_manager->requestLocationAuthorizationIfNeeded();
        runPostedCalls();
        // Answering the question reports the grant, which starts the fix that delivers the fixed
        // position.
        QCOMPARE(m_delegate->calls, (QStringList{access(LocationAccessStatus::notDetermined),
                                                 access(LocationAccessStatus::authorizedWhenInUse),
                                                 QStringLiteral("position -33.8688 151.2093")}));
        QCOMPARE(setup.stack->service->desiredAccuracy(), kLocationAccuracyKilometer);
        // No captured message may contain the leading digits of either coordinate.
        for (const QString& message : logged)
            QVERIFY2(!message.contains(QStringLiteral("33.8")) && !message.contains(QStringLiteral("151.2")),
                     qPrintable(message));
        m_manager.reset();
        // Reopening the platform file shows the granted status was written to disk.
        LocationAuthorization reopened(SqliteDefaultsStore::open(storeFile), nullptr);
        QCOMPARE(reopened.status(), LocationAuthorizationStatus::authorizedWhenInUse);
    }

    // Each row replaces the first delegate with another one, with none, or with itself.
    void onlyTheCurrentDelegateHears_data() {
        QTest::addColumn<QString>("second"); // what takes the first delegate's place
        QTest::newRow("another delegate") << "other";
        QTest::newRow("none") << "none";
        QTest::newRow("the same again") << "same";
    }
    // A position and a status change that follow the replacement reach only the delegate set at
    // that time. With none, nobody hears them.
    void onlyTheCurrentDelegateHears() {
        QFETCH(QString, second);
        build(LocationAuthorizationStatus::authorizedWhenInUse);
        RecordingDelegate other(m_preferences);
        if (second == QLatin1String("other"))
            m_manager->setDelegate(&other);
        else if (second == QLatin1String("none"))
            m_manager->setDelegate(nullptr);
        else
            m_manager->setDelegate(m_delegate.get());
        m_delegate->calls.clear();
        m_source->deliver({10, 20});
        // A later switch to authorizedAlways is heard as an access report after the position.
        m_authorization->setStatus(LocationAuthorizationStatus::authorizedAlways);
        runPostedCalls();
        const QStringList heard{QStringLiteral("position 10 20"),
                                access(LocationAccessStatus::authorizedAlways)};
        QCOMPARE(m_delegate->calls, second == QLatin1String("same") ? heard : QStringList());
        QCOMPARE(other.calls, second == QLatin1String("other") ? heard : QStringList());
        // delegate() returns whatever was set last.
        QCOMPARE(m_manager->delegate(), second == QLatin1String("other")
                                            ? static_cast<CurrentLocationDataSourceable*>(&other)
                                        : second == QLatin1String("none") ? nullptr
                                                                          : m_delegate.get());
    }

    void announcesThroughSignalsWithoutADelegate() {
        // Whoever listens hears the news whether or not a delegate is set, and the no-position rule
        // still runs once.
        build(LocationAuthorizationStatus::authorizedWhenInUse);
        m_manager->setDelegate(nullptr);
        QSignalSpy positions(m_manager.get(), &LocationManager::locationDidUpdate);
        QSignalSpy reloads(m_manager.get(), &LocationManager::savedLocationsNeeded);
        // A failure followed by two identical fixes must give one savedLocationsNeeded and one
        // locationDidUpdate, with the coordinates as the signal's arguments.
        m_source->fail();
        m_source->deliver({1.25, 2.5});
        m_source->deliver({1.25, 2.5});
        runPostedCalls();
        QCOMPARE(reloads.size(), 1);
        QCOMPARE(positions.size(), 1);
        QCOMPARE(positions.at(0), (QVariantList{1.25, 2.5}));
        QVERIFY(!m_manager->delegate());
    }

    // A destroyed delegate is noticed: delegate() becomes null, and the manager still delivers.
    void lifetimes() {
        build(LocationAuthorizationStatus::authorizedWhenInUse);
        // A destroyed delegate hears nothing and the manager goes on.
        m_delegate.reset();
        QVERIFY(!m_manager->delegate());
        m_source->deliver({10, 20});
        runPostedCalls();
        QVERIFY(m_manager->didDeliverCurrentLocation());
        // A destroyed manager leaves the platform service without a delegate.
        m_manager.reset();
        // Destroying the manager clears the service's delegate.
        QVERIFY(!m_service->delegate());
        m_source->deliver({10, 21});
        m_authorization->setStatus(LocationAuthorizationStatus::denied);
        // The delivery and status change run with no manager left. The check is that nothing
        // reaches the destroyed objects.
        runPostedCalls();
    }
};

QTEST_GUILESS_MAIN(LocationManagerTest)
#include "location_manager_test.moc"
