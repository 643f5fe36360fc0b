// The home background's cost next to a minimal Qt Quick program, each in a process of its own, started
// the same way in the same run:
//   minimal     one Window, one Text, and one looping clip (MediaPlayer + VideoOutput): the clip of the
//               background's visible page, so both decode the same video
//   background  one Window, one Text, and BackgroundView over nine pages (three players)
// For each: exec → first frame, resident memory and CPU while idle with its clip looping, the longest
// main-thread stall and the longest gap between frames while the pager moves once every 0.7 s (the
// minimal program sits idle over the same span). Printed against their targets (medians of the rounds):
//   resident memory     background ≤ 1.5 × minimal
//   CPU while idle      background ≤ 1.2 × minimal
// The first second, as the app has it: each window starts under an opaque launch cover that goes half a
// second after its first frame (the background's clips wait for it, the minimal window's clip plays from
// its first frame), and at that moment a sheet starts to slide up, or the pager moves on one page. The
// longest gap between frames over the next 0.6 s (a small spinner keeps frames coming):
//   sheet, swipe        background ≤ 1.5 × minimal
// Hidden: the window is unmapped (xdotool windowunmap; hidden where there is no X display) after its clip
// has played for a while; CPU over the next 10 s, frames swapped, and whether the visible clip resumes
// from where it was once the window is mapped again:
//   CPU while hidden    background ≤ 1 % of a core (the minimal window, which does not pause, alongside)
// Draws video only under a real GL context:
//   xvfb-run -a -s "-screen 0 1024x900x24" build/bench/kivo_background_bench [rounds]
// and, to look at one frame of page N: ... kivo_background_bench --grab FILE.png [N]

#include "bench_process.h"

#include "screens/background/background_pages.h"

#include "background_playback.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kivo_BackgroundPlugin)

using kivo::bench::cpuSeconds;
using kivo::bench::median;
using kivo::bench::residentMb;

namespace {

constexpr int kSettleMs = 3000; // after the first frame: clips loaded, revealed, hidden ones paused
constexpr int kIdleMs = 6000;
constexpr int kPageStepMs = 700;
constexpr int kPageSteps = 16;
constexpr int kCoverMs = 500;     // the launch cover goes this long after the first frame
constexpr int kFirstSecondMs = 600; // frames watched after the cover goes
constexpr int kHiddenSettleMs = 1000;
constexpr int kHiddenMs = 10000;
constexpr int kShownAgainMs = 2000;

const char* const kBackgroundQml = R"(
import QtQuick
import Kivo.Background
Window {
    id: root
    property var pages
    property alias currentIndex: background.currentIndex
    width: 360; height: 780; visible: true
    BackgroundView { id: background; pages: root.pages }
    Text { text: "Lisbon"; color: "white"; font.pixelSize: 34; anchors.centerIn: parent }
}
)";

// The first second's windows: the background or one clip under a launch cover, a sheet that slides up
// as the detail sheets do, a pager-like strip of translucent cards, and a spinner that keeps frames
// coming so that a gap between them is a stall.
const char* const kLaunchBackgroundQml = R"(
import QtQuick
import Kivo.Background
Window {
    id: root
    property var pages
    property bool covered: true
    property alias currentIndex: background.currentIndex
    width: 360; height: 780; visible: true
    BackgroundView { id: background; pages: root.pages; covered: root.covered }
    LaunchParts { anchors.fill: parent; covered: root.covered; objectName: "parts" }
}
)";

const char* const kLaunchMinimalQml = R"(
import QtQuick
import QtMultimedia
Window {
    id: root
    property url clip
    property bool covered: true
    property int currentIndex: 0
    width: 360; height: 780; visible: true
    MediaPlayer {
        objectName: "player"
        source: clip
        loops: MediaPlayer.Infinite
        videoOutput: output
    }
    VideoOutput { id: output; anchors.fill: parent; fillMode: VideoOutput.PreserveAspectCrop }
    LaunchParts { anchors.fill: parent; covered: root.covered; objectName: "parts" }
}
)";

const char* const kLaunchPartsQml = R"(
import QtQuick
Item {
    id: parts
    property bool covered: true
    function openSheet() { sheet.y = 12 }
    function swipe() { strip.x = -width }
    Row {
        id: strip
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
        Repeater {
            model: 2
            Item {
                width: parts.width; height: parts.height
                Column {
                    x: 16; y: 120; spacing: 16
                    Repeater {
                        model: 3
                        Rectangle {
                            width: parts.width - 32; height: 150; radius: 16
                            color: Qt.rgba(0.1, 0.15, 0.25, 0.35)
                            Text { x: 16; y: 16; text: "Lisbon"; color: "white"; font.pixelSize: 22 }
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        visible: parts.covered
        color: "#1c2a3a"
        Text { anchors.centerIn: parent; text: "Checking conditions..."; color: "white"; font.pixelSize: 22 }
    }
    Rectangle {
        id: sheet
        width: parent.width; height: parent.height - 12; y: parent.height; radius: 16
        color: "#2a3340"
        Behavior on y { NumberAnimation { duration: 280; easing.type: Easing.OutCubic } }
        Column {
            x: 16; y: 60; spacing: 12
            Repeater {
                model: 6
                Rectangle { width: sheet.width - 32; height: 80; radius: 12; color: "#3a4555" }
            }
        }
    }
    Rectangle {
        width: 12; height: 12; x: 4; y: 4; color: "white"
        RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: Animation.Infinite }
    }
}
)";

// The longest time the main thread did not get back to its event loop, seen by a 2 ms timer.
class StallProbe : public QObject {
public:
    StallProbe() {
        m_timer.setInterval(2);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Each measuring child runs its own application object, named as the bench is.
struct ChildApplication {
    int argc = 1;
    char name[sizeof "kivo_background_bench"] = "kivo_background_bench";
    char* argv[2] = {name, nullptr};
    QGuiApplication app{argc, argv};
};

// Saves what the window shows a few seconds after start, for looking at the drawn video.
int grab(const QString& file, int page) {
    ChildApplication child;
    QGuiApplication& app = child.app;
    kivo::test::BackgroundPages pages;
    pages.appendCodes(kivo::test::kNineClipCodes);
    QQmlApplicationEngine engine;
    engine.setInitialProperties({{QStringLiteral("pages"), QVariant::fromValue<QObject*>(pages.model())}});
    engine.loadData(kBackgroundQml);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 2;
    window->setProperty("currentIndex", page);
    // Two frames 0.4 s apart: with the clip drawn they differ, with only the still they are the same.
    QTimer::singleShot(kSettleMs, &app, [&] {
        if (!window->grabWindow().save(file))
            app.exit(3);
        QTimer::singleShot(400, &app, [&] {
            app.exit(window->grabWindow().save(QFileInfo(file).path() + QStringLiteral("/later-") +
                                               QFileInfo(file).fileName())
                         ? 0
                         : 3);
        });
    });
    return app.exec();
}

QQuickWindow* loadWindow(QQmlApplicationEngine& engine, kivo::test::BackgroundPages& pages, bool background,
                         const char* backgroundQml, const char* minimalQml, const QUrl& base = {}) {
    if (background)
        engine.setInitialProperties(
            {{QStringLiteral("pages"), QVariant::fromValue<QObject*>(pages.model())}});
    else
        engine.setInitialProperties(
            {{QStringLiteral("clip"), QUrl::fromLocalFile(QStringLiteral(KIVO_CLIPS "/Sunny.mp4"))}});
    engine.loadData(background ? backgroundQml : minimalQml, base);
    return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
}

int runChild(bool background) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    ChildApplication child;
    QGuiApplication& app = child.app;

    kivo::test::BackgroundPages pages;
    pages.appendCodes(kivo::test::kNineClipCodes);
    QQmlApplicationEngine engine;
    auto* window = loadWindow(engine, pages, background, kBackgroundQml, kivo::bench::kMinimalClipQml);
    if (!window)
        return 2;

    // Frame times come from the render thread.
    std::atomic<qint64> lastFrameNs{-1};
    std::atomic<qint64> longestFrameGapNs{0};
    std::atomic<bool> measuringFrames{false};
    double firstFrameMs = -1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const qint64 now = sinceStart.nsecsElapsed();
            const qint64 last = lastFrameNs.exchange(now);
            if (measuringFrames && last >= 0)
                longestFrameGapNs = std::max(longestFrameGapNs.load(), now - last);
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            if (firstFrameMs >= 0)
                return;
            firstFrameMs = double(sinceStart.nsecsElapsed()) / 1e6;
            // Like the background, the minimal program starts its clip once the window has drawn.
            if (QObject* player = window->findChild<QObject*>(QStringLiteral("player")))
                QMetaObject::invokeMethod(player, "play");
        },
        Qt::QueuedConnection);

    QJsonObject result;
    StallProbe probe;
    double longestCallMs = 0;
    double cpuStart = 0;
    QTimer::singleShot(kSettleMs, &app, [&] {
        cpuStart = cpuSeconds();
        QTimer::singleShot(kIdleMs, &app, [&] {
            result["cpuPercent"] = (cpuSeconds() - cpuStart) * 100000.0 / kIdleMs;
            result["rssMb"] = residentMb();
            // The pager walks to the last page and back, one page at a time.
            probe.start();
            measuringFrames = true;
            auto step = std::make_shared<int>(0);
            auto* timer = new QTimer(&app);
            timer->setInterval(kPageStepMs);
            QObject::connect(timer, &QTimer::timeout, &app, [&, step, timer] {
                if (*step == kPageSteps) {
                    timer->stop();
                    measuringFrames = false;
                    result["stallMs"] = probe.stop();
                    result["frameGapMs"] = double(longestFrameGapNs.load()) / 1e6;
                    result["firstFrameMs"] = firstFrameMs;
                    result["pageChangeCallMs"] = longestCallMs;
                    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
                    std::fflush(stdout);
                    app.quit();
                    return;
                }
                ++*step;
                if (background) {
                    const int page = *step <= 8 ? *step : 16 - *step;
                    QElapsedTimer call;
                    call.start();
                    window->setProperty("currentIndex", page);
                    longestCallMs = std::max(longestCallMs, double(call.nsecsElapsed()) / 1e6);
                }
            });
            timer->start();
        });
    });
    return app.exec();
}


// Frame times come from the render thread: the longest gap between swaps while `measuring`.
struct FrameGaps {
    QElapsedTimer clock;
    std::atomic<qint64> last{-1};
    std::atomic<qint64> longest{0};
    std::atomic<int> count{0};
    std::atomic<bool> measuring{false};
    void watch(QQuickWindow* window) {
        clock.start();
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                const qint64 now = clock.nsecsElapsed();
                const qint64 before = last.exchange(now);
                if (!measuring)
                    return;
                ++count;
                if (before >= 0)
                    longest = std::max(longest.load(), now - before);
            },
            Qt::DirectConnection);
    }
    void start() {
        longest = 0;
        count = 0;
        measuring = true;
    }
    // Includes the time since the last frame: a window that stopped drawing has a gap up to now.
    double stopMs() {
        measuring = false;
        const qint64 sinceLast = last >= 0 ? clock.nsecsElapsed() - last : 0;
        return double(std::max(longest.load(), sinceLast)) / 1e6;
    }
};


// The first second: `action` ("sheet" or "swipe") starts as the launch cover goes.
int runLaunch(bool background, const QString& action) {
    ChildApplication child;
    QGuiApplication& app = child.app;
    QTemporaryDir dir;
    QFile parts(dir.filePath(QStringLiteral("LaunchParts.qml")));
    if (!parts.open(QIODevice::WriteOnly) || parts.write(kLaunchPartsQml) < 0)
        return 2;
    parts.close();

    kivo::test::BackgroundPages pages;
    pages.appendCodes(kivo::test::kNineClipCodes);
    QQmlApplicationEngine engine;
    QQuickWindow* window = loadWindow(engine, pages, background, kLaunchBackgroundQml, kLaunchMinimalQml,
                                      QUrl::fromLocalFile(dir.filePath(QStringLiteral("main.qml"))));
    if (!window)
        return 2;
    QObject* launchParts = window->findChild<QObject*>(QStringLiteral("parts"));
    FrameGaps gaps;
    gaps.watch(window);
    QJsonObject result;
    StallProbe probe;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            // As in the app, the minimal window's clip plays from its first frame; the background's wait
            // for the cover to go.
            if (QObject* player = window->findChild<QObject*>(QStringLiteral("player")))
                QMetaObject::invokeMethod(player, "play");
            QTimer::singleShot(kCoverMs, &app, [&] {
                gaps.start();
                probe.start();
                window->setProperty("covered", false);
                if (action == QLatin1String("sheet")) {
                    QMetaObject::invokeMethod(launchParts, "openSheet");
                } else {
                    window->setProperty("currentIndex", 1);
                    QMetaObject::invokeMethod(launchParts, "swipe");
                }
                QTimer::singleShot(kFirstSecondMs, &app, [&] {
                    result["frameGapMs"] = gaps.stopMs();
                    result["stallMs"] = probe.stop();
                    result["frames"] = gaps.count.load();
                    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
                    std::fflush(stdout);
                    app.quit();
                });
            });
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    return app.exec();
}

// Unmaps the window, as a minimized window or one on another workspace is; false when it cannot.
bool setMapped(QQuickWindow* window, bool mapped) {
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (QGuiApplication::platformName() == QLatin1String("xcb") && !xdotool.isEmpty()) {
        return QProcess::execute(xdotool, {mapped ? QStringLiteral("windowmap") : QStringLiteral("windowunmap"),
                                           QString::number(window->winId())}) == 0;
    }
    window->setVisible(mapped);
    return true;
}

// The visible slot's player of the background, or the minimal window's.
QMediaPlayer* visiblePlayer(QQuickWindow* window, bool background) {
    if (!background)
        return window->findChild<QMediaPlayer*>();
    const auto* playback = window->findChild<kivo::background::BackgroundPlayback*>();
    const kivo::background::LoopingPlayerUIView* slot =
        playback ? playback->player(playback->visibleSlotIndex()) : nullptr;
    return slot ? slot->player() : nullptr;
}

// Timer events delivered on the main thread while counting, by receiver class.
struct TimerEvents : QObject {
    bool counting = false;
    std::map<QString, int> byReceiver;
    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (counting && event->type() == QEvent::Timer)
            ++byReceiver[QString::fromLatin1(receiver->metaObject()->className())];
        return false;
    }
    int total() const {
        int sum = 0;
        for (const auto& [name, count] : byReceiver)
            sum += count;
        return sum;
    }
};

// CPU, frames and timer events while the window is unmapped, then whether its clip goes on from where
// it was.
int runHidden(bool background) {
    ChildApplication child;
    QGuiApplication& app = child.app;
    kivo::test::BackgroundPages pages;
    pages.appendCodes(kivo::test::kNineClipCodes);
    QQmlApplicationEngine engine;
    QQuickWindow* window = loadWindow(engine, pages, background, kBackgroundQml, kivo::bench::kMinimalClipQml);
    if (!window)
        return 2;
    FrameGaps frames;
    frames.watch(window);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            if (QObject* player = window->findChild<QObject*>(QStringLiteral("player")))
                QMetaObject::invokeMethod(player, "play");
        },
        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    QJsonObject result;
    double cpuStart = 0;
    qint64 positionHidden = 0;
    TimerEvents timers;
    app.installEventFilter(&timers);
    QTimer::singleShot(kSettleMs, &app, [&] {
        if (!setMapped(window, false))
            app.exit(3);
        QTimer::singleShot(kHiddenSettleMs, &app, [&] {
            QMediaPlayer* player = visiblePlayer(window, background);
            positionHidden = player ? player->position() : -1;
            cpuStart = cpuSeconds();
            frames.start();
            timers.counting = true;
            QTimer::singleShot(kHiddenMs, &app, [&] {
                result["hiddenCpuPercent"] = (cpuSeconds() - cpuStart) * 100000.0 / kHiddenMs;
                timers.counting = false;
                // Less the one that ends the span.
                result["hiddenTimerEvents"] = timers.total() - 1;
                QStringList receivers;
                for (const auto& [name, count] : timers.byReceiver)
                    receivers.append(QStringLiteral("%1 x%2").arg(name).arg(count));
                result["hiddenTimerReceivers"] = receivers.join(QStringLiteral(", "));
                frames.stopMs();
                result["hiddenFrames"] = frames.count.load();
                QMediaPlayer* player = visiblePlayer(window, background);
                result["hiddenPositionMovedMs"] = player ? double(player->position() - positionHidden) : -1;
                positionHidden = player ? player->position() : -1;
                setMapped(window, true);
                QTimer::singleShot(kShownAgainMs, &app, [&] {
                    QMediaPlayer* player = visiblePlayer(window, background);
                    result["resumed"] = player && player->playbackState() == QMediaPlayer::PlayingState &&
                                                player->position() != positionHidden
                                            ? 1
                                            : 0;
                    std::printf("%s\n", QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
                    std::fflush(stdout);
                    app.quit();
                });
            });
        });
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // The pages' clips are the ones in the source tree.
    if (qEnvironmentVariableIsEmpty("KIVO_VIDEO_DIR"))
        qputenv("KIVO_VIDEO_DIR", KIVO_CLIPS);
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(QByteArray(argv[2]) == "background");
    if (argc == 4 && QByteArray(argv[1]) == "--launch")
        return runLaunch(QByteArray(argv[2]) == "background", QString::fromLatin1(argv[3]));
    if (argc == 3 && QByteArray(argv[1]) == "--hidden")
        return runHidden(QByteArray(argv[2]) == "background");
    if (argc >= 3 && QByteArray(argv[1]) == "--grab")
        return grab(QString::fromLocal8Bit(argv[2]), argc > 3 ? QByteArray(argv[3]).toInt() : 0);

    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    QCoreApplication app(argc, argv);
    // Each run: the program ("minimal" or "background") and what it is asked to do; the figures are
    // filed under the run's name.
    struct Run {
        QString name;
        QString program;
        QStringList arguments;
    };
    std::vector<Run> runs;
    for (const char* kind : {"minimal", "background"}) {
        const QString program = QString::fromLatin1(kind);
        runs.push_back({program, program, {QStringLiteral("--child"), program}});
        for (const char* action : {"sheet", "swipe"})
            runs.push_back({QStringLiteral("%1 %2").arg(program, QLatin1String(action)), program,
                            {QStringLiteral("--launch"), program, QString::fromLatin1(action)}});
        runs.push_back({program + QStringLiteral(" hidden"), program, {QStringLiteral("--hidden"), program}});
    }
    std::map<QString, std::map<QString, std::vector<double>>> figures;
    for (int round = 0; round < rounds; ++round) {
        for (const Run& run : runs) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), run.arguments);
            if (!child.waitForFinished(120000) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s run failed\n", qPrintable(run.name));
                return 1;
            }
            const QByteArray output = child.readAllStandardOutput().trimmed();
            const QJsonObject values = QJsonDocument::fromJson(output.split('\n').last()).object();
            std::printf("round %d %-18s %s\n", round + 1, qPrintable(run.name),
                        output.split('\n').last().constData());
            std::fflush(stdout);
            for (auto it = values.begin(); it != values.end(); ++it)
                figures[run.name][it.key()].push_back(it.value().toDouble());
        }
    }

    const auto figure = [&](const char* run, const char* key) {
        return median(figures[QString::fromLatin1(run)][QString::fromLatin1(key)]);
    };
    const auto line = [&](const char* label, const char* minimalRun, const char* backgroundRun, const char* key,
                          const char* target) {
        const double m = figure(minimalRun, key);
        const double b = figure(backgroundRun, key);
        std::printf("%-34s %8.1f  %10.1f  %5.2f  %s\n", label, m, b, m > 0 ? b / m : -1.0, target);
    };
    std::printf("\nmedians over %d rounds               minimal  background  ratio  target\n", rounds);
    line("first frame after start (ms)", "minimal", "background", "firstFrameMs", "");
    line("resident memory (MB)", "minimal", "background", "rssMb", "<= 1.5");
    line("CPU while idle (% of a core)", "minimal", "background", "cpuPercent", "<= 1.2");
    line("longest main-thread stall (ms)", "minimal", "background", "stallMs", "");
    line("longest gap between frames (ms)", "minimal", "background", "frameGapMs", "");
    std::printf("%-34s %8s  %10.1f\n", "longest page change call (ms)", "",
                figure("background", "pageChangeCallMs"));
    std::printf("as the launch cover goes:\n");
    line("  sheet: longest frame gap (ms)", "minimal sheet", "background sheet", "frameGapMs", "<= 1.5");
    line("  sheet: longest main stall (ms)", "minimal sheet", "background sheet", "stallMs", "");
    line("  swipe: longest frame gap (ms)", "minimal swipe", "background swipe", "frameGapMs", "<= 1.5");
    line("  swipe: longest main stall (ms)", "minimal swipe", "background swipe", "stallMs", "");
    std::printf("window unmapped for %d s:\n", kHiddenMs / 1000);
    line("  CPU (% of a core)", "minimal hidden", "background hidden", "hiddenCpuPercent",
         "background <= 1.0 % of a core");
    line("  frames swapped", "minimal hidden", "background hidden", "hiddenFrames", "");
    line("  timer events on the main thread", "minimal hidden", "background hidden", "hiddenTimerEvents", "");
    line("  clip position moved (ms)", "minimal hidden", "background hidden", "hiddenPositionMovedMs", "");
    line("  playing on from there when mapped", "minimal hidden", "background hidden", "resumed", "");
    return 0;
}
