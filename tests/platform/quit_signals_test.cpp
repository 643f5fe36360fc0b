// SIGTERM and SIGINT quit the event loop with exit code 0 instead of ending the process on the spot: one
// that arrives while the program is still starting takes effect once the loop runs, and after the first
// is acted on, and once the object is gone, the signals' previous handling is back.

#include "platform/quit_signals.h"

#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <csignal>

using kivo::platform::QuitSignals;

namespace {

using Handler = void (*)(int);

Handler handlerOf(int number) {
    struct sigaction current {};
    ::sigaction(number, nullptr, &current);
    return current.sa_handler;
}

} // namespace

class QuitSignalsTest : public QObject {
    Q_OBJECT
private slots:
    void signalQuitsTheEventLoop_data() {
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("duringStartUp");
        QTest::newRow("SIGTERM in the loop") << int(SIGTERM) << false;
        QTest::newRow("SIGINT in the loop") << int(SIGINT) << false;
        QTest::newRow("SIGTERM during start-up") << int(SIGTERM) << true;
        QTest::newRow("SIGINT during start-up") << int(SIGINT) << true;
    }
    void signalQuitsTheEventLoop() {
        QFETCH(int, number);
        QFETCH(bool, duringStartUp);
        const Handler term = handlerOf(SIGTERM);
        const Handler interrupt = handlerOf(SIGINT);
        const Handler before = handlerOf(number);
        {
            QuitSignals quitSignals;
            QVERIFY(handlerOf(number) != before);
            if (duringStartUp) {
                QVERIFY(::raise(number) == 0);
                // Start-up may turn the loop briefly: the signal waits for the real one.
                QCoreApplication::processEvents();
            } else {
                QTimer::singleShot(0, [number] { ::raise(number); });
            }
            // A loop that the signal does not end fails the test instead of hanging it.
            QTimer watchdog;
            watchdog.setSingleShot(true);
            connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
            watchdog.start(20'000);
            quitSignals.quitEventLoop();
            QCOMPARE(QCoreApplication::exec(), 0);
            // A second signal would be handled as before: by default, it ends the process.
            QVERIFY(handlerOf(number) == before);
        }
        QVERIFY(handlerOf(SIGTERM) == term);
        QVERIFY(handlerOf(SIGINT) == interrupt);
    }
};

QTEST_GUILESS_MAIN(QuitSignalsTest)
#include "quit_signals_test.moc"
