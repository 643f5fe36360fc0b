// kivo-weather run as a user runs it, offscreen, against the local gateway: the screenshot is written,
// and what the program prints names the visible page's place, temperature and condition. Without
// --no-welcome a fresh install stops at the welcome page, and the screenshot shows that instead. Its life
// as a process: a later start hands its link over, also while the first is still starting, and SIGTERM
// or SIGINT end it as a normal quit does, with its video on a real (virtual) display, and a start made
// the moment the previous one was killed plays its background clip.
//
// Offline: three pages loaded, the program ended, then the network gone (a network namespace of the
// test's own, its default route removed), the gateway stopped, or the gateway answering 500: opened
// again, the program shows the pages it kept under a notice with the time of their weather, and when the
// route, the gateway or its health comes back it loads them again and the notice goes. What the window
// shows is read from the home report the program prints (KIVO_REPORT_HOME).

#include "platform/single_instance.h"
#include "support/local_gateway.h"
#include "support/process_run.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace kivo;

namespace {

// Set in the copy of this program that runs inside a network namespace of its own.
constexpr char kInsideNamespace[] = "KIVO_E2E_NETWORK_NAMESPACE";

// The gateway's address inside that namespace: on its loopback device, but not a loopback address, so
// the app treats it as the remote host it stands for (it skips the network check for loopback hosts).
const QString kNamespaceGatewayHost = QStringLiteral("10.203.0.1");

// Runs `ip` with these arguments; the reason when it fails.
QString ip(const QStringList& arguments) {
    const test::ProcessRun run = test::runProcess(QStringLiteral("ip"), arguments);
    return run.exitCode == 0
               ? QString()
               : QStringLiteral("ip %1: %2%3")
                     .arg(arguments.join(u' '), run.failure, QString::fromUtf8(run.err).trimmed());
}

// A kivo-weather left running, its standard error kept as it comes.
class RunningApp {
public:
    RunningApp(const QStringList& arguments, const QProcessEnvironment& environment) {
        m_process.setProcessEnvironment(environment);
        m_process.start(QStringLiteral(KIVO_WEATHER), arguments);
    }
    ~RunningApp() { end(); }

    // Waits until a home report line printed after `from` (an offset in the log) matches; the match,
    // or an invalid one after the time-out.
    QRegularExpressionMatch waitForHome(const QRegularExpression& line, qsizetype from, int timeoutMs) {
        QRegularExpressionMatch found;
        const bool ended = QTest::qWaitFor(
            [&] {
                m_log += m_process.readAllStandardError();
                QRegularExpressionMatchIterator lines = line.globalMatch(QString::fromUtf8(m_log.mid(from)));
                while (lines.hasNext())
                    found = lines.next();
                return found.hasMatch() || m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        return ended ? found : QRegularExpressionMatch();
    }
    qsizetype logSize() {
        m_log += m_process.readAllStandardError();
        return m_log.size();
    }
    const QByteArray& log() const { return m_log; }
    bool end() {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        return m_process.waitForFinished(10'000);
    }

private:
    QProcess m_process;
    QByteArray m_log;
};

// "HH:mm" of every minute from `from` to `to`, with one either side, local time.
QStringList minutesBetween(const QDateTime& from, const QDateTime& to) {
    QStringList minutes;
    for (QDateTime at = from.addSecs(-60); at <= to.addSecs(60); at = at.addSecs(60))
        minutes << at.toString(QStringLiteral("HH:mm"));
    return minutes;
}

// An X server of the test's own (Xvfb), so the window draws with OpenGL and its video plays as on a
// desktop; the offscreen platform decodes video without drawing it.
class VirtualDisplay {
public:
    ~VirtualDisplay() {
        m_server.terminate();
        m_server.waitForFinished(10'000);
    }
    bool start() {
        // It writes the number of a free display once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {"-displayfd", "1", "-screen", "0", "1024x900x24", "-nolisten", "tcp"});
        if (!m_server.waitForStarted(10'000))
            return false;
        while (!m_server.canReadLine()) {
            if (!m_server.waitForReadyRead(20'000))
                return false;
        }
        m_number = QString::fromLatin1(m_server.readLine().trimmed());
        return !m_number.isEmpty();
    }
    QString name() const { return u':' + m_number; }

private:
    QProcess m_server;
    QString m_number;
};

// An owner-only runtime folder, so the single-instance socket is the test's own.
bool makePrivate(const QTemporaryDir& folder) {
    return folder.isValid() &&
           QFile::setPermissions(folder.path(),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The environment a kivo-weather of the test runs in: the test's own runtime folder, and the offscreen
// platform, or the display given.
QProcessEnvironment appEnvironment(const QTemporaryDir& runtime, const VirtualDisplay* display = nullptr) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       display ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
    if (display)
        environment.insert(QStringLiteral("DISPLAY"), display->name());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    return environment;
}

QStringList appArguments(test::LocalGateway& gateway, const QString& data) {
    return {"--data-dir",
            data,
            "--gateway",
            QStringLiteral("127.0.0.1:%1").arg(gateway.server().port()),
            "--ca-file",
            QString::fromStdString(gateway.server().caFile().string()),
            "--position",
            "38.7223,-9.1393",
            "--location-permission",
            "granted",
            "--no-welcome"};
}

// What the journeys that watch the background clip share: a local gateway, a display of the test's own
// (the clip is drawn only with a real GL context) and kivo-weather starts under them that report their
// background clip.
struct ClipJourney {
    test::LocalGateway gateway;
    VirtualDisplay display;
    QTemporaryDir data;
    QTemporaryDir runtime;

    // Null when the gateway and the display run, else what did not start.
    const char* prepare() {
        if (!gateway.start())
            return gateway.error().c_str();
        if (!display.start())
            return "Xvfb did not start";
        if (!makePrivate(runtime))
            return "the runtime folder could not be made private";
        return nullptr;
    }

    void start(QProcess& process) {
        QProcessEnvironment environment = appEnvironment(runtime, &display);
        environment.insert(QStringLiteral("KIVO_REPORT_BACKGROUND_CLIP"), QStringLiteral("1"));
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(KIVO_WEATHER), appArguments(gateway, data.path()));
    }
};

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

// Reads what `process` prints on standard error into `log` until `text` appears in it `times` times.
bool waitForOutputTimes(QProcess& process, QByteArray& log, const QByteArray& text, int times, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (log.count(text) < times) {
        if (process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            log += process.readAllStandardError();
            return log.count(text) >= times;
        }
        process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 500)));
        log += process.readAllStandardError();
    }
    return true;
}

// Runs xdotool on `display` with `arguments`; its standard output, or a null array when it failed.
QByteArray xdotool(const VirtualDisplay& display, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (program.isEmpty())
        return {};
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(20'000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    const QByteArray output = tool.readAllStandardOutput();
    return output.isNull() ? QByteArray("") : output;
}

} // namespace

class KivoWeatherE2ETest : public QObject {
    Q_OBJECT
private slots:
    void screenshot_data();
    void screenshot();
    void refusedCommandLine();
    void laterStartHandsItsLinkToTheRunningWindow();
    void offlineRelaunchShowsKeptPages_data();
    void offlineRelaunchShowsKeptPages();
    void linkHandedOverDuringStartUpIsFollowed();
    void signalQuitsCleanly_data();
    void signalQuitsCleanly();
    void startRightAfterAKillPlaysItsClip();
    void anUnmappedWindowPausesItsClip();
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
    QVERIFY(makePrivate(runtime));
    QProcessEnvironment environment = appEnvironment(runtime);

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

void KivoWeatherE2ETest::offlineRelaunchShowsKeptPages_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    QTest::newRow("network gone") << QStringLiteral("network")
                                  << QStringLiteral("No internet connection: You currently have no internet "
                                                    "connection. The information displayed below was last "
                                                    "updated at");
    QTest::newRow("gateway stopped") << QStringLiteral("stopped")
                                     << QStringLiteral(
                                            "Weather service unavailable: The weather service cannot "
                                            "be reached right now. The information displayed below "
                                            "was last updated at");
    QTest::newRow("gateway answers 500") << QStringLiteral("500")
                                         << QStringLiteral("Weather service unavailable: The weather service "
                                                           "cannot be reached right now. The information "
                                                           "displayed below was last updated at");
}

void KivoWeatherE2ETest::offlineRelaunchShowsKeptPages() {
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    const bool networkGoes = fault == QLatin1String("network");
    const bool inside = qEnvironmentVariableIsSet(kInsideNamespace);

    if (networkGoes && !inside) {
        // The row runs again in a copy of this program inside a user and network namespace of its own,
        // where routes can be taken away without privileges and without touching the machine's.
        const test::ProcessRun probe = test::runProcess(QStringLiteral("unshare"), {"-rn", "true"});
        if (probe.exitCode != 0)
            QSKIP(qPrintable(
                QStringLiteral("no user and network namespace can be made here (unshare -rn: %1%2)")
                    .arg(probe.failure, QString::fromUtf8(probe.err).trimmed())));
        test::ProcessOptions options;
        options.environment.insert(QString::fromLatin1(kInsideNamespace), QStringLiteral("1"));
        options.timeoutMs = 120'000;
        const test::ProcessRun run = test::runProcess(
            QStringLiteral("unshare"),
            {"-rn", QCoreApplication::applicationFilePath(),
             QStringLiteral("offlineRelaunchShowsKeptPages:") + QString::fromLatin1(QTest::currentDataTag())},
            options);
        const QString out = QString::fromUtf8(run.out + run.err);
        if (run.exitCode == 0 && out.contains(QStringLiteral("SKIP   :")))
            QSKIP(qPrintable(out.section(QStringLiteral("SKIP   :"), 1).section(u'\n', 0, 1)));
        QVERIFY2(run.exitCode == 0 && out.contains(QStringLiteral("PASS   : KivoWeatherE2ETest::"
                                                                  "offlineRelaunchShowsKeptPages(")),
                 qPrintable(out));
        return;
    }
    if (inside && !networkGoes)
        QSKIP("runs outside the network namespace");

    // Inside the namespace: loopback up with the gateway's address on it, and a default route through
    // one end of a virtual cable (or the loopback device where the kernel has no such cable), so the app's
    // connectivity monitor finds the device online.
    QString routeDevice = QStringLiteral("kivo0");
    if (networkGoes) {
        for (const QStringList& step :
             {QStringList{"link", "set", "lo", "up"},
              QStringList{"address", "add", kNamespaceGatewayHost + "/32", "dev", "lo"}})
            if (const QString why = ip(step); !why.isEmpty())
                QSKIP(qPrintable(QStringLiteral("the namespace's network cannot be set up: ") + why));
        if (!ip({"link", "add", "kivo0", "type", "veth", "peer", "name", "kivo1"}).isEmpty())
            routeDevice = QStringLiteral("lo");
        else
            for (const char* end : {"kivo0", "kivo1"})
                QVERIFY2(ip({"link", "set", QString::fromLatin1(end), "up"}).isEmpty(), end);
        const QString why = ip({"route", "add", "default", "dev", routeDevice});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    }

    gatewaysim::GatewayOptions gatewayOptions;
    if (networkGoes)
        gatewayOptions.host = kNamespaceGatewayHost.toStdString();
    test::LocalGateway gateway(gatewayOptions);
    QVERIFY2(gateway.start(), gateway.error().c_str());
    const std::string user = "offline-e2e";
    QVERIFY(gateway.savePlace(user, "2988507", "Paris"));
    QVERIFY(gateway.savePlace(user, "1850147", "Tokyo"));

    QTemporaryDir data;
    QTemporaryDir runtime; // the session's own runtime folder, so no other kivo-weather is reached
    QVERIFY(makePrivate(runtime));
    QProcessEnvironment environment = appEnvironment(runtime);
    environment.insert(QStringLiteral("KIVO_REPORT_HOME"), QStringLiteral("1"));
    // The notice's English texts.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
    const QStringList arguments{
        "--data-dir",
        data.path(),
        "--gateway",
        QStringLiteral("%1:%2").arg(QString::fromStdString(gatewayOptions.host)).arg(gateway.server().port()),
        "--ca-file",
        QString::fromStdString(gateway.server().caFile().string()),
        "--user-id",
        QString::fromStdString(user),
        "--position",
        "38.7223,-9.1393",
        "--location-permission",
        "granted",
        "--no-welcome"};
    constexpr int kWaitMs = 60'000;
    const QRegularExpression allLoaded(
        QStringLiteral("kivo-weather: home: visible: Lisbon; pages with weather: 3 of 3; notice: none\n"));

    // Online: the device's page and the two saved ones, each with its weather.
    const QDateTime firstLoad = QDateTime::currentDateTime();
    {
        RunningApp app(arguments, environment);
        QVERIFY2(app.waitForHome(allLoaded, 0, kWaitMs).hasMatch(), app.log().constData());
        QVERIFY(app.end());
    }
    const QDateTime firstLoadEnded = QDateTime::currentDateTime();

    if (networkGoes) {
        const QString why = ip({"route", "del", "default"});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else if (fault == QLatin1String("stopped")) {
        gateway.stop();
    } else {
        QVERIFY(gateway.setFaults("status=all:500"));
    }

    // Opened again: the kept pages with their weather, under the notice with the time it was loaded.
    RunningApp app(arguments, environment);
    const QRegularExpression kept(QStringLiteral("kivo-weather: home: visible: Lisbon; pages with weather: 3 "
                                                 "of 3; notice: %1 \"(\\d\\d:\\d\\d)\"\\n")
                                      .arg(QRegularExpression::escape(notice)));
    const QRegularExpressionMatch shown = app.waitForHome(kept, 0, kWaitMs);
    QVERIFY2(shown.hasMatch(), app.log().constData());
    QVERIFY2(minutesBetween(firstLoad, firstLoadEnded).contains(shown.captured(1)),
             qPrintable(shown.captured(0)));

    // Back: the route returns (the monitor's change is enough), or the gateway does and the person opens
    // the app again (a later start brings the window forward); the pages load and the notice goes.
    const qsizetype before = app.logSize();
    if (networkGoes) {
        const QString why = ip({"route", "add", "default", "dev", routeDevice});
        QVERIFY2(why.isEmpty(), qPrintable(why));
    } else {
        if (fault == QLatin1String("stopped"))
            QVERIFY2(gateway.start(), gateway.error().c_str());
        else
            QVERIFY(gateway.setFaults("reset"));
        test::ProcessOptions options;
        options.environment = environment;
        const test::ProcessRun again = test::runProcess(QStringLiteral(KIVO_WEATHER), {}, options);
        QVERIFY2(again.exitCode == 0 && again.err.contains("already running"), again.err.constData());
    }
    QVERIFY2(app.waitForHome(allLoaded, before, kWaitMs).hasMatch(), app.log().mid(before).constData());
    QVERIFY(app.end());
}

void KivoWeatherE2ETest::linkHandedOverDuringStartUpIsFollowed() {
    test::LocalGateway gateway;
    QVERIFY2(gateway.start(), gateway.error().c_str());
    QTemporaryDir data;
    QTemporaryDir runtime;
    QVERIFY(makePrivate(runtime));
    // The first start reads its information dictionary after it has begun to listen and before its
    // window exists: given a pipe, it waits there until the test writes the dictionary.
    const QString info = data.filePath(QStringLiteral("info.json"));
    QVERIFY(::mkfifo(QFile::encodeName(info).constData(), 0600) == 0);
    QFile builtIn(QStringLiteral(KIVO_INFO_JSON));
    QVERIFY(builtIn.open(QIODevice::ReadOnly));

    QProcessEnvironment environment = appEnvironment(runtime);
    QProcess first;
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(KIVO_WEATHER),
                appArguments(gateway, data.filePath(QStringLiteral("app"))) + QStringList{"--info", info});
    QVERIFY(first.waitForStarted());
    QByteArray firstLog;
    const auto firstSaid = [&](const QByteArray& text) {
        firstLog += first.readAllStandardError();
        return firstLog.contains(text);
    };
    const QString socketPath = runtime.filePath(QStringLiteral("weather-kivo/instance"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socketPath), 20'000);

    // A later start's request, byte for byte as kivo-weather sends it, is in the socket before the first
    // has a window to act on it.
    platform::ForwardedRequest request;
    request.url = QStringLiteral("weatherkivo://settings");
    const QByteArray message = platform::encodeForwardedRequest(request);
    QLocalSocket later;
    later.connectToServer(socketPath);
    QVERIFY(later.waitForConnected(10'000));
    later.write(platform::forwardedMessageLengthPrefix(quint32(message.size())) + message);
    QVERIFY(later.waitForBytesWritten(10'000));

    // Opened without blocking (no reader yet: ENXIO), so a first start that never gets there fails the
    // test instead of hanging it.
    int writer = -1;
    const auto openWriter = [&] {
        if (writer < 0)
            writer = ::open(QFile::encodeName(info).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return writer >= 0;
    };
    QTRY_VERIFY_WITH_TIMEOUT(openWriter(), 20'000);
    QFile pipe;
    QVERIFY(pipe.open(writer, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    const QByteArray dictionary = builtIn.readAll();
    QCOMPARE(pipe.write(dictionary), dictionary.size());
    pipe.close();

    // Taken, and followed once the window is there.
    QVERIFY2(later.bytesAvailable() > 0 || later.waitForReadyRead(30'000),
             (firstLog + first.readAllStandardError()).constData());
    QCOMPARE(later.read(1), QByteArray("\x01"));
    QTRY_VERIFY2_WITH_TIMEOUT(firstSaid("openSettings: weatherkivo://settings"), firstLog.constData(),
                              30'000);
    QCOMPARE(first.state(), QProcess::Running);

    first.terminate();
    QVERIFY(first.waitForFinished(20'000));
}

void KivoWeatherE2ETest::signalQuitsCleanly_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void KivoWeatherE2ETest::signalQuitsCleanly() {
    QFETCH(int, signalNumber);
    test::LocalGateway gateway;
    QVERIFY2(gateway.start(), gateway.error().c_str());
    VirtualDisplay display;
    QVERIFY2(display.start(), "Xvfb did not start");
    QTemporaryDir data;
    QTemporaryDir runtime;
    QVERIFY(makePrivate(runtime));
    const QStringList arguments = appArguments(gateway, data.path());

    QProcessEnvironment environment = appEnvironment(runtime, &display);
    // The media stack's state changes, to see a clip play before the signal.
    environment.insert(QStringLiteral("GST_DEBUG"), QStringLiteral("GST_STATES:4"));
    environment.insert(QStringLiteral("GST_DEBUG_NO_COLOR"), QStringLiteral("1"));
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(KIVO_WEATHER), arguments);
    QVERIFY(app.waitForStarted());
    QByteArray log;
    const auto said = [&](const QRegularExpression& pattern) {
        log += app.readAllStandardError() + app.readAllStandardOutput();
        return pattern.match(QString::fromUtf8(log)).hasMatch();
    };
    const QRegularExpression playing(
        QStringLiteral("qgstvideorenderersink[0-9]+> notifying about state-changed PAUSED to PLAYING"));
    QTRY_VERIFY_WITH_TIMEOUT(said(playing), 60'000);

    ::kill(pid_t(app.processId()), signalNumber);
    QVERIFY(app.waitForFinished(30'000));
    log += app.readAllStandardError() + app.readAllStandardOutput();
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    QVERIFY2(!log.contains("CRITICAL"), log.right(2000).constData());
    const QString folder = runtime.filePath(QStringLiteral("weather-kivo"));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/instance")));
    QVERIFY(!QFile::exists(folder + QStringLiteral("/instance.lock")));

    // The next start finds nothing left behind.
    environment.remove(QStringLiteral("GST_DEBUG"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(QStringLiteral(KIVO_WEATHER), arguments);
    QVERIFY(next.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(folder + QStringLiteral("/instance")), 20'000);
    next.terminate();
    QVERIFY(next.waitForFinished(30'000));
    const QByteArray nextLog = next.readAllStandardError();
    QVERIFY2(!nextLog.contains("took over the socket"), nextLog.constData());
    QCOMPARE(next.exitCode(), 0);
}

void KivoWeatherE2ETest::startRightAfterAKillPlaysItsClip() {
    ClipJourney journey;
    const char* notReady = journey.prepare();
    QVERIFY2(!notReady, notReady);
    const auto start = [&] {
        auto process = std::make_unique<QProcess>();
        journey.start(*process);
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
}

// Unmapped (as a window minimized or on another workspace is), the window's background clip stops
// playing; mapped again, it plays on.
void KivoWeatherE2ETest::anUnmappedWindowPausesItsClip() {
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (scripts/setup.sh installs it)");
    ClipJourney journey;
    const char* notReady = journey.prepare();
    QVERIFY2(!notReady, notReady);
    const VirtualDisplay& display = journey.display;
    QProcess app;
    journey.start(app);
    QVERIFY(app.waitForStarted());
    const QByteArray playing = "background clip playing: ";
    const QByteArray paused = "background clip paused: ";
    constexpr int kPlayMs = 60'000;
    QByteArray log;
    QVERIFY2(waitForOutputTimes(app, log, playing, 1, kPlayMs), log.constData());

    const QByteArray windows =
        xdotool(display, {"search", "--onlyvisible", "--pid", QString::number(app.processId())});
    const QByteArray window = windows.trimmed().split('\n').value(0);
    QVERIFY2(!window.isEmpty(), "the window was not found on the display");

    QVERIFY(!xdotool(display, {"windowunmap", QString::fromLatin1(window)}).isNull());
    QVERIFY2(waitForOutputTimes(app, log, paused, 1, kPlayMs), log.constData());
    QCOMPARE(log.count(playing), 1);

    QVERIFY(!xdotool(display, {"windowmap", QString::fromLatin1(window)}).isNull());
    QVERIFY2(waitForOutputTimes(app, log, playing, 2, kPlayMs), log.constData());
    QCOMPARE(log.count(paused), 1);

    app.terminate();
    QVERIFY(app.waitForFinished(30'000));
    QCOMPARE(app.exitCode(), 0);
}

QTEST_GUILESS_MAIN(KivoWeatherE2ETest)
#include "kivo_weather_e2e_test.moc"
