// BackgroundView loaded offscreen over the real pages model: which still shows, how many media players
// exist, and which clips the pager's moves load. Nothing here looks at pixels: offscreen, video decodes
// but is not drawn.

#include "background_pages.h"
#include "background_playback.h"

#include <QFile>
#include <QMediaPlayer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Kivo_BackgroundPlugin)

using kivo::background::BackgroundPlayback;
using kivo::background::LoopingPlayerUIView;
using kivo::test::BackgroundPages;
using kivo::test::kNineClipCodes;

namespace {

// The view as the home screen holds it: full screen, over `pages`, on page `index`.
struct Screen {
    QQuickView view;
    QQuickItem* root = nullptr;
    BackgroundPlayback* playback = nullptr;

    Screen(BackgroundPages& pages, int index, bool show = true) {
        view.setInitialProperties(
            {{"pages", QVariant::fromValue<QObject*>(pages.model())}, {"currentIndex", index}});
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(360, 780);
        view.setSource(
            QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Background/BackgroundView.qml")));
        root = view.rootObject();
        if (!root)
            qFatal("BackgroundView did not load: %s", qPrintable(view.errors().value(0).toString()));
        playback = root->property("playback").value<BackgroundPlayback*>();
        if (show)
            view.show();
        QCoreApplication::processEvents();
    }
    // Moves the pager and waits until every slot holds its clip.
    void page(int index) {
        root->setProperty("currentIndex", index);
        QCoreApplication::processEvents();
        if (!QTest::qWaitFor([this] { return !playback->hasPendingLoads(); }))
            qFatal("a slot never loaded its clip");
    }
    QQuickItem* slot(int slot) const {
        // Repeater delegates are visual children of the view, not QObject children.
        const QString name = QStringLiteral("backgroundSlot%1").arg(slot);
        for (QQuickItem* item : root->childItems())
            if (item->objectName() == name)
                return item;
        return nullptr;
    }
    QQuickItem* visibleSlot() const { return slot(playback->visibleSlotIndex()); }
    // Shows a window made with show = false and lets it draw two frames; true when neither started a
    // clip.
    bool drawTwoFramesStartingNoClip() {
        QSignalSpy frames(&view, &QQuickWindow::frameSwapped);
        view.show();
        if (!QTest::qWaitFor([&] { return frames.count() >= 1; }))
            return false;
        view.update();
        if (!QTest::qWaitFor([&] { return frames.count() >= 2; }))
            return false;
        QCoreApplication::processEvents();
        return !playback->started() && mediaPlayers().isEmpty();
    }
    QList<QMediaPlayer*> mediaPlayers() const { return root->findChildren<QMediaPlayer*>(); }
};

QQuickItem* childNamed(QQuickItem* item, const char* name) {
    return item->findChild<QQuickItem*>(QString::fromLatin1(name));
}

// Points the clip lookup at another folder while alive, then back at the one before.
class VideoDirectory {
public:
    explicit VideoDirectory(const QString& path) : m_previous(qgetenv("KIVO_VIDEO_DIR")) {
        qputenv("KIVO_VIDEO_DIR", path.toLocal8Bit());
    }
    ~VideoDirectory() {
        if (m_previous.isEmpty())
            qunsetenv("KIVO_VIDEO_DIR");
        else
            qputenv("KIVO_VIDEO_DIR", m_previous);
    }

private:
    QByteArray m_previous;
};

} // namespace

class BackgroundViewTest : public QObject {
    Q_OBJECT
private slots:
    void visiblePageStillShowsAtOnce();
    void pageWithoutClipShowsTheStill();
    void playbackStartsAfterTheFirstFrame();
    void playbackWaitsForAFrameWithABackground();
    void aCoveredBackgroundStartsNoClip();
    void aShownClipHidesTheStillUnderIt();
    void neverMoreThanThreePlayers();
    void swipingBetweenNeighboursLoadsNoClip_data();
    void swipingBetweenNeighboursLoadsNoClip();
    void noPagesShowsTheBackgroundColour();
    void leavingTheForegroundPausesTheClip();
    void aWindowNobodySeesDecodesNothing_data();
    void aWindowNobodySeesDecodesNothing();
    void aCoverOverAStartedBackgroundHoldsItsClip();
};

void BackgroundViewTest::visiblePageStillShowsAtOnce() {
    BackgroundPages pages;
    pages.appendCodes({1, 12, 11});
    Screen screen(pages, 1);

    QQuickItem* shown = screen.visibleSlot();
    QVERIFY(shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->opacity(), 1.0);
    QQuickItem* still = childNamed(shown, "still");
    QCOMPARE(still->property("source").toUrl(), QUrl("qrc:/kivo/stills/Rain.jpg"));
    QCOMPARE(still->property("status").toInt(), 1 /* Image.Ready */);
    QCOMPARE(still->size(), QSizeF(360, 780));
    for (int slot = 0; slot < 3; ++slot) {
        if (slot != screen.playback->visibleSlotIndex())
            QCOMPARE(screen.slot(slot)->opacity(), 0.0);
    }
}

void BackgroundViewTest::pageWithoutClipShowsTheStill() {
    // Only the rain clip ships in this folder; the sunny page's clip is missing.
    QTemporaryDir clips;
    QVERIFY(QFile::copy(QStringLiteral(KIVO_CLIPS "/Rain.mp4"), clips.filePath("Rain.mp4")));
    VideoDirectory directory(clips.path());
    BackgroundPages pages;
    pages.appendCodes({1, 12});
    Screen screen(pages, 0);
    QTRY_VERIFY(screen.playback->started());

    QQuickItem* shown = screen.visibleSlot();
    QQuickItem* still = childNamed(shown, "still");
    QCOMPARE(still->property("source").toUrl(), QUrl("qrc:/kivo/stills/Sunny.jpg"));
    QCOMPARE(still->property("status").toInt(), 1 /* Image.Ready */);
    QVERIFY(still->isVisible());
    QCOMPARE(childNamed(shown, "video")->opacity(), 0.0);
    auto* player = shown->property("player").value<LoopingPlayerUIView*>();
    QVERIFY(player);
    QVERIFY(!player->hasPlayer());
    QVERIFY(!player->hasRevealedFirstFrame());
    // The neighbour with a clip loads it.
    QCOMPARE(screen.mediaPlayers().size(), 1);
    QCOMPARE(screen.mediaPlayers().constFirst()->source(), QUrl::fromLocalFile(clips.filePath("Rain.mp4")));
}

void BackgroundViewTest::playbackStartsAfterTheFirstFrame() {
    BackgroundPages pages;
    pages.appendCodes({1, 12, 11});
    Screen screen(pages, 1, false);
    QVERIFY(!screen.playback->started());
    QCOMPARE(screen.mediaPlayers().size(), 0);

    screen.view.show();
    QTRY_VERIFY(screen.playback->started());
    QCOMPARE(screen.mediaPlayers().size(), 3);
    const auto* visible = screen.playback->player(screen.playback->visibleSlotIndex());
    QCOMPARE(visible->player()->playbackState(), QMediaPlayer::PlayingState);
    // Each player draws into its slot's VideoOutput.
    for (int slot = 0; slot < 3; ++slot)
        QCOMPARE(screen.playback->player(slot)->videoOutput(), childNamed(screen.slot(slot), "video"));
}

// At launch the window draws frames before any page has weather (the overlay over a pager still waiting
// for it). Those frames start no clip: the clips load only after a frame that shows a page's still, so
// the page's first weather is drawn before the media pipeline reads its clip.
void BackgroundViewTest::playbackWaitsForAFrameWithABackground() {
    BackgroundPages pages;
    pages.appendWithoutWeather();
    pages.appendWithoutWeather();
    Screen screen(pages, 0, false);
    QVERIFY(screen.drawTwoFramesStartingNoClip());

    pages.setIconCode(0, 12);
    pages.setIconCode(1, 11);
    QTRY_VERIFY(screen.playback->started());
    QCOMPARE(screen.mediaPlayers().size(), 2);
    QVERIFY(childNamed(screen.visibleSlot(), "still")->isVisible());
}

// Under the launch overlay the window draws the pages' weather, but the clips wait for a frame drawn
// without the cover: the first clip sets up the media stack, which must not delay the cover's going.
void BackgroundViewTest::aCoveredBackgroundStartsNoClip() {
    BackgroundPages pages;
    pages.appendCodes({12, 11});
    Screen screen(pages, 0, false);
    screen.root->setProperty("covered", true);
    QVERIFY(screen.drawTwoFramesStartingNoClip());
    // The video surfaces are made under the cover, so setting up the media stack's side of the renderer
    // is over before the cover goes; the clips wait.
    QVERIFY(screen.playback->surfacesWanted());
    QVERIFY(childNamed(screen.visibleSlot(), "video"));

    // Uncovered, the next frame starts them, with nothing else asking for one.
    screen.root->setProperty("covered", false);
    QTRY_VERIFY(screen.playback->started());
    QCOMPARE(screen.mediaPlayers().size(), 2);
    QVERIFY(childNamed(screen.visibleSlot(), "video"));
}

// Once the visible clip has faded in, the still under it is not drawn with every video frame; a new clip
// in the slot shows the still again until it has faded in.
void BackgroundViewTest::aShownClipHidesTheStillUnderIt() {
    BackgroundPages pages;
    pages.appendCodes({12, 11});
    Screen screen(pages, 0);
    QTRY_VERIFY(screen.playback->started());
    QQuickItem* still = childNamed(screen.visibleSlot(), "still");
    QVERIFY(still->isVisible());
    QTRY_VERIFY(screen.playback->player(screen.playback->visibleSlotIndex())->hasRevealedFirstFrame());
    QTRY_COMPARE(childNamed(screen.visibleSlot(), "video")->opacity(), 1.0);
    QVERIFY(!still->isVisible());

    pages.setIconCode(0, 1);
    QTRY_VERIFY(still->isVisible());
    QCOMPARE(childNamed(screen.visibleSlot(), "video")->opacity(), 0.0);
}

void BackgroundViewTest::neverMoreThanThreePlayers() {
    BackgroundPages pages;
    pages.appendCodes(kNineClipCodes);
    Screen screen(pages, 0);
    QTRY_VERIFY(screen.playback->started());
    int most = 0;
    connect(screen.playback, &BackgroundPlayback::playerCountChanged, this,
            [&] { most = std::max(most, int(screen.mediaPlayers().size())); });

    const std::vector<int> path = {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2, 1, 0, 8, 0, 4};
    for (int page : path) {
        screen.page(page);
        QVERIFY(screen.mediaPlayers().size() <= 3);
        // The visible slot shows this page's still and clip.
        const QVariantMap shown = pages.model()->get(page);
        QCOMPARE(childNamed(screen.visibleSlot(), "still")->property("source").toUrl().fileName(),
                 shown.value("still").toString() + ".jpg");
        QCOMPARE(screen.playback->player(screen.playback->visibleSlotIndex())->player()->source().fileName(),
                 shown.value("video").toString());
    }
    QVERIFY(most <= 3);
    QCOMPARE(screen.mediaPlayers().size(), 3);
}

void BackgroundViewTest::swipingBetweenNeighboursLoadsNoClip_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("loadsPerSwipe");
    // At either end the third slot is emptied and refilled with the same clip: nothing loads.
    QTest::newRow("first two pages") << 0 << 1 << 0;
    QTest::newRow("last two pages") << 8 << 7 << 0;
    // In the middle the slot that fell out of the neighbourhood takes the new far neighbour.
    QTest::newRow("middle pages") << 4 << 5 << 1;
}

// The two pages being swiped between keep their players and clips: a swipe only flips which slot is
// shown. Counted on the media players themselves, by the clips handed to them.
void BackgroundViewTest::swipingBetweenNeighboursLoadsNoClip() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, loadsPerSwipe);
    BackgroundPages pages;
    pages.appendCodes(kNineClipCodes);
    Screen screen(pages, from);
    QTRY_VERIFY(screen.playback->started());
    screen.page(to);
    screen.page(from);

    const auto holderOf = [&](int page) -> QMediaPlayer* {
        for (int slot = 0; slot < 3; ++slot)
            if (screen.playback->data(screen.playback->index(slot), BackgroundPlayback::PageIndexRole) ==
                page)
                return screen.playback->player(slot)->player();
        return nullptr;
    };
    QMediaPlayer* fromPlayer = holderOf(from);
    QMediaPlayer* toPlayer = holderOf(to);
    QVERIFY(fromPlayer && toPlayer && fromPlayer != toPlayer);
    const QUrl fromClip = fromPlayer->source();
    const QUrl toClip = toPlayer->source();

    int loads = 0;
    for (QMediaPlayer* player : screen.mediaPlayers())
        connect(player, &QMediaPlayer::sourceChanged, this, [&] { ++loads; });
    for (int round = 0; round < 3; ++round) {
        screen.page(to);
        QCOMPARE(screen.playback->player(screen.playback->visibleSlotIndex())->player(), toPlayer);
        screen.page(from);
        QCOMPARE(screen.playback->player(screen.playback->visibleSlotIndex())->player(), fromPlayer);
    }
    QCOMPARE(fromPlayer->source(), fromClip);
    QCOMPARE(toPlayer->source(), toClip);
    QCOMPARE(loads, 6 * loadsPerSwipe);
    QCOMPARE(screen.mediaPlayers().size(), 3);
}

void BackgroundViewTest::noPagesShowsTheBackgroundColour() {
    BackgroundPages pages;
    Screen screen(pages, 0);
    for (int slot = 0; slot < 3; ++slot)
        QVERIFY(!screen.slot(slot)->isVisible());
    QCOMPARE(screen.mediaPlayers().size(), 0);
}

void BackgroundViewTest::leavingTheForegroundPausesTheClip() {
    BackgroundPages pages;
    pages.appendCodes({1, 12});
    Screen screen(pages, 0);
    QTRY_VERIFY(screen.playback->started());
    QVERIFY(screen.root->property("active").toBool()); // a window on screen counts as the foreground
    QMediaPlayer* visible = screen.playback->player(screen.playback->visibleSlotIndex())->player();
    QCOMPARE(visible->playbackState(), QMediaPlayer::PlayingState);

    screen.root->setProperty("active", false);
    QCOMPARE(visible->playbackState(), QMediaPlayer::PausedState);
    screen.root->setProperty("active", true);
    QCOMPARE(visible->playbackState(), QMediaPlayer::PlayingState);
}

void BackgroundViewTest::aWindowNobodySeesDecodesNothing_data() {
    QTest::addColumn<bool>("minimize");
    QTest::newRow("hidden") << false;
    QTest::newRow("minimized") << true;
}

// Hidden or minimized, the window's clips are paused, and each goes on from where it was when the
// window shows again; nothing is loaded while it cannot be seen.
void BackgroundViewTest::aWindowNobodySeesDecodesNothing() {
    QFETCH(bool, minimize);
    BackgroundPages pages;
    pages.appendCodes({1, 12, 11});
    Screen screen(pages, 1);
    QTRY_VERIFY(screen.playback->started());
    QMediaPlayer* visible = screen.playback->player(screen.playback->visibleSlotIndex())->player();
    QTRY_VERIFY(visible->position() > 0);
    QTRY_VERIFY(!screen.playback->hasPendingLoads());

    if (minimize)
        screen.view.showMinimized();
    else
        screen.view.hide();
    QTRY_VERIFY(!screen.playback->windowShown());
    for (QMediaPlayer* player : screen.mediaPlayers())
        QVERIFY(player->playbackState() != QMediaPlayer::PlayingState);
    const qint64 pausedAt = visible->position();
    // The pager moving meanwhile (a link opened another page) loads nothing yet.
    const int loads = screen.playback->sourceChangeCount();
    screen.root->setProperty("currentIndex", 2);
    QTest::qWait(200);
    QCOMPARE(screen.playback->sourceChangeCount(), loads);
    screen.root->setProperty("currentIndex", 1);
    QCOMPARE(visible->playbackState(), QMediaPlayer::PausedState);
    QVERIFY(visible->position() >= pausedAt);

    screen.view.showNormal();
    QTRY_VERIFY(screen.playback->windowShown());
    QCOMPARE(screen.playback->player(screen.playback->visibleSlotIndex())->player(), visible);
    QCOMPARE(visible->playbackState(), QMediaPlayer::PlayingState);
    QTRY_VERIFY(visible->position() > pausedAt);
}

// A screen opened over the whole background (the covered flag) pauses the playing clip where it is;
// it plays on once the screen goes.
void BackgroundViewTest::aCoverOverAStartedBackgroundHoldsItsClip() {
    BackgroundPages pages;
    pages.appendCodes({1, 12});
    Screen screen(pages, 0);
    QTRY_VERIFY(screen.playback->started());
    QMediaPlayer* visible = screen.playback->player(screen.playback->visibleSlotIndex())->player();
    QCOMPARE(visible->playbackState(), QMediaPlayer::PlayingState);

    screen.root->setProperty("covered", true);
    QCOMPARE(visible->playbackState(), QMediaPlayer::PausedState);
    QVERIFY(screen.playback->started());
    screen.root->setProperty("covered", false);
    QCOMPARE(visible->playbackState(), QMediaPlayer::PlayingState);
}

QTEST_MAIN(BackgroundViewTest)
#include "background_view_test.moc"
