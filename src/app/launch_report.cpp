#include "launch_report.h"

#include "root_view_controller.h"

#include "background_playback.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QTimerEvent>

#include <atomic>
#include <cstdio>
#include <memory>

namespace kivo {

namespace {

enum class Shown { nothing, underOverlay, toTheUser };

Shown whatTheWindowHolds(RootViewController* root) {
    if (!root)
        return Shown::nothing;
    home::HomeViewModel* vm = root->homeViewModel();
    const bool hasWeather =
        vm->favouriteLocationsModel()->get(vm->activeTabIndex()).value(QStringLiteral("hasWeather")).toBool();
    if (!hasWeather)
        return Shown::nothing;
    return root->launchOverlay()->hasFinished() && !root->launchOverlay()->isVisible() ? Shown::toTheUser
                                                                                       : Shown::underOverlay;
}

// One moment: armed on the main thread when the state is there, taken by the next synchronisation (the
// frame that carries the state) and stamped when that frame is swapped. A frame already being drawn when
// the state arrived carries the old state, so the arming waits for the next synchronisation.
struct FrameMoment {
    std::atomic<int> stage{0}; // 0 waiting, 1 armed, 2 synchronised, 3 swapped
    std::atomic<qint64> swappedNs{-1};

    void arm() {
        int waiting = 0;
        stage.compare_exchange_strong(waiting, 1);
    }
    void synchronised() {
        int armed = 1;
        stage.compare_exchange_strong(armed, 2);
    }
    bool swapped(qint64 now) {
        int synced = 2;
        if (!stage.compare_exchange_strong(synced, 3))
            return false;
        swappedNs = now;
        return true;
    }
};

struct FirstFrameWatch {
    FrameMoment underOverlay;
    FrameMoment toTheUser;
    QString clip; // the visible page's, when its weather was first shown to the user
};

} // namespace

void reportFirstWeatherFrameIfAsked(QQuickWindow* window, std::function<RootViewController*()> root,
                                    const QElapsedTimer& sinceStart) {
    if (!window || qEnvironmentVariableIntValue("KIVO_REPORT_FIRST_WEATHER_FRAME") != 1)
        return;
    auto watch = std::make_shared<FirstFrameWatch>();
    // The state is read where it lives, on the main thread, once per frame before it is synchronised.
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [watch, root] {
        switch (whatTheWindowHolds(root())) {
        case Shown::toTheUser:
            if (watch->clip.isEmpty()) {
                home::HomeViewModel* vm = root()->homeViewModel();
                watch->clip = vm->favouriteLocationsModel()
                                  ->get(vm->activeTabIndex())
                                  .value(QStringLiteral("video"))
                                  .toString();
            }
            watch->toTheUser.arm();
            [[fallthrough]];
        case Shown::underOverlay:
            watch->underOverlay.arm();
            break;
        case Shown::nothing:
            break;
        }
    });
    // Synchronisation and swap may run on the render thread.
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [watch] {
            watch->underOverlay.synchronised();
            watch->toTheUser.synchronised();
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [watch, &sinceStart] {
            const qint64 now = sinceStart.nsecsElapsed();
            watch->underOverlay.swapped(now);
            if (!watch->toTheUser.swapped(now))
                return;
            // Printed here, not on the main thread: a reader that times the line's arrival (the launch
            // benchmark) must not see it late because the main thread is busy right after the frame (the
            // first clip loading). The clip was written before this frame was synchronised.
            std::fprintf(stderr,
                         "kivo-weather: first weather frame: %.1f ms (weather drawn under the launch "
                         "overlay: %.1f ms); clip: %s\n",
                         double(watch->toTheUser.swappedNs) / 1e6,
                         double(watch->underOverlay.swappedNs) / 1e6, qPrintable(watch->clip));
            std::fflush(stderr);
        },
        Qt::DirectConnection);
}

namespace {

// Counts the timer events of every object on the main thread while it is switched on, but for the
// report's own (the children of the counter's parent).
class TimerEventCounter final : public QObject {
public:
    using QObject::QObject;
    bool counting = false;
    QHash<QString, int> byReceiver;
    int total = 0;

protected:
    // A timer by its interval and owner, anything else by its class.
    static QString describe(QObject* receiver) {
        QString name = QString::fromLatin1(receiver->metaObject()->className());
        if (auto* timer = qobject_cast<QTimer*>(receiver)) {
            name += QStringLiteral("(%1ms)").arg(timer->interval());
            if (QObject* owner = timer->parent())
                name += QStringLiteral("@") + QString::fromLatin1(owner->metaObject()->className());
        }
        return name;
    }

    bool eventFilter(QObject* receiver, QEvent* event) override {
        if (counting && event->type() == QEvent::Timer && receiver->parent() != parent()) {
            ++total;
            ++byReceiver[describe(receiver)];
        }
        return false;
    }
};

} // namespace

void reportTimerEventsIfAsked(QQuickWindow* window) {
    const QStringList span = qEnvironmentVariable("KIVO_REPORT_TIMER_EVENTS").split(QLatin1Char(':'));
    bool startOk = false;
    bool spanOk = false;
    const int startMs = span.value(0).toInt(&startOk);
    const int spanMs = span.value(1).toInt(&spanOk);
    if (!window || span.size() != 2 || !startOk || !spanOk || startMs < 0 || spanMs <= 0)
        return;
    // The report's own timer is a child of `owner`, which the counter leaves out.
    auto* owner = new QObject(window);
    auto* counter = new TimerEventCounter(owner);
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    auto frames = std::make_shared<std::atomic<int>>(0);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, owner, [frames] { ++*frames; }, Qt::DirectConnection);
    QCoreApplication::instance()->installEventFilter(counter);
    QObject::connect(timer, &QTimer::timeout, owner, [owner, counter, timer, frames, spanMs] {
        if (!counter->counting) {
            counter->counting = true;
            *frames = 0;
            timer->start(spanMs);
            return;
        }
        counter->counting = false;
        QStringList parts;
        for (auto it = counter->byReceiver.cbegin(); it != counter->byReceiver.cend(); ++it)
            parts.append(QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()));
        parts.sort();
        std::fprintf(stderr, "kivo-weather: timer events in %d ms: %d (%s); frames swapped: %d\n", spanMs,
                     counter->total, qPrintable(parts.join(QStringLiteral(", "))), frames->load());
        std::fflush(stderr);
        QCoreApplication::instance()->removeEventFilter(counter);
        owner->deleteLater();
    });
    timer->start(startMs);
}

namespace {

// The home screen as KIVO_REPORT_HOME prints it, without the leading "kivo-weather: home: ".
QString homeSummary(RootViewController& root) {
    home::HomeViewModel* vm = root.homeViewModel();
    home::FavouriteLocationsModel* pages = vm->favouriteLocationsModel();
    int withWeather = 0;
    for (int i = 0; i < pages->count(); ++i)
        withWeather += pages->get(i).value(QStringLiteral("hasWeather")).toBool() ? 1 : 0;
    // The notice shows on every page under the same rule (the page's own content decides it).
    const bool notice = vm->isOfflineOnRefresh() || vm->shouldShowNoInternetView();
    return QStringLiteral("visible: %1; pages with weather: %2 of %3; notice: %4")
        .arg(pages->get(vm->activeTabIndex()).value(QStringLiteral("name")).toString())
        .arg(withWeather)
        .arg(pages->count())
        .arg(notice ? vm->message().title() + QStringLiteral(": ") + vm->noInternetText()
                    : QStringLiteral("none"));
}

// The home background's playback under `item` in the visual tree: the object sits beside the items of
// its view, which the visual tree reaches through Loaders and Repeaters where the object tree does not.
const background::BackgroundPlayback* findBackground(const QQuickItem* item) {
    if (const auto* playback =
            item->findChild<background::BackgroundPlayback*>(QString(), Qt::FindDirectChildrenOnly))
        return playback;
    const QList<QQuickItem*> children = item->childItems();
    for (const QQuickItem* child : children) {
        if (const auto* playback = findBackground(child))
            return playback;
    }
    return nullptr;
}

} // namespace

void reportHomeIfAsked(QQuickWindow* window, std::function<RootViewController*()> root) {
    if (!window || qEnvironmentVariableIntValue("KIVO_REPORT_HOME") != 1)
        return;
    // Read as each frame is prepared, so a state that changes and changes back within one turn of the
    // event loop (never drawn) is not reported.
    auto last = std::make_shared<QString>();
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [root, last] {
        RootViewController* controller = root();
        if (!controller || !controller->launchOverlay()->hasFinished())
            return;
        const QString line = homeSummary(*controller);
        if (line == *last)
            return;
        *last = line;
        std::fprintf(stderr, "kivo-weather: home: %s\n", qPrintable(line));
        std::fflush(stderr);
    });
}

void reportBackgroundClipIfAsked(QQuickWindow* window) {
    if (!window || qEnvironmentVariableIntValue("KIVO_REPORT_BACKGROUND_CLIP") != 1)
        return;
    // The background and its players come and go with the home screen, so they are looked for afresh
    // each time; a tenth of a second apart is soon enough for a report.
    struct Seen {
        bool playing = false;
        qint64 pausedAt = -1; // the position when last reported paused; none before the first play
    };
    auto seen = std::make_shared<Seen>();
    auto* timer = new QTimer(window);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, window, [window, seen] {
        const background::BackgroundPlayback* playback = findBackground(window->contentItem());
        const background::LoopingPlayerUIView* slot =
            playback ? playback->player(playback->visibleSlotIndex()) : nullptr;
        const QMediaPlayer* player = slot ? slot->player() : nullptr;
        if (!player || !slot->clip())
            return;
        const QString file = QFileInfo(slot->clip()->source.toLocalFile()).fileName();
        const bool playing = player->playbackState() == QMediaPlayer::PlayingState;
        if (!seen->playing && playing && player->position() > 0 && player->position() != seen->pausedAt) {
            seen->playing = true;
            std::fprintf(stderr, "kivo-weather: background clip playing: %s\n", qPrintable(file));
        } else if (seen->playing && !playing) {
            seen->playing = false;
            seen->pausedAt = player->position();
            std::fprintf(stderr, "kivo-weather: background clip paused: %s\n", qPrintable(file));
        } else {
            return;
        }
        std::fflush(stderr);
    });
    timer->start();
}

} // namespace kivo
