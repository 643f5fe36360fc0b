#include "looping_player_ui_view.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaPlayer>

namespace kivo::background {

namespace {

bool clipExists(const QUrl& source) {
    if (source.isLocalFile())
        return QFileInfo::exists(source.toLocalFile());
    if (source.scheme() == QLatin1String("qrc"))
        return QFileInfo::exists(QLatin1Char(':') + source.path());
    return false;
}

// The media backend reports the position about ten times a second; a clip no longer than its loop plus
// this much ends first, and then the backend's own looping takes it back to the start without a seek.
constexpr qint64 kLoopSlackMs = 120;

// How many swap delays a new clip waits at most for the old one to finish loading (three seconds).
constexpr int kMaxSwapWaits = 60;

} // namespace

LoopingPlayerUIView::LoopingPlayerUIView(std::shared_ptr<platform::Scheduler> scheduler, QObject* parent)
    : QObject(parent)
    , m_scheduler(std::move(scheduler)) {
    // On quit the media pipeline is stopped by its owner first, while the window and the video surface
    // it feeds still exist, rather than in whatever order the window's items happen to be torn down.
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LoopingPlayerUIView::release);
}

LoopingPlayerUIView::~LoopingPlayerUIView() {
    // Quietly: nothing that watches this object should hear from it while it goes.
    if (m_player) {
        m_player->disconnect(this);
        delete m_player;
    }
}

void LoopingPlayerUIView::setScheduler(std::shared_ptr<platform::Scheduler> scheduler) {
    m_scheduler = std::move(scheduler);
}

void LoopingPlayerUIView::setVideoOutput(QObject* output) {
    if (m_videoOutput == output)
        return;
    m_videoOutput = output;
    if (m_player)
        m_player->setVideoOutput(output);
    emit videoOutputChanged();
}

void LoopingPlayerUIView::configure(const std::optional<BackgroundClip>& clip) {
    if (clip == m_clip)
        return;
    m_clip = clip;
    ++m_revealGeneration;
    ++m_pauseGeneration;
    m_startPending = false;
    m_loadPending = false;
    m_loaded = false;
    setRevealed(false);

    if (!clip || !clipExists(clip->source)) {
        // The still stays; whatever the player held is stopped where it is.
        pause();
        return;
    }
    if (m_allowed)
        start();
    else
        m_startPending = true;
}

void LoopingPlayerUIView::start() {
    m_startPending = false;
    if (!m_player)
        createPlayer();
    if (m_player->source() != m_clip->source && !isAtRest()) {
        // Swapping the clip of a pipeline that is playing, or still loading its clip, stalls this thread:
        // the video sink holds the pipeline while it waits for this thread (to take a frame, or to start
        // drawing), and gives up only after a time-out of 0.3 s to 1 s, after which that clip may never
        // be drawn. Paused, loaded, and with the event loop running for a few frames, the swap costs a few
        // milliseconds.
        pause();
        m_loadPending = true;
        waitToLoad(++m_revealGeneration, 0);
        return;
    }
    load();
}

bool LoopingPlayerUIView::isAtRest() const {
    return m_player->playbackState() != QMediaPlayer::PlayingState &&
           m_player->mediaStatus() != QMediaPlayer::LoadingMedia;
}

void LoopingPlayerUIView::waitToLoad(quint64 generation, int waited) {
    m_scheduler->schedule(swapDelay, this, [this, generation, waited] {
        if (generation != m_revealGeneration)
            return;
        // A clip that never finishes loading does not hold up the next one for ever.
        if (isAtRest() || waited + 1 >= kMaxSwapWaits)
            load();
        else
            waitToLoad(generation, waited + 1);
    });
}

void LoopingPlayerUIView::load() {
    m_loadPending = false;
    if (m_player->source() == m_clip->source)
        m_player->setPosition(0); // only the loop length changed
    else
        m_player->setSource(m_clip->source);
    m_loaded = true;
    play();

    const quint64 generation = ++m_revealGeneration;
    m_scheduler->schedule(revealDelay, this, [this, generation] {
        if (generation != m_revealGeneration)
            return;
        setRevealed(true);
        // A hidden slot keeps its first frame on screen, loaded and ready to be shown.
        if (!m_keepsPlaying)
            pause();
    });
}

void LoopingPlayerUIView::setKeepsPlaying(bool keepsPlaying) {
    if (keepsPlaying == m_keepsPlaying)
        return;
    m_keepsPlaying = keepsPlaying;
    const quint64 generation = ++m_pauseGeneration;
    emit keepsPlayingChanged();

    if (keepsPlaying) {
        play();
    } else if (m_hasRevealedFirstFrame) {
        // Playing on while the slot fades out, then holding still.
        m_scheduler->schedule(pauseDelay, this, [this, generation] {
            if (generation == m_pauseGeneration && !m_keepsPlaying)
                pause();
        });
    }
    // Not yet revealed: the reveal pauses it.
}

void LoopingPlayerUIView::setPlaybackAllowed(bool allowed) {
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    if (!allowed) {
        pause();
        return;
    }
    if (m_startPending)
        start();
    else if (m_keepsPlaying || !m_hasRevealedFirstFrame)
        play();
}

void LoopingPlayerUIView::release() {
    m_clip.reset();
    ++m_revealGeneration;
    ++m_pauseGeneration;
    m_startPending = false;
    m_loadPending = false;
    m_loaded = false;
    setRevealed(false);
    destroyPlayer();
}

void LoopingPlayerUIView::play() {
    if (m_player && m_loaded && m_allowed)
        m_player->play();
}

void LoopingPlayerUIView::pause() {
    if (m_player && m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
}

void LoopingPlayerUIView::createPlayer() {
    // No audio output is attached, so the clip plays muted and never takes the sound from other apps.
    m_player = new QMediaPlayer(this);
    m_player->setLoops(QMediaPlayer::Infinite);
    m_player->setVideoOutput(m_videoOutput.data());
    connect(m_player, &QMediaPlayer::sourceChanged, this, [this] {
        ++m_sourceChangeCount;
        emit sourceChangeCountChanged();
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &LoopingPlayerUIView::loopAt);
    emit hasPlayerChanged();
}

void LoopingPlayerUIView::destroyPlayer() {
    if (!m_player)
        return;
    // Deleted at once, not later: a slot that gets a page again right away must not briefly hold two.
    QMediaPlayer* player = std::exchange(m_player, nullptr);
    player->disconnect(this);
    delete player;
    emit hasPlayerChanged();
}

void LoopingPlayerUIView::setRevealed(bool revealed) {
    if (revealed == m_hasRevealedFirstFrame)
        return;
    m_hasRevealedFirstFrame = revealed;
    emit hasRevealedFirstFrameChanged();
}

void LoopingPlayerUIView::loopAt(qint64 position) {
    if (!m_loaded || !m_clip || m_clip->duration <= 0)
        return;
    const auto loopMs = qint64(m_clip->duration * 1000);
    if (position >= loopMs && m_player->duration() > loopMs + kLoopSlackMs)
        m_player->setPosition(0);
}

} // namespace kivo::background
