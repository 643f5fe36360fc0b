// The launch overlay's dismissal rule on virtual time: shown at least 0.5 s from the start of its timing,
// then gone at the first report of a completed load, the no-internet state or the locations alert; one
// dismissal at most; never back once gone.

#include "launch_overlay.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

struct Rig {
    std::shared_ptr<platform::ManualScheduler> scheduler = std::make_shared<platform::ManualScheduler>();
    LaunchOverlayController overlay{scheduler, [s = scheduler.get()] { return s->now(); }};
    QSignalSpy dismissed{&overlay, &LaunchOverlayController::dismissed};

    // As the root view loads: shown, home mounted, timing started.
    void load() {
        overlay.show();
        overlay.setHomeMounted();
        overlay.startTiming();
    }
};

enum Flag { load, noInternet, alert };

void report(LaunchOverlayController& overlay, Flag flag) {
    overlay.updateFlags(flag == load, flag == noInternet, flag == alert);
}

} // namespace

class LaunchOverlayTest : public QObject {
    Q_OBJECT
private slots:
    void dismissedNoSoonerThanHalfASecond_data();
    void dismissedNoSoonerThanHalfASecond();
    void twoReportsScheduleOneDismissal();
    void flagsAlreadySetWhenTheTimingStarts();
    void nothingBeforeTheHomeScreenIsMounted();
    void falseReportsKeepTheOverlay();
    void onceGoneNeverBack();
    void aReleasedOverlayIgnoresItsDismissal();
};

void LaunchOverlayTest::dismissedNoSoonerThanHalfASecond_data() {
    QTest::addColumn<int>("flag");
    QTest::addColumn<int>("reportAtMs");
    QTest::addColumn<int>("dismissedAtMs");
    QTest::newRow("load after 0.1 s") << int(load) << 100 << 500;
    QTest::newRow("load after 0.499 s") << int(load) << 499 << 500;
    QTest::newRow("load after 2 s") << int(load) << 2000 << 2000;
    QTest::newRow("offline after 0.2 s") << int(noInternet) << 200 << 500;
    QTest::newRow("alert after 0.7 s") << int(alert) << 700 << 700;
}

void LaunchOverlayTest::dismissedNoSoonerThanHalfASecond() {
    QFETCH(int, flag);
    QFETCH(int, reportAtMs);
    QFETCH(int, dismissedAtMs);
    Rig rig;
    rig.load();
    QVERIFY(rig.overlay.isVisible());

    rig.scheduler->advance(std::chrono::milliseconds(reportAtMs));
    report(rig.overlay, Flag(flag));
    // Just before the due time it is still up; at it, it goes.
    rig.scheduler->advance(std::chrono::milliseconds(dismissedAtMs - reportAtMs) - 1ms);
    if (dismissedAtMs > reportAtMs) {
        QVERIFY(rig.overlay.isVisible());
        QCOMPARE(rig.dismissed.count(), 0);
    }
    rig.scheduler->advance(1ms);
    QVERIFY(!rig.overlay.isVisible());
    QVERIFY(rig.overlay.hasFinished());
    QCOMPARE(rig.dismissed.count(), 1);
}

void LaunchOverlayTest::twoReportsScheduleOneDismissal() {
    Rig rig;
    rig.load();
    rig.scheduler->advance(100ms);
    report(rig.overlay, noInternet);
    rig.scheduler->advance(100ms);
    report(rig.overlay, load);
    rig.overlay.updateFlags(true, true, true);
    QCOMPARE(rig.scheduler->pendingCount(), std::size_t(1));
    rig.scheduler->advance(300ms);
    QCOMPARE(rig.dismissed.count(), 1);
    // Reports after the dismissal schedule nothing.
    report(rig.overlay, load);
    QCOMPARE(rig.scheduler->pendingCount(), std::size_t(0));
    rig.scheduler->advance(10s);
    QCOMPARE(rig.dismissed.count(), 1);
}

void LaunchOverlayTest::flagsAlreadySetWhenTheTimingStarts() {
    // A load finished from the cache before the view loaded: the start itself schedules the dismissal.
    Rig rig;
    rig.overlay.show();
    report(rig.overlay, load);
    rig.overlay.setHomeMounted();
    rig.overlay.startTiming();
    rig.scheduler->advance(499ms);
    QVERIFY(rig.overlay.isVisible());
    rig.scheduler->advance(1ms);
    QVERIFY(!rig.overlay.isVisible());
}

void LaunchOverlayTest::nothingBeforeTheHomeScreenIsMounted() {
    Rig rig;
    rig.overlay.show();
    report(rig.overlay, load);
    rig.scheduler->advance(5s);
    QVERIFY(rig.overlay.isVisible());
    QCOMPARE(rig.scheduler->pendingCount(), std::size_t(0));
}

void LaunchOverlayTest::falseReportsKeepTheOverlay() {
    Rig rig;
    rig.load();
    rig.overlay.updateFlags(false, false, false);
    rig.scheduler->advance(30s);
    QVERIFY(rig.overlay.isVisible());
    QVERIFY(!rig.overlay.isDismissalPending());
}

void LaunchOverlayTest::onceGoneNeverBack() {
    Rig rig;
    rig.load();
    report(rig.overlay, load);
    rig.scheduler->advance(500ms);
    QVERIFY(rig.overlay.hasFinished());
    QSignalSpy visibility(&rig.overlay, &LaunchOverlayController::visibleChanged);
    rig.overlay.show();
    rig.overlay.startTiming();
    QVERIFY(!rig.overlay.isVisible());
    QCOMPARE(visibility.count(), 0);
}

void LaunchOverlayTest::aReleasedOverlayIgnoresItsDismissal() {
    auto scheduler = std::make_shared<platform::ManualScheduler>();
    {
        LaunchOverlayController overlay(scheduler, [s = scheduler.get()] { return s->now(); });
        overlay.show();
        overlay.setHomeMounted();
        overlay.startTiming();
        report(overlay, load);
        QCOMPARE(scheduler->pendingCount(), std::size_t(1));
    }
    scheduler->advance(1s); // would crash if the call still reached the released overlay
    QCOMPARE(scheduler->pendingCount(), std::size_t(0));
}

QTEST_GUILESS_MAIN(LaunchOverlayTest)
#include "launch_overlay_test.moc"
