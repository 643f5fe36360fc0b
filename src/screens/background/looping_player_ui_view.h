#pragma once
// One background slot's player: plays one clip, muted, in a loop over its first `duration` seconds, fades
// the video in over the still half a second after playback starts, and pauses once its slot is hidden. The
// media player is made on first use and dropped by release(), so a slot that shows nothing holds no
// decoder; release() also runs when the application is about to quit.

#include "platform/scheduler.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

class QMediaPlayer;

namespace kivo::background {

// A page's background clip as its player is given it. The player reloads only when this changes.
struct BackgroundClip {
    QUrl source;
    double duration = 0; // seconds, looped from the start of the clip
    bool operator==(const BackgroundClip&) const = default;
};

class LoopingPlayerUIView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each background slot owns one; BackgroundPlayback makes them.")
    // The VideoOutput item that draws the frames; attached to the media player whenever one exists.
    Q_PROPERTY(QObject* videoOutput READ videoOutput WRITE setVideoOutput NOTIFY videoOutputChanged)
    Q_PROPERTY(bool hasRevealedFirstFrame READ hasRevealedFirstFrame NOTIFY hasRevealedFirstFrameChanged)
    Q_PROPERTY(bool keepsPlaying READ keepsPlaying NOTIFY keepsPlayingChanged)
    Q_PROPERTY(bool hasPlayer READ hasPlayer NOTIFY hasPlayerChanged)
    // How often a media player of this slot was handed a new clip, over the slot's life.
    Q_PROPERTY(int sourceChangeCount READ sourceChangeCount NOTIFY sourceChangeCountChanged)

public:
    static constexpr std::chrono::milliseconds revealDelay{500};
    static constexpr std::chrono::milliseconds pauseDelay{500};
    // How long a playing or loading clip is held paused before another clip replaces it (see start()).
    static constexpr std::chrono::milliseconds swapDelay{50};

    explicit LoopingPlayerUIView(std::shared_ptr<platform::Scheduler> scheduler, QObject* parent = nullptr);
    ~LoopingPlayerUIView() override;

    // Shows `clip` (none: nothing to play). The same clip again changes nothing; another one hides the
    // video until it has played for a moment. A clip whose file is missing leaves the player paused.
    void configure(const std::optional<BackgroundClip>& clip);
    void setKeepsPlaying(bool keepsPlaying);
    // False before the window has drawn its first frame and while the app is in the background; nothing
    // plays then. Turning it on starts a clip that waited, or resumes one that should play.
    void setPlaybackAllowed(bool allowed);
    // The slot shows nothing any more: the media player goes, and with it the clip.
    void release();

    void setScheduler(std::shared_ptr<platform::Scheduler> scheduler);

    QObject* videoOutput() const { return m_videoOutput; }
    void setVideoOutput(QObject* output);
    bool hasRevealedFirstFrame() const { return m_hasRevealedFirstFrame; }
    bool keepsPlaying() const { return m_keepsPlaying; }
    bool hasPlayer() const { return m_player != nullptr; }
    int sourceChangeCount() const { return m_sourceChangeCount; }
    // A new clip waits for the old one to come to rest before it is loaded.
    bool isLoadPending() const { return m_loadPending; }
    const std::optional<BackgroundClip>& clip() const { return m_clip; }
    // Null until a clip was started, and again after release().
    QMediaPlayer* player() const { return m_player; }

signals:
    void videoOutputChanged();
    void hasRevealedFirstFrameChanged();
    void keepsPlayingChanged();
    void hasPlayerChanged();
    void sourceChangeCountChanged();

private:
    void start();
    void load();
    // The player neither plays nor loads: its clip can be swapped without waiting on the video sink.
    bool isAtRest() const;
    void waitToLoad(quint64 generation, int waited);
    void play();
    void pause();
    void createPlayer();
    void destroyPlayer();
    void setRevealed(bool revealed);
    void loopAt(qint64 position);

    std::shared_ptr<platform::Scheduler> m_scheduler;
    QMediaPlayer* m_player = nullptr;
    QPointer<QObject> m_videoOutput;
    std::optional<BackgroundClip> m_clip;
    // The player holds m_clip (so playing it plays the right clip).
    bool m_loaded = false;
    // m_clip waits for playback to be allowed before it is loaded.
    bool m_startPending = false;
    bool m_loadPending = false;
    bool m_allowed = false;
    bool m_keepsPlaying = false;
    bool m_hasRevealedFirstFrame = false;
    // A scheduled reveal or pause runs only while its generation is still current: changing one's mind
    // bumps the number instead of cancelling the call.
    quint64 m_revealGeneration = 0;
    quint64 m_pauseGeneration = 0;
    int m_sourceChangeCount = 0;
};

} // namespace kivo::background
