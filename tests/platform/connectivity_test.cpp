// The connectivity service: answers asked afresh, changes watched on the "Monitor" thread and announced
// on the main thread, once per change.

#include "platform/connectivity.h"
#include "support/await_task.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <mutex>

using namespace kivo::platform;
using kivo::test::spinUntil;

class ConnectivityTest : public QObject {
    Q_OBJECT

private slots:
    // A change seen by the monitor is announced on the main thread, once; the answer to isOnline() is
    // the route check's answer at the moment of asking.
    void changesArriveOnTheMainThread_data() {
        QTest::addColumn<bool>("useRouteSocket");
        QTest::newRow("route socket, recheck") << true;
        QTest::newRow("poll") << false;
    }
    void changesArriveOnTheMainThread() {
        QFETCH(bool, useRouteSocket);
        QThread* const mainThread = QThread::currentThread();
        std::atomic<bool> online{true};
        std::mutex mutex;
        QStringList checkingThreads; // names of the threads other than the main one that asked

        RouteConnectivity::Options options;
        options.check = [&] {
            if (QThread::currentThread() != mainThread) {
                std::lock_guard lock(mutex);
                const QString name = QThread::currentThread()->objectName();
                if (!checkingThreads.contains(name))
                    checkingThreads << name;
            }
            return online.load();
        };
        options.useRouteSocket = useRouteSocket;
        options.pollInterval = std::chrono::milliseconds(5);
        RouteConnectivity connectivity(options);

        QList<bool> changes;
        QList<QThread*> deliveredOn;
        // Direct: the slot runs where the signal is emitted.
        connect(
            &connectivity, &Connectivity::changed, this,
            [&](bool value) {
                changes << value;
                deliveredOn << QThread::currentThread();
            },
            Qt::DirectConnection);

        QVERIFY(connectivity.isOnline());
        online = false;
        QVERIFY(!connectivity.isOnline()); // asked afresh, not remembered
        if (useRouteSocket)
            connectivity.recheck();
        QVERIFY(spinUntil([&] { return changes.size() == 1; }));

        online = true;
        if (useRouteSocket)
            connectivity.recheck();
        QVERIFY(spinUntil([&] { return changes.size() == 2; }));
        // The same answer again announces nothing: a recheck without a change, then one with a change,
        // give exactly one more announcement (the monitor handles requests and answers in order).
        connectivity.recheck();
        online = false;
        connectivity.recheck();
        QVERIFY(spinUntil([&] { return changes.size() >= 3; }));

        QCOMPARE(changes, (QList<bool>{false, true, false}));
        QCOMPARE(deliveredOn, (QList<QThread*>{mainThread, mainThread, mainThread}));
        std::lock_guard lock(mutex);
        QCOMPARE(checkingThreads, QStringList{QStringLiteral("Monitor")});
        if (!useRouteSocket)
            QVERIFY(!connectivity.watchesRouteSocket());
    }

    // Destroying the service while the monitor polls stops and joins its thread.
    void destructionStopsTheMonitor() {
        std::atomic<int> checks{0};
        RouteConnectivity::Options options;
        options.check = [&] {
            ++checks;
            return true;
        };
        options.useRouteSocket = false;
        options.pollInterval = std::chrono::milliseconds(1);
        {
            RouteConnectivity connectivity(options);
            QVERIFY(spinUntil([&] { return checks.load() > 3; }));
        }
        const int after = checks.load();
        bool flushed = false;
        QTimer::singleShot(0, this, [&] { flushed = true; });
        QVERIFY(spinUntil([&] { return flushed; }));
        QCOMPARE(checks.load(), after);
    }

    void manualConnectivityAnnouncesOnlyChanges() {
        ManualConnectivity connectivity(true);
        QSignalSpy spy(&connectivity, &Connectivity::changed);
        connectivity.setOnline(true);
        QCOMPARE(spy.count(), 0);
        connectivity.setOnline(false);
        QVERIFY(!connectivity.isOnline());
        connectivity.setOnline(false);
        connectivity.setOnline(true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), false);
        QCOMPARE(spy.at(1).at(0).toBool(), true);
    }

    // The production check reads the machine's tables; whatever they say, it answers without failing
    // and agrees with the service built on it.
    void defaultRouteCheckOfThisMachine() {
        RouteConnectivity connectivity;
        QCOMPARE(connectivity.isOnline(), hasDefaultRoute());
    }
};

QTEST_GUILESS_MAIN(ConnectivityTest)
#include "connectivity_test.moc"
