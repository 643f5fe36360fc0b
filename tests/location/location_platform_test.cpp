// The platform side of device location: the strict "LAT,LON" setting, the status and prompt settings,
// the platform's own authorization store and question, the service's start report and queued
// callbacks, and the position sources (fixed, Qt Positioning over a stand-in source with a virtual-time
// fix time-out and significant-change filter, an NMEA log replay).

#include "location_test_support.h"
#include "platform/location_authorization.h"
#include "platform/location_service.h"
#include "platform/location_setup.h"
#include "platform/location_sources.h"
#include "platform/sqlite_defaults_store.h"
#include "support/full_disk.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGeoCoordinate>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace kivo::platform;
using kivo::test::runPostedCalls;
using namespace std::chrono_literals;

// Registers LocationAuthorizationStatus with Qt's meta-type system so it can be a QTest data
// column in question_data and positionsNeedAccess_data and be read back with QFETCH.
Q_DECLARE_METATYPE(LocationAuthorizationStatus)

namespace {

// A positioning source that answers only when the test says so.
class StandInSource final : public QGeoPositionInfoSource {
public:
    StandInSource()
        : QGeoPositionInfoSource(nullptr) {}
    // Counts requestUpdate calls. A second requestFix that joins the running fix shows up as this
    // count staying at 1.
    int requests = 0;
    // The time-out in milliseconds passed with the latest requestUpdate. It is -1 until the first
    // request.
    int lastTimeout = -1;
    // Set by startUpdates and cleared by stopUpdates, so a test can see whether monitoring reached
    // this object.
    bool started = false;

    // Reports no last known position and no error, and offers every positioning method with no
    // minimum interval, so only answer and raise decide what QtPositionSource hears.
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override { started = true; }
    void stopUpdates() override { started = false; }
    // Only records the request. Nothing is delivered until the test calls answer or raise, which
    // lets each test decide whether the fix succeeds, fails or times out.
    void requestUpdate(int timeout) override {
        ++requests;
        lastTimeout = timeout;
    }

    // Emits positionUpdated synchronously, stamped with the current UTC time. A
    // default-constructed QGeoCoordinate gives an invalid position, which
    // qtSourceFixTimesOutOnVirtualTime uses as a failing answer.
    void answer(QGeoCoordinate coordinate) {
        emit positionUpdated(QGeoPositionInfo(coordinate, QDateTime::currentDateTimeUtc()));
    }
    // Emits errorOccurred synchronously; AccessError, for example, comes out of QtPositionSource
    // as LocationError::unavailable.
    void raise(Error error) { emit errorOccurred(error); }
};

// Records what the platform service tells its delegate, in order: listens to the service's signals and,
// as a delegate does, hears them only while it is the service's delegate.
class RecordingServiceDelegate final : public QObject {
public:
    // One entry per heard signal, written as "status N", "locations N" or "fail N". N is the enum
    // cast to int or the list size; for example authorizedAlways records as "status 3".
    QStringList calls;

    // Makes this the service's delegate, listening to it from the first time on.
    void becomeDelegateOf(LocationService& service) {
        // Connects only on the first call per service, so calling becomeDelegateOf again, as the
        // start-status test does, does not double every recorded entry.
        if (!m_services.contains(&service)) {
            m_services << &service;
            connect(&service, &LocationService::authorizationChanged, this, [this, &service] {
                // The connections stay after another delegate takes over. This check drops each
                // signal once service.delegate() is no longer this object, which is how a replaced
                // or cleared delegate stops hearing.
                if (service.delegate() == this)
                    calls << QStringLiteral("status %1").arg(static_cast<int>(service.authorizationStatus()));
            });
            connect(&service, &LocationService::locationsUpdated, this,
                    [this, &service](const QList<GeoCoordinate>& locations) {
                        if (service.delegate() == this)
                            calls << QStringLiteral("locations %1").arg(locations.size());
                    });
            connect(&service, &LocationService::failed, this, [this, &service](LocationError error) {
                if (service.delegate() == this)
                    calls << QStringLiteral("fail %1").arg(static_cast<int>(error));
            });
        }
        // Runs on every call, even when already connected, so a delegate cleared with
        // setDelegate(nullptr) can take the service back.
        service.setDelegate(this);
    }

private:
    // Services already connected to, compared by address; only the guard in becomeDelegateOf reads
    // this list.
    QList<LocationService*> m_services;
};

// Builds one NMEA sentence; the checksum is the XOR of every byte of body, the text that goes
// between "$" and "*".
QByteArray nmeaSentence(const QByteArray& body) {
    quint8 sum = 0;
    for (char c : body)
        sum ^= static_cast<quint8>(c);
    // The checksum is written as two uppercase hex digits: a sum of 0x7 comes out of
    // QByteArray::number as "7" and is padded to "07". The sentence ends with CR LF.
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

} // namespace

// Qt Test suite for the platform location layer. Each private slot is one test, and a slot ending
// in _data supplies the rows for the slot of the same name.
class LocationPlatformTest : public QObject {
    Q_OBJECT

private slots:
    // Rows for parseCoordinatePair. Invalid rows carry 0.0 coordinates that coordinatePairs never
    // fetches.
    void coordinatePairs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("plain") << "37.7749,-122.4194" << true << 37.7749 << -122.4194;
        QTest::newRow("integers") << "0,0" << true << 0.0 << 0.0;
        QTest::newRow("signs") << "+51.5,-0.12" << true << 51.5 << -0.12;
        // Both range ends are inclusive: -90 and 180 parse, while 90.5 and -180.01, just past
        // them, are rejected.
        QTest::newRow("poles and antimeridian") << "-90,180" << true << -90.0 << 180.0;
        QTest::newRow("latitude beyond 90") << "90.5,0" << false << 0.0 << 0.0;
        QTest::newRow("longitude beyond 180") << "0,-180.01" << false << 0.0 << 0.0;
        // Any whitespace, whether inside, before or after the pair, makes the text invalid.
        QTest::newRow("space after comma") << "37.7, -122.4" << false << 0.0 << 0.0;
        QTest::newRow("leading space") << " 37.7,-122.4" << false << 0.0 << 0.0;
        QTest::newRow("trailing newline") << "37.7,-122.4\n" << false << 0.0 << 0.0;
        QTest::newRow("one number") << "37.7" << false << 0.0 << 0.0;
        QTest::newRow("three numbers") << "1,2,3" << false << 0.0 << 0.0;
        // Only plain decimal notation is accepted; exponents, nan and inf, hex prefixes, a dot
        // with no digits after it and comma decimals are all rejected.
        QTest::newRow("exponent") << "1e1,2" << false << 0.0 << 0.0;
        QTest::newRow("not a number") << "nan,inf" << false << 0.0 << 0.0;
        QTest::newRow("hex") << "0x10,2" << false << 0.0 << 0.0;
        QTest::newRow("bare dot") << "37.,-122" << false << 0.0 << 0.0;
        QTest::newRow("locale comma") << "37,7;-122,4" << false << 0.0 << 0.0;
        QTest::newRow("empty") << "" << false << 0.0 << 0.0;
        // Digits outside ASCII are rejected too, even though Unicode counts them as decimal
        // digits.
        QTest::newRow("arabic digits") << QString::fromUtf8("٣٧,١") << false << 0.0 << 0.0;
    }
    void coordinatePairs() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const std::optional<GeoCoordinate> parsed = parseCoordinatePair(text);
        // An invalid text must give an empty optional, not a zero coordinate.
        QCOMPARE(parsed.has_value(), valid);
        if (valid) {
            QFETCH(double, latitude);
            QFETCH(double, longitude);
            // QCOMPARE on doubles uses Qt's fuzzy comparison rather than bit equality.
            QCOMPARE(parsed->latitude, latitude);
            QCOMPARE(parsed->longitude, longitude);
        }
    }

    // Prompt mode texts are case-sensitive and limited to granted, denied and ask. All six status
    // names must round-trip through parseLocationAuthorizationStatus and
    // locationAuthorizationStatusName.
    void settingTexts() {
        QCOMPARE(parseLocationPromptMode("granted"), SettingLocationPrompt::Mode::granted);
        QCOMPARE(parseLocationPromptMode("denied"), SettingLocationPrompt::Mode::denied);
        QCOMPARE(parseLocationPromptMode("ask"), SettingLocationPrompt::Mode::ask);
        QVERIFY(!parseLocationPromptMode("Granted"));
        QVERIFY(!parseLocationPromptMode("yes"));
        for (const char* name :
             {"notDetermined", "restricted", "denied", "authorizedWhenInUse", "authorizedAlways", "other"}) {
            const std::optional<LocationAuthorizationStatus> status = parseLocationAuthorizationStatus(name);
            QVERIFY2(status, name);
            QCOMPARE(locationAuthorizationStatusName(*status), QString::fromLatin1(name));
        }
        // A near-miss name and the empty text give no status rather than a default one.
        QVERIFY(!parseLocationAuthorizationStatus("authorized"));
        QVERIFY(!parseLocationAuthorizationStatus(""));
    }

    // The status must persist in the file named by storeFileName and survive reopening. It must
    // also withstand damaged values and a full disk, and work with no store at all.
    void authorizationStore() {
        QTemporaryDir dir;
        const QString file = dir.filePath(LocationAuthorization::storeFileName());
        {
            // The inner scope ends this authorization before the file is reopened below, so the
            // reopened status has to come from the file.
            LocationAuthorization authorization(SqliteDefaultsStore::open(file), nullptr);
            QCOMPARE(authorization.status(), LocationAuthorizationStatus::notDetermined);
            QSignalSpy changed(&authorization, &LocationAuthorization::changed);
            authorization.setStatus(LocationAuthorizationStatus::restricted);
            // Setting the same status twice announces only once, because changed fires only on a
            // real change. The spy reads 1 here, then 2 after the move to other.
            authorization.setStatus(LocationAuthorizationStatus::restricted);
            QCOMPARE(changed.size(), 1);
            authorization.setStatus(LocationAuthorizationStatus::other);
            QCOMPARE(changed.size(), 2);
        }
        LocationAuthorization reopened(SqliteDefaultsStore::open(file), nullptr);
        QCOMPARE(reopened.status(), LocationAuthorizationStatus::other);

        // A damaged value reads as not determined.
        auto store = std::shared_ptr<DefaultsStore>(SqliteDefaultsStore::open(file));
        // A text value and then the integer 2^40 are stored under the authorizationStatus key.
        // Each fresh LocationAuthorization must read them without failing.
        store->set(DefaultsValue(QStringLiteral("yes")), QStringLiteral("authorizationStatus"));
        QCOMPARE(LocationAuthorization(store, nullptr).status(), LocationAuthorizationStatus::notDetermined);
        store->set(DefaultsValue(qint64(1) << 40), QStringLiteral("authorizationStatus"));
        QCOMPARE(LocationAuthorization(store, nullptr).status(), LocationAuthorizationStatus::notDetermined);

        // On a full disk a status is not taken: the stored one still holds and nothing is announced.
        {
            LocationAuthorization authorization(store, nullptr);
            // denied is stored before the disk fills, so it is the value that must survive the
            // failed write.
            authorization.setStatus(LocationAuthorizationStatus::denied);
            QSignalSpy changed(&authorization, &LocationAuthorization::changed);
            {
                // While the FullDisk object is in scope the store file's disk is full. The
                // rejected setStatus happens inside that scope, and the checks run after it ends.
                kivo::test::FullDisk full(file);
                QVERIFY(full.ok());
                authorization.setStatus(LocationAuthorizationStatus::authorizedWhenInUse);
            }
            QCOMPARE(authorization.status(), LocationAuthorizationStatus::denied);
            QCOMPARE(changed.size(), 0);
        }

        // Without a store the status lives in memory.
        LocationAuthorization memory(nullptr, nullptr);
        // With a null store and a null prompt, setStatus still takes effect at once.
        memory.setStatus(LocationAuthorizationStatus::denied);
        QCOMPARE(memory.status(), LocationAuthorizationStatus::denied);
    }

    // Each prompt mode against the status after one requestWhenInUse: granted and denied settle at
    // once, while ask leaves the question open and the status notDetermined.
    void question_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<LocationAuthorizationStatus>("after");
        // The mode travels as an int column and is cast back to SettingLocationPrompt::Mode in
        // question().
        QTest::newRow("granted") << int(SettingLocationPrompt::Mode::granted)
                                 << LocationAuthorizationStatus::authorizedWhenInUse;
        QTest::newRow("denied") << int(SettingLocationPrompt::Mode::denied)
                                << LocationAuthorizationStatus::denied;
        QTest::newRow("ask, unanswered")
            << int(SettingLocationPrompt::Mode::ask) << LocationAuthorizationStatus::notDetermined;
    }
    void question() {
        QFETCH(int, mode);
        QFETCH(LocationAuthorizationStatus, after);
        auto prompt = std::make_shared<SettingLocationPrompt>(SettingLocationPrompt::Mode(mode));
        // A MemoryDefaultsStore backs the status, so the prompt's answer is applied and kept
        // without any file.
        LocationAuthorization authorization(std::make_shared<MemoryDefaultsStore>(), prompt);
        authorization.requestWhenInUse();
        QCOMPARE(authorization.status(), after);
        // The open question is visible on both sides, the authorization and the prompt, exactly
        // when the status is still undetermined.
        QCOMPARE(authorization.hasOpenQuestion(), after == LocationAuthorizationStatus::notDetermined);
        QCOMPARE(prompt->hasOpenQuestion(), after == LocationAuthorizationStatus::notDetermined);
    }

    // Once a status other than notDetermined is set, requestWhenInUse must not reach the prompt,
    // so the questionAsked spy stays at 0.
    void questionAfterADecisionIsNotAsked() {
        auto prompt = std::make_shared<SettingLocationPrompt>(SettingLocationPrompt::Mode::ask);
        QSignalSpy asked(prompt.get(), &SettingLocationPrompt::questionAsked);
        LocationAuthorization authorization(nullptr, prompt);
        authorization.setStatus(LocationAuthorizationStatus::denied);
        authorization.requestWhenInUse();
        QCOMPARE(asked.size(), 0);
    }

    void lateAnswers() {
        // The same prompt serves both blocks. The first block's answer closes its question, so the
        // second block starts with no question open.
        auto prompt = std::make_shared<SettingLocationPrompt>(SettingLocationPrompt::Mode::ask);
        {
            // A status decided while the question was open stands against the answer.
            LocationAuthorization authorization(nullptr, prompt);
            authorization.requestWhenInUse();
            authorization.setStatus(LocationAuthorizationStatus::restricted);
            // The answer only closes the question; it does not overwrite the status set meanwhile.
            prompt->answer(true);
            QCOMPARE(authorization.status(), LocationAuthorizationStatus::restricted);
            QVERIFY(!authorization.hasOpenQuestion());
            prompt->answer(false); // no question open: nothing
            QCOMPARE(authorization.status(), LocationAuthorizationStatus::restricted);
        }
        {
            auto authorization = std::make_unique<LocationAuthorization>(nullptr, prompt);
            authorization->requestWhenInUse();
            // The authorization is destroyed while its question is open. The prompt is shared, so
            // it lives on and still receives the answer.
            authorization.reset();
            prompt->answer(true); // the asker is gone: nothing to update, no crash
            QVERIFY(!prompt->hasOpenQuestion());
        }
    }

    // The start status is queued for the first delegate only and delivered by runPostedCalls,
    // however many times the delegate was set before that.
    void serviceReportsTheStartStatusOnceAfterADelegateIsSet() {
        auto authorization = std::make_shared<LocationAuthorization>(nullptr, nullptr);
        authorization->setStatus(LocationAuthorizationStatus::authorizedAlways);
        LocationService service(authorization, std::make_shared<ScriptedPositionSource>());
        // Draining posted calls before any delegate exists must not use up the start report; it is
        // still heard once a delegate is set.
        runPostedCalls();
        RecordingServiceDelegate delegate;
        delegate.becomeDelegateOf(service);
        QVERIFY(delegate.calls.isEmpty()); // queued, never inside setDelegate
        // Becoming delegate a second time before the queue runs still yields one "status 3" entry:
        // no second connection and no second report.
        delegate.becomeDelegateOf(service);
        runPostedCalls();
        QCOMPARE(delegate.calls, QStringList{"status 3"});
        RecordingServiceDelegate second;
        // A later delegate gets no start report of its own; the report goes out once per service.
        second.becomeDelegateOf(service);
        runPostedCalls();
        QVERIFY(second.calls.isEmpty());
    }

    void serviceCallbacksAreQueuedAndReachTheCurrentDelegate() {
        auto authorization = std::make_shared<LocationAuthorization>(nullptr, nullptr);
        authorization->setStatus(LocationAuthorizationStatus::authorizedWhenInUse);
        auto source = std::make_shared<ScriptedPositionSource>();
        LocationService service(authorization, source);
        RecordingServiceDelegate delegate;
        delegate.becomeDelegateOf(service);
        runPostedCalls();
        QCOMPARE(delegate.calls, QStringList{"status 4"});
        delegate.calls.clear();
        // Locations, an empty list and a failure are all queued, and nothing reaches the delegate
        // synchronously. After runPostedCalls they arrive in the order sent, with timedOut
        // recorded as 1.
        source->deliver({1, 2});
        source->deliverEmpty();
        source->fail(LocationError::timedOut);
        QVERIFY(delegate.calls.isEmpty());
        runPostedCalls();
        QCOMPARE(delegate.calls, (QStringList{"locations 1", "locations 0", "fail 1"}));

        // A delegate that left before a queued call runs does not hear it; what happens while none is set
        // is not heard later either.
        source->deliver({1, 3});
        // The delegate is cleared before the queued {1, 3} delivery runs, so that delivery is
        // dropped when it finally runs.
        service.setDelegate(nullptr);
        runPostedCalls();
        // A delivery and a status change both happen with no delegate set. Neither is replayed
        // when the delegate returns, so the count stays at the 3 earlier entries.
        source->deliver({1, 4});
        authorization->setStatus(LocationAuthorizationStatus::authorizedAlways);
        delegate.becomeDelegateOf(service);
        runPostedCalls();
        QCOMPARE(delegate.calls.size(), 3);

        // The service passes desired accuracy and significant-change monitoring on to its source,
        // where ScriptedPositionSource exposes them for checking.
        service.setDesiredAccuracy(kLocationAccuracyKilometer);
        QCOMPARE(source->desiredAccuracy(), kLocationAccuracyKilometer);
        service.startMonitoringSignificantLocationChanges();
        QVERIFY(source->isMonitoring());
    }

    // Only the two authorized statuses count as access; notDetermined, restricted, denied and
    // other all block positions.
    void positionsNeedAccess_data() {
        QTest::addColumn<LocationAuthorizationStatus>("status");
        QTest::addColumn<bool>("access");
        QTest::newRow("not determined") << LocationAuthorizationStatus::notDetermined << false;
        QTest::newRow("restricted") << LocationAuthorizationStatus::restricted << false;
        QTest::newRow("denied") << LocationAuthorizationStatus::denied << false;
        QTest::newRow("other") << LocationAuthorizationStatus::other << false;
        QTest::newRow("when in use") << LocationAuthorizationStatus::authorizedWhenInUse << true;
        QTest::newRow("always") << LocationAuthorizationStatus::authorizedAlways << true;
    }
    void positionsNeedAccess() {
        QFETCH(LocationAuthorizationStatus, status);
        QFETCH(bool, access);
        auto authorization = std::make_shared<LocationAuthorization>(nullptr, nullptr);
        authorization->setStatus(status);
        auto source = std::make_shared<ScriptedPositionSource>();
        LocationService service(authorization, source);
        RecordingServiceDelegate delegate;
        delegate.becomeDelegateOf(service);
        runPostedCalls();
        delegate.calls.clear();
        // Without access, requestLocation never reaches the source and fails with the error
        // recorded as 2, and the delivered {5, 6} is dropped. With access, the position arrives as
        // "locations 1". The unavailable failure is recorded as 0.
        service.requestLocation();
        source->deliver({5, 6});
        source->fail(LocationError::unavailable); // failures pass whatever the access
        runPostedCalls();
        // fixRequestCount shows whether the request reached the source: once with access, never
        // without.
        QCOMPARE(source->fixRequestCount(), access ? 1 : 0);
        const QStringList expected =
            access ? QStringList{"locations 1", "fail 0"} : QStringList{"fail 2", "fail 0"};
        QCOMPARE(delegate.calls, expected);
    }

    void serviceWithoutSourceFailsEveryFix() {
        auto authorization = std::make_shared<LocationAuthorization>(nullptr, nullptr);
        authorization->setStatus(LocationAuthorizationStatus::authorizedAlways);
        // With a null source, requestLocation fails with the error recorded as 0, after the queued
        // start status.
        LocationService service(authorization, nullptr);
        RecordingServiceDelegate delegate;
        delegate.becomeDelegateOf(service);
        service.requestLocation();
        runPostedCalls();
        QCOMPARE(delegate.calls, (QStringList{"status 3", "fail 0"}));

        // With neither authorization nor source, the start status reads as notDetermined (0) and a
        // fix fails with 2. requestWhenInUseAuthorization adds no entry.
        LocationService nothing(nullptr, nullptr);
        delegate.becomeDelegateOf(nothing);
        nothing.requestLocation();
        nothing.requestWhenInUseAuthorization();
        runPostedCalls();
        // mid(2) skips the two entries heard from the first service. The delegate stays attached
        // there too, but that service emits nothing more.
        QCOMPARE(delegate.calls.mid(2), (QStringList{"status 0", "fail 2"}));
    }

    void fixedSourceAnswersEveryFixLater() {
        FixedPositionSource source({-33.8688, 151.2093});
        QSignalSpy positions(&source, &PositionSource::positionsUpdated);
        // Fixes and the monitoring start are answered through posted calls, never inside the call.
        // This round plus the second requestFix below give two emissions in total.
        source.requestFix();
        source.startMonitoring();
        QCOMPARE(positions.size(), 0);
        runPostedCalls();
        source.requestFix();
        runPostedCalls();
        QCOMPARE(positions.size(), 2);
        // Each emission carries a list holding the single fixed coordinate.
        const auto list = positions.at(1).at(0).value<QList<GeoCoordinate>>();
        QCOMPARE(list, (QList<GeoCoordinate>{{-33.8688, 151.2093}}));
    }

    void qtSourceFixTimesOutOnVirtualTime() {
        auto scheduler = std::make_shared<ManualScheduler>();
        auto* standIn = new StandInSource;
        // The 15 s time-out reaches the underlying source as 15000 ms, but the fix itself ends on
        // the ManualScheduler's virtual clock.
        QtPositionSource source(standIn, scheduler, 15s);
        QSignalSpy positions(&source, &PositionSource::positionsUpdated);
        QSignalSpy failures(&source, &PositionSource::failed);

        source.requestFix();
        source.requestFix(); // joins the running fix
        QCOMPARE(standIn->requests, 1);
        QCOMPARE(standIn->lastTimeout, 15000);
        // The time-out fires exactly at 15 s of virtual time: 14999 ms is not enough, and the next
        // millisecond is.
        scheduler->advance(14999ms);
        QCOMPARE(failures.size(), 0);
        scheduler->advance(1ms);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).at(0).value<LocationError>(), LocationError::timedOut);
        // A late answer to the timed-out fix is not a second answer.
        standIn->answer(QGeoCoordinate(10, 10));
        QCOMPARE(positions.size(), 0);

        // The next fix answers in time; its time-out then does nothing.
        source.requestFix();
        // Positions are emitted synchronously from the source's answer, with no posted call in
        // between.
        standIn->answer(QGeoCoordinate(10, 20));
        QCOMPARE(positions.size(), 1);
        scheduler->advance(20s);
        QCOMPARE(failures.size(), 1);

        // The source's own error ends the fix; an invalid coordinate is a failure too.
        source.requestFix();
        standIn->raise(QGeoPositionInfoSource::AccessError);
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures.at(1).at(0).value<LocationError>(), LocationError::unavailable);
        source.requestFix();
        // A default QGeoCoordinate is invalid, so this answer counts as the third failure. The 60
        // s advance then shows that neither failed fix leaves a live time-out behind.
        standIn->answer(QGeoCoordinate());
        QCOMPARE(failures.size(), 3);
        scheduler->advance(60s);
        QCOMPARE(failures.size(), 3);
        QCOMPARE(positions.size(), 1);
    }

    void qtSourceReportsSignificantMovesOnly() {
        auto scheduler = std::make_shared<ManualScheduler>();
        auto* standIn = new StandInSource;
        QtPositionSource source(standIn, scheduler);
        QSignalSpy positions(&source, &PositionSource::positionsUpdated);
        standIn->answer(QGeoCoordinate(52.0, 4.0)); // neither asked for nor monitoring
        QCOMPARE(positions.size(), 0);
        // startMonitoring turns on the underlying updates. Reports are then filtered by distance
        // from the last reported point, not from the previous answer.
        source.startMonitoring();
        QVERIFY(standIn->started);
        standIn->answer(QGeoCoordinate(52.0, 4.0));
        standIn->answer(QGeoCoordinate(52.001, 4.0)); // about 111 m
        standIn->answer(QGeoCoordinate(52.006, 4.0)); // about 667 m from the first
        standIn->answer(QGeoCoordinate(52.007, 4.0)); // about 111 m from the last reported
        // With 0.001 degree of latitude near 111 m, only 52.0 and 52.006 are reported. The limit
        // therefore lies somewhere between about 111 m and 667 m.
        QCOMPARE(positions.size(), 2);
        QCOMPARE(positions.at(1).at(0).value<QList<GeoCoordinate>>().value(0).latitude, 52.006);
    }

    void qtSourceAsksForCoarsePositions() {
        auto* standIn = new StandInSource;
        QtPositionSource source(standIn, std::make_shared<ManualScheduler>());
        // Kilometer accuracy restricts the source to non-satellite methods, and an accuracy of 10
        // restores all methods.
        source.setDesiredAccuracy(kLocationAccuracyKilometer);
        QCOMPARE(standIn->preferredPositioningMethods(),
                 QGeoPositionInfoSource::NonSatellitePositioningMethods);
        source.setDesiredAccuracy(10);
        QCOMPARE(standIn->preferredPositioningMethods(), QGeoPositionInfoSource::AllPositioningMethods);
    }

    void qtSourceWithoutPluginFailsEveryFix() {
        // With a null underlying source, the fix and the monitoring start together give one posted
        // failure.
        QtPositionSource source(nullptr, std::make_shared<ManualScheduler>());
        QSignalSpy failures(&source, &PositionSource::failed);
        source.requestFix();
        source.startMonitoring();
        runPostedCalls();
        QCOMPARE(failures.size(), 1);
    }

    void defaultSourceAnswersEachFixOnce() {
        // Whatever this machine offers (often a source that never delivers), a fix ends exactly once.
        auto scheduler = std::make_shared<ManualScheduler>();
        std::unique_ptr<QtPositionSource> source = QtPositionSource::createDefault(scheduler);
        QSignalSpy positions(source.get(), &PositionSource::positionsUpdated);
        QSignalSpy failures(source.get(), &PositionSource::failed);
        source->requestFix();
        runPostedCalls();
        // Advancing the virtual clock by the default time-out forces a pending fix to end. Exactly
        // one of a position or a time-out failure then arrives.
        scheduler->advance(QtPositionSource::kDefaultFixTimeout);
        runPostedCalls();
        QCOMPARE(positions.size() + failures.size(), 1);
    }

    void nmeaReplay() {
        QTemporaryDir dir;
        const QString path = dir.filePath("track.nmea");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Three RMC sentences one second apart at the same position, each with a valid status and
        // a computed checksum.
        file.write(nmeaSentence("GPRMC,120000,A,4807.038,N,01131.000,E,000.0,000.0,131226,,"));
        file.write(nmeaSentence("GPRMC,120001,A,4807.038,N,01131.000,E,000.0,000.0,131226,,"));
        file.write(nmeaSentence("GPRMC,120002,A,4807.038,N,01131.000,E,000.0,000.0,131226,,"));
        file.close();

        // A missing file yields no source, both from createNmeaReplay and through
        // createPositionSource.
        QVERIFY(!QtPositionSource::createNmeaReplay(dir.filePath("missing.nmea"), nullptr));
        PositionSourceSettings missing;
        missing.nmeaFile = dir.filePath("missing.nmea");
        QVERIFY(!createPositionSource(missing, nullptr));

        std::unique_ptr<QtPositionSource> source = QtPositionSource::createNmeaReplay(path, nullptr);
        QVERIFY(source);
        QSignalSpy positions(source.get(), &PositionSource::positionsUpdated);
        QSignalSpy failures(source.get(), &PositionSource::failed);
        source->requestFix();
        // Real time: the replay follows the log's clock (the source may answer within requestFix()). The
        // wait ends at the first answer.
        QTRY_VERIFY_WITH_TIMEOUT(positions.size() + failures.size() > 0, 10000);
        QCOMPARE(failures.size(), 0);
        const GeoCoordinate position = positions.at(0).at(0).value<QList<GeoCoordinate>>().value(0);
        // 4807.038 N is 48 degrees plus 7.038 minutes, and 7.038 / 60 = 0.1173, giving 48.1173.
        // 01131.000 E gives 11 + 31 / 60 = 11.5167. Comparing rounded values times 1e4 keeps
        // floating-point detail out of the check.
        QCOMPARE(qRound(position.latitude * 1e4), 481173);
        QCOMPARE(qRound(position.longitude * 1e4), 115167);
    }

    // A pipe nobody writes to: opening it does not wait for a writer, and the fix fails at its time-out.
    void nmeaPipeWithoutWriterDoesNotBlock() {
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath("feed.nmea"));
        // mkfifo creates a named pipe readable and writable only by its owner; the test requires
        // it to succeed.
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        // Should the open block, a writer arrives after a while to end it, and the test fails instead of
        // hanging.
        std::promise<void> opened;
        // The future is moved into the thread so it can wait there. fifo is captured by reference,
        // which holds because the thread is joined before fifo leaves scope.
        std::thread rescuer([&fifo, done = opened.get_future()] {
            if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                return;
            // Opening the write end non-blocking succeeds only when a reader is waiting on the
            // pipe, which is exactly the case of a blocked open. Otherwise it just fails and
            // nothing happens.
            const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        });
        QElapsedTimer elapsed;
        elapsed.start();
        auto scheduler = std::make_shared<ManualScheduler>();
        PositionSourceSettings settings;
        settings.nmeaFile = QFile::decodeName(fifo);
        std::unique_ptr<PositionSource> source = createPositionSource(settings, scheduler);
        // The time is taken right after creation, before the rescuer is released and joined. A
        // rescued open therefore still shows as about 10 s and fails the 5 s check.
        const qint64 openingMs = elapsed.elapsed();
        // Setting the promise lets the rescuer return at once when the open did not block; join
        // waits for it either way.
        opened.set_value();
        rescuer.join();
        QVERIFY2(openingMs < 5000, qPrintable(QStringLiteral("opening took %1 ms").arg(openingMs)));
        QVERIFY(source);

        QSignalSpy positions(source.get(), &PositionSource::positionsUpdated);
        QSignalSpy failures(source.get(), &PositionSource::failed);
        source->requestFix();
        // No sentence ever arrives, so the only way the fix ends is the default time-out on
        // virtual time, reported as timedOut.
        scheduler->advance(QtPositionSource::kDefaultFixTimeout);
        QCOMPARE(failures.size(), 1);
        QCOMPARE(failures.at(0).at(0).value<LocationError>(), LocationError::timedOut);
        QCOMPARE(positions.size(), 0);
    }

    // Rows of settings against the expected error text and source kind. An empty error means setup
    // must succeed, and an empty source is not checked.
    void setUpFromSettings_data() {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("nmea");
        QTest::addColumn<QString>("permission");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("source");
        QTest::newRow("nothing: Qt Positioning") << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "qt";
        QTest::newRow("position") << "1.5,2.5"
                                  << ""
                                  << ""
                                  << "granted"
                                  << ""
                                  << "fixed";
        QTest::newRow("environment") << ""
                                     << "1.5,2.5"
                                     << ""
                                     << ""
                                     << ""
                                     << "fixed";
        // A position setting is preferred over the KIVO_POSITION environment variable, so the junk
        // there is never parsed.
        QTest::newRow("setting before environment") << "1.5,2.5"
                                                    << "junk"
                                                    << ""
                                                    << ""
                                                    << ""
                                                    << "fixed";
        // Errors name their origin, so a bad position setting and a bad environment value give
        // different messages.
        QTest::newRow("bad position") << "38.7,-9.1;"
                                      << ""
                                      << ""
                                      << ""
                                      << "position must be LAT,LON in degrees"
                                      << "";
        QTest::newRow("bad environment") << ""
                                         << "38.7 -9.1"
                                         << ""
                                         << ""
                                         << "KIVO_POSITION must be LAT,LON in degrees"
                                         << "";
        // A position setting also wins over an NMEA file, which is then not opened, so a missing
        // path causes no error.
        QTest::newRow("position before NMEA") << "1,2"
                                              << ""
                                              << "/nonexistent.nmea"
                                              << ""
                                              << ""
                                              << "fixed";
        QTest::newRow("missing NMEA") << ""
                                      << ""
                                      << "/nonexistent.nmea"
                                      << ""
                                      << "cannot read the NMEA file /nonexistent.nmea"
                                      << "";
        // Permission accepts only granted, denied or ask, and always is rejected with this
        // message.
        QTest::newRow("bad permission") << ""
                                        << ""
                                        << ""
                                        << "always"
                                        << "location permission must be granted, denied or ask"
                                        << "";
    }
    void setUpFromSettings() {
        QFETCH(QString, position);
        QFETCH(QString, environment);
        QFETCH(QString, nmea);
        QFETCH(QString, permission);
        QFETCH(QString, error);
        QFETCH(QString, source);
        // KIVO_POSITION is set per row and removed right after setup, so no row or later test sees
        // another row's value.
        if (environment.isEmpty())
            qunsetenv("KIVO_POSITION");
        else
            qputenv("KIVO_POSITION", environment.toUtf8());
        LocationSettings settings;
        if (!position.isEmpty())
            settings.position = position;
        if (!nmea.isEmpty())
            settings.nmeaFile = nmea;
        if (!permission.isEmpty())
            settings.permission = permission;
        const LocationSetup setup = setUpLocation(settings, nullptr, std::make_shared<ManualScheduler>());
        qunsetenv("KIVO_POSITION");
        QCOMPARE(setup.error, error);
        // A stack exists exactly when there is no error.
        QCOMPARE(setup.stack.has_value(), error.isEmpty());
        if (!setup.stack)
            return;
        QCOMPARE(bool(dynamic_cast<FixedPositionSource*>(setup.stack->source.get())), source == "fixed");
        QCOMPARE(bool(dynamic_cast<QtPositionSource*>(setup.stack->source.get())), source == "qt");
        // Only an explicit granted sets the prompt to granted; an empty permission leads to ask in
        // these rows.
        QCOMPARE(setup.stack->prompt->mode(), permission == "granted" ? SettingLocationPrompt::Mode::granted
                                                                      : SettingLocationPrompt::Mode::ask);
        // Setup sets no status itself, even with granted, so the service starts out notDetermined.
        QCOMPARE(setup.stack->service->authorizationStatus(), LocationAuthorizationStatus::notDetermined);
    }

    void scriptedStack() {
        // scriptedLocation builds a whole stack with the given start status, a
        // ScriptedPositionSource and an ask prompt; restricted is recorded as 1.
        LocationStack stack = scriptedLocation(LocationAuthorizationStatus::restricted);
        RecordingServiceDelegate delegate;
        delegate.becomeDelegateOf(*stack.service);
        runPostedCalls();
        QCOMPARE(delegate.calls, QStringList{"status 1"}); // the start status, heard once
        QVERIFY(dynamic_cast<ScriptedPositionSource*>(stack.source.get()));
        QCOMPARE(stack.prompt->mode(), SettingLocationPrompt::Mode::ask);
    }

    void sourceChoice() {
        PositionSourceSettings settings;
        settings.fixedPosition = GeoCoordinate{1, 2};
        settings.nmeaFile = QStringLiteral("/nonexistent");
        // A fixed position wins over an NMEA path and needs no scheduler. With neither set, the Qt
        // source is chosen.
        std::unique_ptr<PositionSource> source = createPositionSource(settings, nullptr);
        QVERIFY(dynamic_cast<FixedPositionSource*>(source.get()));
        settings.fixedPosition.reset();
        settings.nmeaFile.reset();
        source = createPositionSource(settings, std::make_shared<ManualScheduler>());
        QVERIFY(dynamic_cast<QtPositionSource*>(source.get()));
    }
};

// Runs the suite without a GUI application; the moc include supplies the Q_OBJECT code for
// LocationPlatformTest.
QTEST_GUILESS_MAIN(LocationPlatformTest)
#include "location_platform_test.moc"
