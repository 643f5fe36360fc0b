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
// Draws video only under a real GL context:
//   xvfb-run -a -s "-screen 0 1024x900x24" build/bench/kivo_background_bench [rounds]
// and, to look at one frame of page N: ... kivo_background_bench --grab FILE.png [N]

#include "bench_process.h"

#include "screens/background/background_pages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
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

// Saves what the window shows a few seconds after start, for looking at the drawn video.
int grab(const QString& file, int page) {
    int argc = 1;
    char name[] = "kivo_background_bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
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

int runChild(bool background) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    int argc = 1;
    char name[] = "kivo_background_bench";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);

    kivo::test::BackgroundPages pages;
    pages.appendCodes(kivo::test::kNineClipCodes);
    QQmlApplicationEngine engine;
    if (background)
        engine.setInitialProperties(
            {{QStringLiteral("pages"), QVariant::fromValue<QObject*>(pages.model())}});
    else
        engine.setInitialProperties(
            {{QStringLiteral("clip"), QUrl::fromLocalFile(QStringLiteral(KIVO_CLIPS "/Sunny.mp4"))}});
    engine.loadData(background ? kBackgroundQml : kivo::bench::kMinimalClipQml);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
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

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && QByteArray(argv[1]) == "--child")
        return runChild(QByteArray(argv[2]) == "background");
    if (argc >= 3 && QByteArray(argv[1]) == "--grab")
        return grab(QString::fromLocal8Bit(argv[2]), argc > 3 ? QByteArray(argv[3]).toInt() : 0);

    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 3;
    QCoreApplication app(argc, argv);
    const QStringList kinds = {QStringLiteral("minimal"), QStringLiteral("background")};
    std::map<QString, std::map<QString, std::vector<double>>> figures;
    for (int round = 0; round < rounds; ++round) {
        for (const QString& kind : kinds) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
            if (!child.waitForFinished(120000) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s run failed\n", qPrintable(kind));
                return 1;
            }
            const QByteArray output = child.readAllStandardOutput().trimmed();
            const QJsonObject values = QJsonDocument::fromJson(output.split('\n').last()).object();
            std::printf("round %d %-10s %s\n", round + 1, qPrintable(kind),
                        output.split('\n').last().constData());
            for (auto it = values.begin(); it != values.end(); ++it)
                figures[kind][it.key()].push_back(it.value().toDouble());
        }
    }

    const auto& minimal = figures[QStringLiteral("minimal")];
    const auto& background = figures[QStringLiteral("background")];
    const auto ratio = [&](const char* key) { return median(background.at(key)) / median(minimal.at(key)); };
    std::printf("\nmedians over %d rounds          minimal  background  ratio  target\n", rounds);
    std::printf("first frame after start (ms)  %8.0f  %10.0f  %5.2f\n", median(minimal.at("firstFrameMs")),
                median(background.at("firstFrameMs")), ratio("firstFrameMs"));
    std::printf("resident memory (MB)          %8.1f  %10.1f  %5.2f  <= 1.5\n", median(minimal.at("rssMb")),
                median(background.at("rssMb")), ratio("rssMb"));
    std::printf("CPU while idle (%% of a core)  %8.1f  %10.1f  %5.2f  <= 1.2\n",
                median(minimal.at("cpuPercent")), median(background.at("cpuPercent")), ratio("cpuPercent"));
    std::printf("longest main-thread stall (ms)%8.1f  %10.1f\n", median(minimal.at("stallMs")),
                median(background.at("stallMs")));
    std::printf("longest gap between frames (ms)%7.1f  %10.1f\n", median(minimal.at("frameGapMs")),
                median(background.at("frameGapMs")));
    std::printf("longest page change call (ms)            %10.1f\n",
                median(background.at("pageChangeCallMs")));
    return 0;
}
