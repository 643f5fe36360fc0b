// kivo-weather as a user starts it, next to a minimal Qt Quick program started the same way in the same
// run, each in a process of its own:
//   minimal       one Window and one Text (bench_process.h)
//   minimal+clip  the same window playing one looping clip
//   kivo-weather  nine pages (the current place and eight saved ones), every page cached and fresh,
//                 against a local gateway that answers every weather request with 503, so only the
//                 cache can show weather
// Measured, medians and ranges over the rounds (the order of the programs alternates between rounds):
//   launch   exec → first frame: the minimal window's, and kivo-weather's first frame showing the
//            visible page's cached weather (KIVO_REPORT_FIRST_WEATHER_FRAME)        app ≤ 1.5 × minimal
//            and the first frame with that weather under the launch overlay            app ≤ 1.2 × minimal
//   memory   resident memory after the idle span                            app ≤ 1.5 × minimal+clip
//   CPU      while the home page sits idle with its clip looping            app ≤ 1.2 × minimal+clip
//   wakeups  timer events on kivo-weather's main thread over the idle span (KIVO_REPORT_TIMER_EVENTS)
// The platform is the one the benchmark runs under, offscreen or a display:
//   QT_QPA_PLATFORM=offscreen build-bench/bench/kivo_launch_bench [rounds]
//   xvfb-run -a -s "-screen 0 1024x900x24" build-bench/bench/kivo_launch_bench [rounds]
// Video is drawn only under a real GL context (Xvfb).

#include "bench_process.h"

#include "gateway_server.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace kivo;

namespace {

constexpr int kReadyTimeoutMs = 60'000;
constexpr int kSettleMs = 3000; // after the first frame: clips loaded and playing, hidden ones paused
constexpr int kIdleMs = 5000;
// kivo-weather counts its timer events over a span of its own clock that falls inside the idle span for
// any first frame under a second: from 4 s after the window is made, for the idle span's length.
constexpr int kTimerCountStartMs = 4000;

const char* const kPosition = "38.7223,-9.1393"; // Lisbon, the current place
const char* const kSavedPlaces[] = {"Paris",  "Berlin", "Madrid", "Rome",
                                    "Vienna", "Prague", "Warsaw", "Dublin"};
const char* const kUserId = "kivo-launch-bench";

// ---- the minimal program, run as a child ---------------------------------------------------------------

int runMinimal(const QString& clip) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    int argc = 1;
    char name[] = "kivo_launch_bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    if (!clip.isEmpty())
        engine.setInitialProperties({{QStringLiteral("clip"), QUrl::fromLocalFile(clip)}});
    engine.loadData(clip.isEmpty() ? bench::kMinimalQml : bench::kMinimalClipQml);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 2;
    // Timer events over the same span of its own clock as kivo-weather's report, for comparison.
    struct TimerCount : QObject {
        bool counting = false;
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            count += counting && event->type() == QEvent::Timer;
            return false;
        }
    } timers;
    app.installEventFilter(&timers);
    QTimer::singleShot(kTimerCountStartMs, &app, [&] {
        timers.counting = true;
        QTimer::singleShot(kIdleMs, &app, [&] {
            timers.counting = false;
            std::fprintf(stderr, "minimal: timer events: %d\n", timers.count - 1); // less this one's own
            std::fflush(stderr);
        });
    });
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            std::fprintf(stderr, "minimal: first frame: %.1f ms\n", double(sinceStart.nsecsElapsed()) / 1e6);
            std::fflush(stderr);
            if (QObject* player = window->findChild<QObject*>(QStringLiteral("player")))
                QMetaObject::invokeMethod(player, "play");
        },
        Qt::SingleShotConnection);
    return app.exec();
}

// ---- the programs measured, run from here --------------------------------------------------------------

// A child program whose output is read as it comes, so a full pipe never holds it up.
class Child {
public:
    Child(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setProcessEnvironment(environment);
        m_clock.start();
        m_process.start(program, arguments);
    }
    ~Child() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    const QByteArray& output() const { return m_output; }

    // The ms from the start to the arrival of the first output line matching `pattern` (its text in
    // `line`); -1 when the program ends or the time runs out first.
    double waitForLine(const QRegularExpression& pattern, int timeoutMs, QString* line) {
        while (m_clock.elapsed() < timeoutMs) {
            for (;;) {
                const qsizetype end = m_output.indexOf('\n', m_scanned);
                if (end < 0)
                    break;
                const QString text = QString::fromUtf8(m_output.mid(m_scanned, end - m_scanned));
                m_scanned = end + 1;
                if (pattern.match(text).hasMatch()) {
                    *line = text;
                    return double(m_arrivedNs) / 1e6;
                }
            }
            if (m_process.state() == QProcess::NotRunning)
                return -1;
            read(int(timeoutMs - m_clock.elapsed()));
        }
        return -1;
    }

    // Keeps reading the output until `ms` after the start.
    void pumpUntil(qint64 ms) {
        while (m_clock.elapsed() < ms && m_process.state() != QProcess::NotRunning)
            read(int(ms - m_clock.elapsed()));
    }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    void read(int timeoutMs) {
        if (m_process.waitForReadyRead(std::max(1, timeoutMs)) || m_process.bytesAvailable() > 0) {
            m_arrivedNs = m_clock.nsecsElapsed();
            m_output += m_process.readAll();
        }
    }

    QProcess m_process;
    QElapsedTimer m_clock;
    QByteArray m_output;
    qsizetype m_scanned = 0;
    qint64 m_arrivedNs = 0;
};

using Figures = std::map<std::string, std::vector<double>>;

QString describe(const std::vector<double>& values, const char* format) {
    if (values.empty())
        return QStringLiteral("-");
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return QString::asprintf(format, bench::median(values)) + QStringLiteral(" [") +
           QString::asprintf(format, *low) + QStringLiteral("–") + QString::asprintf(format, *high) +
           QStringLiteral("]");
}

// Its figures after the idle span: CPU over the span and resident memory at its end.
void measureIdle(Child& child, double readyMs, Figures& figures, const std::string& prefix) {
    child.pumpUntil(qint64(readyMs) + kSettleMs);
    const double cpuStart = bench::cpuSeconds(child.pid());
    const qint64 spanStart = child.elapsedMs();
    child.pumpUntil(spanStart + kIdleMs);
    const double cpu = bench::cpuSeconds(child.pid()) - cpuStart;
    const double span = double(child.elapsedMs() - spanStart) / 1000.0;
    figures[prefix + "cpuPercent"].push_back(cpu * 100.0 / span);
    figures[prefix + "rssMb"].push_back(bench::residentMb(child.pid()));
}

struct Setup {
    QString weather = QStringLiteral(KIVO_WEATHER);
    QString tool = QStringLiteral(KIVO_TOOL);
    QString clip;
    QTemporaryDir root;
    gatewaysim::GatewayOptions gatewayOptions;
    std::unique_ptr<gatewaysim::GatewayServer> gateway;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    QString dataDir() const { return root.filePath(QStringLiteral("app")); }

    bool startGateway() {
        if (gateway)
            gateway->stop();
        gateway = std::make_unique<gatewaysim::GatewayServer>(gatewayOptions);
        std::string why;
        if (gateway->start(&why))
            return true;
        std::fprintf(stderr, "the local gateway did not start: %s\n", why.c_str());
        return false;
    }

    QStringList clientArguments() const {
        return {QStringLiteral("--data-dir"), dataDir(),
                QStringLiteral("--gateway"),  QStringLiteral("127.0.0.1:%1").arg(gateway->port()),
                QStringLiteral("--ca-file"),  QString::fromStdString(gateway->caFile().string()),
                QStringLiteral("--user-id"),  QString::fromLatin1(kUserId)};
    }

    // The window as large as the minimal programs' (bench_process.cpp), so both draw as many pixels:
    // on a software renderer the idle figures scale with them.
    QStringList appArguments() const {
        return clientArguments() + QStringList{QStringLiteral("--position"), QString::fromLatin1(kPosition),
                                               QStringLiteral("--location-permission"),
                                               QStringLiteral("granted"), QStringLiteral("--no-welcome"),
                                               QStringLiteral("--size"), QStringLiteral("360x780")};
    }
};

// Eight saved places and every page's weather in kivo-weather's caches: the home view model driven by
// kivo-tool, then one run of kivo-weather itself until its visible page has weather.
bool prepare(Setup& setup) {
    QString script = QStringLiteral("permission authorizedWhenInUse\nhome-shown\nposition %1\nsettle\n")
                         .arg(QString::fromLatin1(kPosition).replace(QLatin1Char(','), QLatin1Char(' ')));
    for (const char* place : kSavedPlaces)
        script += QStringLiteral("search %1\nsettle\nadd 0\nsettle\n").arg(QLatin1String(place));
    script += QStringLiteral("refresh\nsettle\n");
    const QString scriptFile = setup.root.filePath(QStringLiteral("home.script"));
    QFile file(scriptFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(script.toUtf8()) < 0)
        return false;
    file.close();

    QProcess tool;
    tool.setProcessEnvironment(setup.environment);
    tool.start(setup.tool, QStringList{QStringLiteral("home"), scriptFile,
                                       QStringLiteral("--location-permission"), QStringLiteral("granted")} +
                               setup.clientArguments());
    if (!tool.waitForFinished(180'000) || tool.exitCode() != 0) {
        std::fprintf(stderr, "kivo-tool home failed:\n%s\n", tool.readAllStandardError().constData());
        return false;
    }
    const QList<QByteArray> states = tool.readAllStandardOutput().trimmed().split('\n');
    const QRegularExpression pages(QStringLiteral("\"totalNumberOfFavouriteLocations\":(\\d+)"));
    const QRegularExpressionMatch count = pages.match(QString::fromUtf8(states.last()));
    std::printf("kivo-tool home: %s pages saved and loaded\n", qPrintable(count.captured(1)));

    QProcess warm;
    QProcessEnvironment warmEnvironment = setup.environment;
    warmEnvironment.insert(QStringLiteral("KIVO_REPORT_FIRST_WEATHER_FRAME"), QStringLiteral("1"));
    warm.setProcessEnvironment(warmEnvironment);
    warm.start(setup.weather,
               setup.appArguments() + QStringList{QStringLiteral("--screenshot"),
                                                  setup.root.filePath(QStringLiteral("warm.png")),
                                                  QStringLiteral("--after-load")});
    if (!warm.waitForFinished(120'000) || warm.exitCode() != 0) {
        std::fprintf(stderr, "kivo-weather did not load its first page:\n%s\n",
                     warm.readAllStandardError().constData());
        return false;
    }
    std::printf("kivo-weather, first load:\n%s", warm.readAllStandardOutput().constData());
    // The minimal window plays the clip kivo-weather shows on its visible page, when there is that file.
    const QRegularExpression clip(QStringLiteral("first weather frame: .*; clip: (.+)$"),
                                  QRegularExpression::MultilineOption);
    const QString clipFile = QStringLiteral(KIVO_CLIPS "/") +
                             clip.match(QString::fromUtf8(warm.readAllStandardError())).captured(1);
    if (QFileInfo(clipFile).isFile())
        setup.clip = clipFile;
    std::printf("minimal+clip plays %s\n", qPrintable(QFileInfo(setup.clip).fileName()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && QByteArray(argv[1]) == "--minimal")
        return runMinimal(argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());

    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 5;
    QCoreApplication app(argc, argv);
    Setup setup;
    setup.clip = QStringLiteral(KIVO_CLIPS "/Sunny.mp4");
    // Now and for an hour, so what is cached stays fresh through the runs.
    setup.gatewayOptions.dataDir = setup.root.filePath(QStringLiteral("gateway")).toStdString();
    setup.gatewayOptions.port = 0;
    setup.gatewayOptions.placesFile = KIVO_PLACES_FOR_TESTS;
    setup.gatewayOptions.adminPort = -1;
    setup.gatewayOptions.clockMs = QDateTime::currentMSecsSinceEpoch();
    setup.gatewayOptions.ttlSeconds = 3600;
    setup.gatewayOptions.log = [](std::string_view) {};
    const QString runtime = setup.root.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return 1;
    // A session of its own, so no kivo-weather the user runs is reached.
    setup.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QString platform =
        setup.environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (!setup.startGateway() || !prepare(setup))
        return 1;

    // From here the weather routes fail: a page without cached weather would stay without.
    std::string why;
    for (const char* route : {"info:503", "daily:503", "hourly:503", "coordinates:503"})
        if (!setup.gatewayOptions.faults.apply("status", route, &why)) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
    if (!setup.startGateway())
        return 1;

    QProcessEnvironment appEnvironment = setup.environment;
    appEnvironment.insert(QStringLiteral("KIVO_REPORT_FIRST_WEATHER_FRAME"), QStringLiteral("1"));
    appEnvironment.insert(QStringLiteral("KIVO_REPORT_TIMER_EVENTS"),
                          QStringLiteral("%1:%2").arg(kTimerCountStartMs).arg(kIdleMs));
    const QString self = QCoreApplication::applicationFilePath();
    const QRegularExpression minimalFrame(QStringLiteral("^minimal: first frame: ([0-9.]+) ms"));
    const QRegularExpression weatherFrame(
        QStringLiteral("first weather frame: ([0-9.]+) ms \\(weather drawn under the launch overlay: "
                       "([0-9.]+) ms\\); clip: (.*)$"));
    const QRegularExpression timerEvents(
        QStringLiteral("timer events in \\d+ ms: (\\d+) \\((.*)\\); frames swapped: (\\d+)"));

    Figures figures;
    std::map<QString, int> timerReceivers;
    for (int round = 0; round < rounds; ++round) {
        const auto minimal = [&] {
            Child child(self, {QStringLiteral("--minimal")}, setup.environment);
            QString line;
            const double ready = child.waitForLine(minimalFrame, kReadyTimeoutMs, &line);
            if (ready < 0)
                return false;
            figures["minimal.firstFrameMs"].push_back(ready);
            figures["minimal.mainToFrameMs"].push_back(minimalFrame.match(line).captured(1).toDouble());
            return true;
        };
        const auto minimalClip = [&] {
            Child child(self, {QStringLiteral("--minimal"), setup.clip}, setup.environment);
            QString line;
            const double ready = child.waitForLine(minimalFrame, kReadyTimeoutMs, &line);
            if (ready < 0)
                return false;
            figures["clip.firstFrameMs"].push_back(ready);
            measureIdle(child, ready, figures, "clip.");
            const QRegularExpression timerEvents(QStringLiteral("^minimal: timer events: (-?\\d+)"));
            if (child.waitForLine(timerEvents, int(child.elapsedMs()) + 5000, &line) >= 0)
                figures["clip.timerEvents"].push_back(timerEvents.match(line).captured(1).toDouble());
            return true;
        };
        const auto weather = [&] {
            Child child(setup.weather, setup.appArguments(), appEnvironment);
            QString line;
            const double ready = child.waitForLine(weatherFrame, kReadyTimeoutMs, &line);
            if (ready < 0) {
                std::fprintf(stderr, "kivo-weather drew no weather:\n%s\n", child.output().constData());
                return false;
            }
            const QRegularExpressionMatch match = weatherFrame.match(line);
            const double shown = match.captured(1).toDouble();
            const double underOverlay = match.captured(2).toDouble();
            // The visible page's clip may change with the hour; the next minimal+clip plays it.
            const QString clip = QStringLiteral(KIVO_CLIPS "/") + match.captured(3);
            if (QFileInfo(clip).isFile())
                setup.clip = clip;
            figures["app.firstFrameMs"].push_back(ready);
            figures["app.mainToFrameMs"].push_back(shown);
            // The same moment on the benchmark's clock, for the frame drawn under the overlay.
            figures["app.underOverlayMs"].push_back(ready - (shown - underOverlay));
            measureIdle(child, ready, figures, "app.");
            if (child.waitForLine(timerEvents, int(child.elapsedMs()) + 5000, &line) >= 0) {
                const QRegularExpressionMatch events = timerEvents.match(line);
                figures["app.timerEvents"].push_back(events.captured(1).toDouble());
                figures["app.framesSwapped"].push_back(events.captured(3).toDouble());
                for (const QString& part : events.captured(2).split(QStringLiteral(", "), Qt::SkipEmptyParts))
                    timerReceivers[part.section(QLatin1Char(' '), 0, 0)] +=
                        part.section(QLatin1Char('x'), -1).toInt();
            }
            return true;
        };
        // The order alternates, so a drift in the machine's load falls on each in turn.
        const bool ok = round % 2 == 0 ? minimal() && weather() && minimalClip()
                                       : minimalClip() && weather() && minimal();
        if (!ok) {
            std::fprintf(stderr, "round %d failed\n", round + 1);
            return 1;
        }
        std::printf(
            "round %d: minimal %.0f ms, kivo-weather %.0f ms, minimal+clip %.0f ms to the first frame\n",
            round + 1, figures["minimal.firstFrameMs"].back(), figures["app.firstFrameMs"].back(),
            figures["clip.firstFrameMs"].back());
        std::fflush(stdout);
    }

    const auto ratio = [&](const char* app, const char* base) {
        return bench::median(figures[app]) / bench::median(figures[base]);
    };
    std::printf("\n%s, medians [ranges] over %d rounds\n", qPrintable(platform), rounds);
    std::printf("%-44s %-24s %-24s %6s %s\n", "", "minimal", "kivo-weather", "ratio", "target");
    std::printf("%-44s %-24s %-24s %6.2f %s\n", "exec -> first (weather) frame, ms",
                qPrintable(describe(figures["minimal.firstFrameMs"], "%.0f")),
                qPrintable(describe(figures["app.firstFrameMs"], "%.0f")),
                ratio("app.firstFrameMs", "minimal.firstFrameMs"), "<= 1.5");
    std::printf("%-44s %-24s %-24s %6.2f %s\n", "  weather drawn under the launch overlay, ms", "",
                qPrintable(describe(figures["app.underOverlayMs"], "%.0f")),
                ratio("app.underOverlayMs", "minimal.firstFrameMs"), "<= 1.2");
    // A cached page's weather is drawn while the overlay still shows, so the overlay goes onto it.
    int drawnUnder = 0;
    for (std::size_t i = 0; i < figures["app.underOverlayMs"].size(); ++i)
        drawnUnder += figures["app.underOverlayMs"][i] < figures["app.firstFrameMs"][i] ? 1 : 0;
    std::printf("%-44s %d of %zu runs\n", "  weather drawn before the overlay went", drawnUnder,
                figures["app.firstFrameMs"].size());
    std::printf("%-44s %-24s %-24s\n", "  main() -> that frame, ms",
                qPrintable(describe(figures["minimal.mainToFrameMs"], "%.0f")),
                qPrintable(describe(figures["app.mainToFrameMs"], "%.0f")));
    std::printf("%-44s %-24s\n", "minimal+clip: exec -> first frame, ms",
                qPrintable(describe(figures["clip.firstFrameMs"], "%.0f")));
    std::printf("%-44s %-24s %-24s %6.2f %s\n", "resident memory, MB (vs minimal+clip)",
                qPrintable(describe(figures["clip.rssMb"], "%.1f")),
                qPrintable(describe(figures["app.rssMb"], "%.1f")), ratio("app.rssMb", "clip.rssMb"),
                "<= 1.5");
    std::printf("%-44s %-24s %-24s %6.2f %s\n", "CPU idle, % of a core (vs minimal+clip)",
                qPrintable(describe(figures["clip.cpuPercent"], "%.1f")),
                qPrintable(describe(figures["app.cpuPercent"], "%.1f")),
                ratio("app.cpuPercent", "clip.cpuPercent"), "<= 1.2");
    std::printf("%-44s %-24s %-24s\n", "timer events on the main thread while idle",
                qPrintable(describe(figures["clip.timerEvents"], "%.0f")),
                qPrintable(describe(figures["app.timerEvents"], "%.0f")));
    std::printf("%-44s %-24s %-24s\n", "frames swapped while idle", "",
                qPrintable(describe(figures["app.framesSwapped"], "%.0f")));
    for (const auto& [receiver, count] : timerReceivers)
        std::printf("  timer events received by %s: %d over all rounds\n", qPrintable(receiver), count);
    const std::map<std::string, std::int64_t> counters = setup.gateway->counters();
    const auto counter = [&](const char* name) {
        const auto it = counters.find(name);
        return it == counters.end() ? std::int64_t(0) : it->second;
    };
    std::printf(
        "weather requests during the measured runs (each answered 503): info %lld, daily %lld, hourly %lld\n",
        static_cast<long long>(counter("info")), static_cast<long long>(counter("daily")),
        static_cast<long long>(counter("hourly")));
    return 0;
}
