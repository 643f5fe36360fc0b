#pragma once
// The home background's three slots as a list model for QML: which page each slot shows, its still and
// clip, whether it is the visible one, and the slot's player. The slots follow the pager through
// BackgroundPlaybackWindow, so at most three clips are ever loaded and a swipe to a neighbour reloads none.

#include "background_playback_window.h"
#include "looping_player_ui_view.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <atomic>
#include <memory>

namespace kivo::background {

class BackgroundPlayback : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The pages: a list model with the roles "still" (image name), "video" (clip file name), "videoLoop"
    // (seconds), "pageId" and, optionally, "hasWeather" (a page without weather shows no background).
    Q_PROPERTY(QAbstractItemModel* pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    // The app is in the foreground.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // The window has drawn a frame that shows a background; clips start only then (set by the first such
    // frame of `window`). Loading a clip holds this thread while the media pipeline reads the file, so a
    // page's first weather is drawn over its still before its clip is loaded.
    Q_PROPERTY(bool started READ started WRITE setStarted NOTIFY startedChanged)
    // Something opaque lies over the whole background (the launch overlay). A frame drawn under it does
    // not start the clips: the first clip sets up the media stack, which holds this thread and the
    // renderer for a good part of a second on a software renderer, and that must not delay the frame
    // that takes the cover away.
    Q_PROPERTY(bool covered READ covered WRITE setCovered NOTIFY coveredChanged)
    // The window has drawn a frame that shows a background, covered or not: the video surfaces are made
    // from then on, so the media stack's side of the renderer is set up while the launch overlay still
    // covers it and not when the overlay goes. The players still wait for `started`.
    Q_PROPERTY(bool surfacesWanted READ surfacesWanted NOTIFY surfacesWantedChanged)
    // The window can be seen: shown, not minimized, and exposed (an unmapped or fully covered window is
    // not). Nothing is decoded while it cannot; each clip resumes where it was when it can again.
    Q_PROPERTY(bool windowShown READ windowShown NOTIFY windowShownChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(int visibleSlotIndex READ visibleSlotIndex NOTIFY slotsUpdated)
    // Media players alive in the three slots.
    Q_PROPERTY(int playerCount READ playerCount NOTIFY playerCountChanged)
    // Clips handed to the slots' media players so far.
    Q_PROPERTY(int sourceChangeCount READ sourceChangeCount NOTIFY sourceChangeCountChanged)

public:
    enum Role {
        PageIndexRole = Qt::UserRole + 1,
        PageIdRole,
        ShowsRole,
        StillRole,
        VideoRole,
        VideoLoopRole,
        IsVisibleSlotRole,
        PlayerRole,
    };
    Q_ENUM(Role)

    explicit BackgroundPlayback(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override;
    void componentComplete() override;

    QAbstractItemModel* pages() const { return m_pages; }
    void setPages(QAbstractItemModel* pages);
    int currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(int index);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool started() const { return m_started; }
    void setStarted(bool started);
    bool covered() const { return m_covered; }
    void setCovered(bool covered);
    bool surfacesWanted() const { return m_surfacesWanted; }
    bool windowShown() const { return m_windowShown; }
    // Whether the players may play now (started, in the foreground, on screen and not covered).
    bool playbackAllowed() const;
    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);

    int visibleSlotIndex() const { return m_playbackWindow.visibleSlotIndex; }
    int playerCount() const;
    int sourceChangeCount() const;
    const BackgroundPlaybackWindow& playbackWindow() const { return m_playbackWindow; }
    LoopingPlayerUIView* player(int slot) const;
    // Some slot waits to swap its clip (see LoopingPlayerUIView::isLoadPending()).
    bool hasPendingLoads() const;

    // Reveal and pause delays run on this scheduler (a timer unless replaced).
    void setScheduler(std::shared_ptr<platform::Scheduler> scheduler);

signals:
    void pagesChanged();
    void currentIndexChanged();
    void activeChanged();
    void startedChanged();
    void coveredChanged();
    void surfacesWantedChanged();
    void windowShownChanged();
    void windowChanged();
    void slotsUpdated();
    void playerCountChanged();
    void sourceChangeCountChanged();

private:
    // What one slot shows, read from the pages model.
    struct SlotContent {
        int page = -1;
        QString pageId;
        bool shows = false;
        QUrl still;
        std::optional<BackgroundClip> clip;
        bool operator==(const SlotContent&) const = default;
    };

    // Moves the window to the current page and brings the slots up to date.
    void update();
    // Several changes of the pages model in one go (a removal followed by the index that follows it, a
    // batch of refreshed pages) move the window once, after they are all in.
    void scheduleUpdate();
    SlotContent contentOf(std::optional<int> page) const;
    void applyPlaybackAllowed();
    void setSurfacesWanted();
    void updateWindowShown();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QAbstractItemModel> m_pages;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_syncConnection;
    QMetaObject::Connection m_surfaceFrameConnection;
    QMetaObject::Connection m_visibilityConnection;
    // Some slot shows a page (written here, read by the render thread when it takes the scene).
    std::atomic<bool> m_showsBackground{false};
    // Written here, read by the render thread when it takes the scene.
    std::atomic<bool> m_covered{false};
    // The frame being drawn was taken while some slot showed a page (render thread, then here).
    std::atomic<bool> m_frameShowsBackground{false};
    // The same, covered or not (render thread, then here).
    std::atomic<bool> m_frameShowsCoveredBackground{false};
    int m_currentIndex = 0;
    bool m_active = true;
    bool m_started = false;
    bool m_surfacesWanted = false;
    bool m_windowShown = true;
    bool m_completed = true; // false while QML is still setting the initial properties
    bool m_updateQueued = false;
    BackgroundPlaybackWindow m_playbackWindow;
    std::array<SlotContent, BackgroundPlaybackWindow::slotCount> m_slots;
    std::array<LoopingPlayerUIView*, BackgroundPlaybackWindow::slotCount> m_players{};
};

} // namespace kivo::background
