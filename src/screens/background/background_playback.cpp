#include "background_playback.h"

#include "present/resource_url.h"

#include <QDir>
#include <QEvent>
#include <QQuickWindow>

namespace kivo::background {

namespace {

const std::vector<std::pair<int, QByteArray>>& roles() {
    static const std::vector<std::pair<int, QByteArray>> table = {
        {BackgroundPlayback::PageIndexRole, "pageIndex"},
        {BackgroundPlayback::PageIdRole, "pageId"},
        {BackgroundPlayback::ShowsRole, "shows"},
        {BackgroundPlayback::StillRole, "still"},
        {BackgroundPlayback::VideoRole, "video"},
        {BackgroundPlayback::VideoLoopRole, "videoLoop"},
        {BackgroundPlayback::IsVisibleSlotRole, "isVisibleSlot"},
        {BackgroundPlayback::PlayerRole, "player"},
    };
    return table;
}

// A page's value by role name; invalid when the pages model has no such role.
QVariant pageValue(const QAbstractItemModel& pages, int row, const QByteArray& roleName) {
    const int role = pages.roleNames().key(roleName, -1);
    return role < 0 ? QVariant() : pages.index(row, 0).data(role);
}

} // namespace

BackgroundPlayback::BackgroundPlayback(QObject* parent)
    : QAbstractListModel(parent) {
    const auto scheduler = std::make_shared<platform::TimerScheduler>();
    for (auto& player : m_players) {
        player = new LoopingPlayerUIView(scheduler, this);
        connect(player, &LoopingPlayerUIView::hasPlayerChanged, this,
                &BackgroundPlayback::playerCountChanged);
        connect(player, &LoopingPlayerUIView::sourceChangeCountChanged, this,
                &BackgroundPlayback::sourceChangeCountChanged);
    }
}

int BackgroundPlayback::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : BackgroundPlaybackWindow::slotCount;
}

QHash<int, QByteArray> BackgroundPlayback::roleNames() const {
    QHash<int, QByteArray> names;
    for (const auto& [role, name] : roles())
        names.insert(role, name);
    return names;
}

QVariant BackgroundPlayback::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const auto slot = std::size_t(index.row());
    const SlotContent& content = m_slots[slot];
    switch (role) {
    case PageIndexRole:
        return content.page;
    case PageIdRole:
        return content.pageId;
    case ShowsRole:
        return content.shows;
    case StillRole:
        return content.still;
    case VideoRole:
        return content.clip ? content.clip->source : QUrl();
    case VideoLoopRole:
        return content.clip ? content.clip->duration : 0.0;
    case IsVisibleSlotRole:
        return index.row() == m_playbackWindow.visibleSlotIndex;
    case PlayerRole:
        return QVariant::fromValue<QObject*>(m_players[slot]);
    default:
        return {};
    }
}

void BackgroundPlayback::classBegin() {
    m_completed = false;
}

void BackgroundPlayback::componentComplete() {
    m_completed = true;
    update();
}

void BackgroundPlayback::setPages(QAbstractItemModel* pages) {
    if (m_pages == pages)
        return;
    if (m_pages)
        m_pages->disconnect(this);
    m_pages = pages;
    if (pages) {
        // The number of pages moves the window; a page's new weather only changes what its slot shows. Both
        // are handled once the model's burst of changes is over.
        const auto changed = [this] { scheduleUpdate(); };
        connect(pages, &QAbstractItemModel::rowsInserted, this, changed);
        connect(pages, &QAbstractItemModel::rowsRemoved, this, changed);
        connect(pages, &QAbstractItemModel::rowsMoved, this, changed);
        connect(pages, &QAbstractItemModel::modelReset, this, changed);
        connect(pages, &QAbstractItemModel::layoutChanged, this, changed);
        connect(pages, &QAbstractItemModel::dataChanged, this, changed);
    }
    emit pagesChanged();
    update();
}

void BackgroundPlayback::setCurrentIndex(int index) {
    if (m_currentIndex == index)
        return;
    m_currentIndex = index;
    emit currentIndexChanged();
    // At once: a swipe starts the cross-fade in the same frame.
    update();
}

void BackgroundPlayback::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    applyPlaybackAllowed();
}

void BackgroundPlayback::setStarted(bool started) {
    if (m_started == started)
        return;
    m_started = started;
    if (started)
        setSurfacesWanted();
    emit startedChanged();
    applyPlaybackAllowed();
}

void BackgroundPlayback::setCovered(bool covered) {
    if (m_covered == covered)
        return;
    m_covered = covered;
    emit coveredChanged();
    // The frame that counts may not come by itself.
    if (!covered && !m_started && m_window)
        m_window->update();
    // A cover over the whole background (a full-screen screen opened over it) holds the clips where they
    // are; they play on when it goes.
    applyPlaybackAllowed();
}

void BackgroundPlayback::setWindow(QQuickWindow* window) {
    if (m_window == window)
        return;
    disconnect(m_frameConnection);
    disconnect(m_syncConnection);
    disconnect(m_surfaceFrameConnection);
    disconnect(m_visibilityConnection);
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    m_frameShowsBackground = false;
    m_frameShowsCoveredBackground = false;
    if (window && (!m_started || !m_surfacesWanted)) {
        // Synchronisation and swap may run on the render thread; the queued call lands on ours. A frame
        // taken before any page had a background (a pager still waiting for its weather) counts for
        // nothing: its clips would load before the page's weather is first drawn. One taken while the
        // background was covered makes the surfaces but starts no clip.
        m_syncConnection = connect(
            window, &QQuickWindow::beforeSynchronizing, this,
            [this] {
                if (!m_showsBackground)
                    return;
                m_frameShowsCoveredBackground = true;
                if (!m_covered)
                    m_frameShowsBackground = true;
            },
            Qt::DirectConnection);
        m_frameConnection = connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                if (m_frameShowsCoveredBackground)
                    setSurfacesWanted();
                if (!m_frameShowsBackground)
                    return;
                disconnect(m_frameConnection);
                disconnect(m_syncConnection);
                // A window that has drawn is on screen, whichever of its events came first.
                updateWindowShown();
                setStarted(true);
            },
            Qt::QueuedConnection);
    }
    if (window) {
        // Minimized or hidden shows in the visibility; unmapped or covered by other windows only in the
        // window's exposure, which arrives as an expose event.
        window->installEventFilter(this);
        m_visibilityConnection =
            connect(window, &QWindow::visibilityChanged, this, &BackgroundPlayback::updateWindowShown);
    }
    updateWindowShown();
    emit windowChanged();
}

void BackgroundPlayback::setSurfacesWanted() {
    if (m_surfacesWanted)
        return;
    m_surfacesWanted = true;
    emit surfacesWantedChanged();
}

bool BackgroundPlayback::eventFilter(QObject* watched, QEvent* event) {
    // The window's exposure is already updated when its expose event is delivered; its visibility only
    // after the show or hide event, so that is looked at again once the event has been handled.
    if (watched == m_window && (event->type() == QEvent::Expose || event->type() == QEvent::Show ||
                                event->type() == QEvent::Hide)) {
        updateWindowShown();
        QMetaObject::invokeMethod(this, &BackgroundPlayback::updateWindowShown, Qt::QueuedConnection);
    }
    return QAbstractListModel::eventFilter(watched, event);
}

void BackgroundPlayback::updateWindowShown() {
    // With no window (a model driven on its own) nothing hides it.
    bool shown = true;
    if (m_window) {
        const QWindow::Visibility visibility = m_window->visibility();
        shown = m_window->isVisible() && m_window->isExposed() && visibility != QWindow::Minimized &&
                visibility != QWindow::Hidden;
    }
    if (shown == m_windowShown)
        return;
    m_windowShown = shown;
    emit windowShownChanged();
    applyPlaybackAllowed();
}

void BackgroundPlayback::setScheduler(std::shared_ptr<platform::Scheduler> scheduler) {
    for (LoopingPlayerUIView* player : m_players)
        player->setScheduler(scheduler);
}

int BackgroundPlayback::playerCount() const {
    return int(std::count_if(m_players.begin(), m_players.end(),
                             [](const LoopingPlayerUIView* player) { return player->hasPlayer(); }));
}

int BackgroundPlayback::sourceChangeCount() const {
    int count = 0;
    for (const LoopingPlayerUIView* player : m_players)
        count += player->sourceChangeCount();
    return count;
}

bool BackgroundPlayback::hasPendingLoads() const {
    return std::any_of(m_players.begin(), m_players.end(),
                       [](const LoopingPlayerUIView* player) { return player->isLoadPending(); });
}

LoopingPlayerUIView* BackgroundPlayback::player(int slot) const {
    return slot >= 0 && slot < BackgroundPlaybackWindow::slotCount ? m_players[std::size_t(slot)] : nullptr;
}

void BackgroundPlayback::scheduleUpdate() {
    if (m_updateQueued)
        return;
    m_updateQueued = true;
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

BackgroundPlayback::SlotContent BackgroundPlayback::contentOf(std::optional<int> page) const {
    SlotContent content;
    if (!page || !m_pages || *page < 0 || *page >= m_pages->rowCount())
        return content;
    const int row = *page;
    content.page = row;
    content.pageId = pageValue(*m_pages, row, "pageId").toString();
    const QVariant hasWeather = pageValue(*m_pages, row, "hasWeather");
    content.shows = !hasWeather.isValid() || hasWeather.toBool();
    if (!content.shows)
        return content;

    const QString still = pageValue(*m_pages, row, "still").toString();
    if (!still.isEmpty())
        content.still = present::resourceUrl(present::ResourceKind::still, still);
    const QString video = pageValue(*m_pages, row, "video").toString();
    if (!video.isEmpty()) {
        content.clip = BackgroundClip{QUrl::fromLocalFile(QDir(present::videoDirectory()).filePath(video)),
                                      pageValue(*m_pages, row, "videoLoop").toDouble()};
    }
    return content;
}

void BackgroundPlayback::update() {
    m_updateQueued = false;
    if (!m_completed)
        return;
    const int oldVisible = m_playbackWindow.visibleSlotIndex;
    m_playbackWindow.update(m_currentIndex, m_pages ? m_pages->rowCount() : 0);
    const auto& indices = m_playbackWindow.locationIndices;
    const bool windowIsEmpty =
        std::none_of(indices.begin(), indices.end(), [](auto page) { return page.has_value(); });

    for (int slot = 0; slot < BackgroundPlaybackWindow::slotCount; ++slot) {
        const auto s = std::size_t(slot);
        SlotContent content = contentOf(m_playbackWindow.locationIndices[s]);
        const bool visibilityChanged = (slot == oldVisible) != (slot == m_playbackWindow.visibleSlotIndex);
        const bool contentChanged = !(content == m_slots[s]);
        m_slots[s] = std::move(content);

        LoopingPlayerUIView* player = m_players[s];
        if (m_slots[s].shows) {
            player->configure(m_slots[s].clip);
            player->setKeepsPlaying(slot == m_playbackWindow.visibleSlotIndex);
        } else {
            // A slot that loses its page keeps its media player, paused with the old clip: at either end
            // of the pager, swiping back and forth empties and refills the same slot with the same clip,
            // which then resumes without a new load. With no page at all the players go.
            player->setKeepsPlaying(false);
            if (windowIsEmpty)
                player->release();
            else
                player->configure(std::nullopt);
        }
        if (contentChanged || visibilityChanged)
            emit dataChanged(index(slot), index(slot));
    }
    m_showsBackground =
        std::any_of(m_slots.begin(), m_slots.end(), [](const SlotContent& c) { return c.shows; });
    emit slotsUpdated();
}

bool BackgroundPlayback::playbackAllowed() const {
    return m_started && m_active && m_windowShown && !m_covered;
}

void BackgroundPlayback::applyPlaybackAllowed() {
    const bool allowed = playbackAllowed();
    for (LoopingPlayerUIView* player : m_players)
        player->setPlaybackAllowed(allowed);
}

} // namespace kivo::background
