// kivo-weather run as a user runs it, offscreen, against the local gateway: the screenshot is written,
// and what the program prints names the visible page's place, temperature and condition. Without
// --no-welcome a fresh install stops at the welcome page, and the screenshot shows that instead. Under a
// display of its own (Xvfb), a start made the moment the previous one was killed plays its background
// clip.

#include "support/local_gateway.h"
#include "support/process_run.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace kivo;

namespace {

// Reads what `process` prints on standard error into `log` until it has printed `text`; false when the
// process ends or `timeoutMs` runs out first.
bool waitForOutput(QProcess& process, QByteArray& log, const QByteArray& text, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!log.contains(text)) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            log += process.readAllStandardError();
            return log.contains(text);
        }
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500)));
        log += process.readAllStandardError();
    }
    return true;
}

} // namespace

class KivoWeatherE2ETest : public QObject {
    Q_OBJECT
private slots:
    void screenshot_data();
    void screenshot();
    void refusedCommandLine();
    void laterStartHandsItsLinkToTheRunningWindow();
    void startRightAfterAKillPlaysItsClip();
};

void KivoWeatherE2ETest::screenshot_data() {
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("showsPage");
    QTest::addColumn<bool>("showsSheet");
    QTest::newRow("home after the first load")
        << QStringList{"--no-welcome", "--after-load"} << QSize(390, 844) << true << false;
    QTest::newRow("tablet-wide window") << QStringList{"--no-welcome", "--after-load", "--size", "1024x768"}
                                        << QSize(1024, 768) << true << false;
    QTest::newRow("daily sheet") << QStringList{"--no-welcome", "--after-load", "--open", "daily:2"}
                                 << QSize(390, 844) << true << true;
    QTest::newRow("welcome on a fresh install") << QStringList{} << QSize(390, 844) << false << false;
}

void KivoWeatherE2ETest::screenshot() {
    QFETCH(QStringList, extra);
    QFETCH(QSize, size);
    QFETCH(bool, showsPage);
    QFETCH(bool, showsSheet);
    test::LocalGateway gateway;
    QVERIFY2(gateway.start(), gateway.error().c_str());
    QTemporaryDir data;
    const QString png = data.filePath(QStringLiteral("shots/home.png"));

    test::ProcessOptions options;
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    options.timeoutMs = 90'000;
    const test::ProcessRun run = test::runProcess(
        QStringLiteral(KIVO_WEATHER),
        QStringList{"--data-dir", data.filePath(QStringLiteral("app")), "--gateway",
                    QStringLiteral("127.0.0.1:%1").arg(gateway.server().port()), "--ca-file",
                    QString::fromStdString(gateway.server().caFile().string()), "--position",
                    "38.7223,-9.1393", "--location-permission", "granted", "--screenshot", png} +
            extra,
        options);
    QVERIFY2(run.exitCode == 0, run.err.constData());

    const QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size(), size);
    const QString out = QString::fromUtf8(run.out);
    QVERIFY2(out.contains(QStringLiteral("screenshot: ")), run.out.constData());
    if (showsPage) {
        QVERIFY2(out.contains(QStringLiteral("place: Lisbon\n")), run.out.constData());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("temperature: -?[0-9]+°\n"))),
                 run.out.constData());
        QVERIFY2(out.contains(QRegularExpression(QStringLiteral("condition: \\S.*\n"))), run.out.constData());
    } else {
        QVERIFY2(!out.contains(QStringLiteral("place: ")), run.out.constData());
    }
    if (showsSheet) {
        // The sheet at rest: its panel's top edge (the top colour of its gradient) 12 points below the
        // window's, not somewhere on the way up.
        const QColor panelTop(0x2f, 0x4a, 0x6e);
        const auto isPanel = [&](int y) {
            const QColor c = image.pixelColor(image.width() / 4, y);
            return qAbs(c.red() - panelTop.red()) + qAbs(c.green() - panelTop.green()) +
                       qAbs(c.blue() - panelTop.blue()) <
                   24;
        };
        int top = 0;
        while (top < image.height() && !isPanel(top))
            ++top;
        QVERIFY2(top >= 11 && top <= 13, qPrintable(QStringLiteral("the panel starts at %1").arg(top)));
    }
}

void KivoWeatherE2ETest::refusedCommandLine() {
    test::ProcessOptions options;
    options.environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const test::ProcessRun run =
        test::runProcess(QStringLiteral(KIVO_WEATHER), {"--open", "profile", "--no-welcome"}, options);
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("--open takes"));
}

void KivoWeatherE2ETest::laterStartHandsItsLinkToTheRunningWindow() {
    test::LocalGateway gateway;
    QVERIFY2(gateway.start(), gateway.error().c_str());
    QTemporaryDir data;
    QTemporaryDir runtime; // the session's own runtime folder, so no other kivo-weather is reached
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KIVO_WEATHER),
                {"--data-dir", data.path(), "--gateway",
                 QStringLiteral("127.0.0.1:%1").arg(gateway.server().port()), "--ca-file",
                 QString::fromStdString(gateway.server().caFile().string()), "--position", "38.7223,-9.1393",
                 "--location-permission", "granted", "--no-welcome"});
    QVERIFY(first.waitForStarted());
    QByteArray firstLog;
    const auto firstSaid = [&](const QByteArray& text) {
        firstLog += first.readAllStandardError();
        return firstLog.contains(text);
    };

    test::ProcessOptions options;
    options.environment = environment;
    options.timeoutMs = 30'000;
    // Once the first serves, a later start is second whatever it brings.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath(QStringLiteral("weather-kivo/instance"))),
                             20'000);
    const test::ProcessRun second =
        test::runProcess(QStringLiteral(KIVO_WEATHER), {"weatherkivo://settings?token=private"}, options);
    QCOMPARE(second.exitCode, 0);
    QVERIFY(!second.err.contains("private"));
    QTRY_VERIFY_WITH_TIMEOUT(firstSaid("openSettings: weatherkivo://settings"), 20'000);
    // The link's query is never written out.
    QVERIFY2(!firstLog.contains("private"), firstLog.constData());
    QCOMPARE(first.state(), QProcess::Running);

    // A start with nothing to hand over asks the running window to come to the front.
    const test::ProcessRun third = test::runProcess(QStringLiteral(KIVO_WEATHER), {}, options);
    QCOMPARE(third.exitCode, 0);
    QVERIFY(third.err.contains("already running"));
    QTRY_VERIFY_WITH_TIMEOUT(firstSaid("forwarded activate"), 20'000);

    first.terminate();
    QVERIFY(first.waitForFinished(10'000));
}

void KivoWeatherE2ETest::startRightAfterAKillPlaysItsClip() {
    // The clip is drawn only with a real GL context: a display of the test's own.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed");
    QProcess display;
    display.start(xvfb, {"-displayfd", "1", "-screen", "0", "1024x900x24", "-nolisten", "tcp"});
    QVERIFY(display.waitForStarted());
    QByteArray number;
    while (!number.contains('\n') && display.waitForReadyRead(20'000))
        number += display.readAllStandardOutput();
    bool isNumber = false;
    number.trimmed().toInt(&isNumber);
    QVERIFY2(isNumber, number.constData());

    test::LocalGateway gateway;
    QVERIFY2(gateway.start(), gateway.error().c_str());
    QTemporaryDir data;
    QTemporaryDir runtime;
    QVERIFY(QFile::setPermissions(runtime.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("KIVO_REPORT_BACKGROUND_CLIP"), QStringLiteral("1"));
    const QStringList arguments{"--data-dir", data.path(), "--gateway",
                                QStringLiteral("127.0.0.1:%1").arg(gateway.server().port()), "--ca-file",
                                QString::fromStdString(gateway.server().caFile().string()), "--position",
                                "38.7223,-9.1393", "--location-permission", "granted", "--no-welcome"};
    const auto start = [&] {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(KIVO_WEATHER), arguments);
        return process;
    };
    const QByteArray playing = "background clip playing: ";
    constexpr int kPlayMs = 60'000;

    std::unique_ptr<QProcess> running = start();
    QByteArray log;
    QVERIFY2(waitForOutput(*running, log, playing, kPlayMs), log.constData());
    // Killed, and the next start made at once, before the killed process is gone: it has not let go of
    // what it held (its single-instance lock among them) for a moment yet. A start that found the name
    // taken gave up in about half of these.
    for (int round = 1; round <= 5; ++round) {
        running->kill();
        std::unique_ptr<QProcess> next = start();
        QByteArray nextLog;
        const bool plays = waitForOutput(*next, nextLog, playing, kPlayMs);
        QVERIFY(running->waitForFinished(10'000));
        QVERIFY2(plays, qPrintable(QStringLiteral("start %1 after a kill (exit code %2): %3")
                                       .arg(round)
                                       .arg(next->state() == QProcess::NotRunning ? next->exitCode() : -1)
                                       .arg(QString::fromUtf8(nextLog))));
        running = std::move(next);
    }
    running->kill();
    QVERIFY(running->waitForFinished(10'000));
    display.terminate();
    QVERIFY(display.waitForFinished(10'000));
}

QTEST_GUILESS_MAIN(KivoWeatherE2ETest)
#include "kivo_weather_e2e_test.moc"
