// The background players and slots against the real clips and media backend, with the reveal and pause
// delays on a manual scheduler.

#include "background_pages.h"
#include "background_playback.h"
#include "looping_player_ui_view.h"

#include <QMediaPlayer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using kivo::background::BackgroundClip;
using kivo::background::BackgroundPlayback;
using kivo::background::LoopingPlayerUIView;
using kivo::platform::ManualScheduler;
using kivo::test::BackgroundPages;
using kivo::test::kNineClipCodes;

namespace {

BackgroundClip clip(const QString& name, double duration) {
    return {QUrl::fromLocalFile(QStringLiteral(KIVO_CLIPS "/") + name + QStringLiteral(".mp4")), duration};
}

bool isPlaying(const LoopingPlayerUIView& view) {
    return view.player() && view.player()->playbackState() == QMediaPlayer::PlayingState;
}

QUrl clipUrl(const QString& fileName) {
    return QUrl::fromLocalFile(QStringLiteral(KIVO_CLIPS "/") + fileName);
}

// The media backend loads a clip in its own threads; a swap waits until the old clip has loaded.
bool finishesLoading(const LoopingPlayerUIView& view) {
    return QTest::qWaitFor(
        [&] { return view.player() && view.player()->mediaStatus() != QMediaPlayer::LoadingMedia; });
}

// A player as a slot holds it: a scheduler of its own, playback allowed unless told otherwise.
struct Fixture {
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    LoopingPlayerUIView view{scheduler};
    explicit Fixture(bool allowed = true) { view.setPlaybackAllowed(allowed); }
    // Configured and past its reveal, visible or hidden.
    void settle(const BackgroundClip& shown, bool keepsPlaying) {
        view.configure(shown);
        view.setKeepsPlaying(keepsPlaying);
        scheduler->advance(LoopingPlayerUIView::revealDelay);
        if (!finishesLoading(view))
            qFatal("the clip never loaded");
    }
};

} // namespace

class BackgroundPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    // One player.
    void waitsUntilPlaybackIsAllowed();
    void revealsHalfASecondAfterStarting_data();
    void revealsHalfASecondAfterStarting();
    void pausesHalfASecondAfterItsSlotIsHidden();
    void showingTheSlotAgainCancelsThePause();
    void sameClipChangesNothing();
    void anotherClipReloadsAndRevealsAgain();
    void newLoopLengthRestartsWithoutReloading();
    void playingClipIsPausedBeforeItIsSwapped();
    void missingClipLeavesTheStill();
    void missingClipAfterAnotherPausesIt();
    void foregroundRule_data();
    void foregroundRule();
    void releaseDropsThePlayerAndItsReveal();
    void pendingDelaysOutliveNothing();
    void loopsTheClipsFirstSeconds();

    // The three slots over the pages model.
    void slotsFollowThePager();
    void pageWithoutWeatherShowsNothing();
    void pageWithoutCurrentConditionsShowsSunny();
    void onlyTheVisibleSlotKeepsPlaying();
    void nothingStartsBeforeTheFirstFrame();
    void backgroundPausesAndForegroundResumes();
    void neverMoreThanThreePlayers();
    void pagerEndsReuseTheirPlayer();
    void removalAndIndexMoveOnce();
    void noPagesReleasesEveryPlayer();
    void weatherArrivingShowsTheBackground();
};

void BackgroundPlayerTest::initTestCase() {
    // Every clip the tests name ships.
    for (const char* name : {"Sunny", "Rain", "Fog", "Thunder"})
        QVERIFY2(QFileInfo::exists(clip(QString::fromLatin1(name), 1).source.toLocalFile()), name);
}

void BackgroundPlayerTest::waitsUntilPlaybackIsAllowed() {
    Fixture f(false);
    f.view.configure(clip("Rain", 2));
    f.view.setKeepsPlaying(true);
    QVERIFY(!f.view.hasPlayer());
    QCOMPARE(f.scheduler->pendingCount(), std::size_t(0));

    f.view.setPlaybackAllowed(true);
    QVERIFY(f.view.hasPlayer());
    QCOMPARE(f.view.player()->source(), clip("Rain", 2).source);
    QVERIFY(isPlaying(f.view));
    QCOMPARE(f.view.sourceChangeCount(), 1);
}

void BackgroundPlayerTest::revealsHalfASecondAfterStarting_data() {
    QTest::addColumn<bool>("keepsPlaying");
    QTest::newRow("visible slot plays on") << true;
    QTest::newRow("hidden slot holds its first frame") << false;
}

void BackgroundPlayerTest::revealsHalfASecondAfterStarting() {
    QFETCH(bool, keepsPlaying);
    Fixture f;
    QSignalSpy revealed(&f.view, &LoopingPlayerUIView::hasRevealedFirstFrameChanged);
    f.view.configure(clip("Rain", 2));
    f.view.setKeepsPlaying(keepsPlaying);
    QVERIFY(isPlaying(f.view));

    f.scheduler->advance(499ms);
    QVERIFY(!f.view.hasRevealedFirstFrame());
    QVERIFY(isPlaying(f.view));
    f.scheduler->advance(1ms);
    QVERIFY(f.view.hasRevealedFirstFrame());
    QCOMPARE(revealed.count(), 1);
    QCOMPARE(isPlaying(f.view), keepsPlaying);
    if (!keepsPlaying)
        QCOMPARE(f.view.player()->playbackState(), QMediaPlayer::PausedState);
}

void BackgroundPlayerTest::pausesHalfASecondAfterItsSlotIsHidden() {
    Fixture f;
    f.settle(clip("Rain", 2), true);
    QVERIFY(isPlaying(f.view));

    f.view.setKeepsPlaying(false);
    QVERIFY(isPlaying(f.view)); // it plays on while its slot fades out
    f.scheduler->advance(499ms);
    QVERIFY(isPlaying(f.view));
    f.scheduler->advance(1ms);
    QCOMPARE(f.view.player()->playbackState(), QMediaPlayer::PausedState);
    QVERIFY(f.view.hasRevealedFirstFrame());
}

void BackgroundPlayerTest::showingTheSlotAgainCancelsThePause() {
    Fixture f;
    f.settle(clip("Rain", 2), true);
    f.view.setKeepsPlaying(false);
    f.scheduler->advance(300ms);
    f.view.setKeepsPlaying(true);
    f.scheduler->advance(1s);
    QVERIFY(isPlaying(f.view));

    // Hidden, shown and hidden again: only the last pause counts, half a second after it.
    f.view.setKeepsPlaying(false);
    f.scheduler->advance(300ms);
    f.view.setKeepsPlaying(true);
    f.view.setKeepsPlaying(false);
    f.scheduler->advance(300ms);
    QVERIFY(isPlaying(f.view));
    f.scheduler->advance(200ms);
    QCOMPARE(f.view.player()->playbackState(), QMediaPlayer::PausedState);
}

void BackgroundPlayerTest::sameClipChangesNothing() {
    Fixture f;
    f.settle(clip("Rain", 2), true);
    QMediaPlayer* player = f.view.player();
    f.view.configure(clip("Rain", 2));
    QCOMPARE(f.view.player(), player);
    QCOMPARE(f.view.sourceChangeCount(), 1);
    QVERIFY(f.view.hasRevealedFirstFrame());
    QCOMPARE(f.scheduler->pendingCount(), std::size_t(0));
    QVERIFY(isPlaying(f.view));
}

void BackgroundPlayerTest::anotherClipReloadsAndRevealsAgain() {
    Fixture f;
    f.settle(clip("Rain", 2), false);
    QMediaPlayer* player = f.view.player();

    f.view.configure(clip("Fog", 5));
    QCOMPARE(f.view.player(), player); // the same player takes the new clip
    QCOMPARE(player->source(), clip("Fog", 5).source);
    QCOMPARE(f.view.sourceChangeCount(), 2);
    QVERIFY(!f.view.hasRevealedFirstFrame());
    QVERIFY(isPlaying(f.view)); // plays until revealed, then holds its first frame
    f.scheduler->advance(500ms);
    QVERIFY(f.view.hasRevealedFirstFrame());
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
}

void BackgroundPlayerTest::newLoopLengthRestartsWithoutReloading() {
    Fixture f;
    f.settle(clip("Sunny", 6), true);
    f.view.configure(clip("Sunny", 3));
    QCOMPARE(f.view.sourceChangeCount(), 1);
    QVERIFY(!f.view.hasRevealedFirstFrame());
    f.scheduler->advance(500ms);
    QVERIFY(f.view.hasRevealedFirstFrame());
    QVERIFY(isPlaying(f.view));
}

// A playing clip is paused and left to rest for a moment before the new one replaces it.
void BackgroundPlayerTest::playingClipIsPausedBeforeItIsSwapped() {
    Fixture f;
    f.settle(clip("Rain", 2), true);
    QMediaPlayer* player = f.view.player();
    f.view.configure(clip("Fog", 5));
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(player->source(), clip("Rain", 2).source);
    QVERIFY(f.view.isLoadPending());
    QVERIFY(!f.view.hasRevealedFirstFrame());

    // Shown or hidden meanwhile, the old clip stays paused.
    f.view.setKeepsPlaying(false);
    f.view.setKeepsPlaying(true);
    f.scheduler->advance(LoopingPlayerUIView::swapDelay - 1ms);
    QCOMPARE(player->playbackState(), QMediaPlayer::PausedState);
    QCOMPARE(player->source(), clip("Rain", 2).source);

    f.scheduler->advance(1ms);
    QVERIFY(!f.view.isLoadPending());
    QCOMPARE(player->source(), clip("Fog", 5).source);
    QCOMPARE(f.view.sourceChangeCount(), 2);
    QVERIFY(isPlaying(f.view));
    f.scheduler->advance(LoopingPlayerUIView::revealDelay - 1ms);
    QVERIFY(!f.view.hasRevealedFirstFrame());
    f.scheduler->advance(1ms);
    QVERIFY(f.view.hasRevealedFirstFrame());

    // Right after its swap the clip is still loading: the next one waits for it, then loads.
    f.view.configure(clip("Thunder", 4));
    QVERIFY(QTest::qWaitFor([&] {
        f.scheduler->advance(LoopingPlayerUIView::swapDelay);
        return !f.view.isLoadPending();
    }));
    QCOMPARE(player->source(), clip("Thunder", 4).source);
    QCOMPARE(f.view.sourceChangeCount(), 3);

    // Changing the mind before the swap: only the last clip loads.
    f.view.configure(clip("Windy", 4));
    f.view.configure(clip("Sunny", 6));
    QVERIFY(QTest::qWaitFor([&] {
        f.scheduler->advance(LoopingPlayerUIView::swapDelay);
        return !f.view.isLoadPending();
    }));
    QCOMPARE(player->source(), clip("Sunny", 6).source);
    QCOMPARE(f.view.sourceChangeCount(), 4);
}

void BackgroundPlayerTest::missingClipLeavesTheStill() {
    QTemporaryDir empty;
    Fixture f;
    f.view.configure(BackgroundClip{QUrl::fromLocalFile(empty.filePath("Sunny.mp4")), 6});
    f.view.setKeepsPlaying(true);
    QVERIFY(!f.view.hasPlayer());
    f.scheduler->advance(1s);
    QVERIFY(!f.view.hasRevealedFirstFrame());
    QVERIFY(!f.view.hasPlayer());

    // A resource URL that is not a file, and one inside the app that does not exist, are missing too.
    f.view.configure(BackgroundClip{QUrl(QStringLiteral("qrc:/kivo/video/Sunny.mp4")), 6});
    f.view.configure(BackgroundClip{QUrl(QStringLiteral("https://example.invalid/Sunny.mp4")), 6});
    QVERIFY(!f.view.hasPlayer());
}

void BackgroundPlayerTest::missingClipAfterAnotherPausesIt() {
    QTemporaryDir empty;
    Fixture f;
    f.view.configure(clip("Rain", 2));
    f.view.setKeepsPlaying(true);
    f.scheduler->advance(200ms); // the reveal is still pending

    f.view.configure(BackgroundClip{QUrl::fromLocalFile(empty.filePath("Rain.mp4")), 2});
    QCOMPARE(f.view.player()->playbackState(), QMediaPlayer::PausedState);
    f.scheduler->advance(1s);
    QVERIFY(!f.view.hasRevealedFirstFrame()); // the old clip's reveal was called off
    // Shown again, it still does not play the old clip behind the still.
    f.view.setKeepsPlaying(false);
    f.view.setKeepsPlaying(true);
    QCOMPARE(f.view.player()->playbackState(), QMediaPlayer::PausedState);
}

void BackgroundPlayerTest::foregroundRule_data() {
    QTest::addColumn<bool>("keepsPlaying");
    QTest::addColumn<bool>("revealedBefore");
    QTest::addColumn<bool>("playsAfter");
    QTest::newRow("visible, revealed") << true << true << true;
    QTest::newRow("hidden, revealed") << false << true << false;
    QTest::newRow("hidden, not yet revealed") << false << false << true;
    QTest::newRow("visible, not yet revealed") << true << false << true;
}

// Returning to the foreground plays what is visible and what has not shown its first frame yet.
void BackgroundPlayerTest::foregroundRule() {
    QFETCH(bool, keepsPlaying);
    QFETCH(bool, revealedBefore);
    QFETCH(bool, playsAfter);
    Fixture f;
    f.view.configure(clip("Rain", 2));
    f.view.setKeepsPlaying(keepsPlaying);
    if (revealedBefore)
        f.scheduler->advance(500ms);

    f.view.setPlaybackAllowed(false);
    QVERIFY(!isPlaying(f.view));
    f.view.setPlaybackAllowed(true);
    QCOMPARE(isPlaying(f.view), playsAfter);
}

void BackgroundPlayerTest::releaseDropsThePlayerAndItsReveal() {
    Fixture f;
    f.view.configure(clip("Rain", 2));
    f.view.setKeepsPlaying(false);
    QSignalSpy players(&f.view, &LoopingPlayerUIView::hasPlayerChanged);
    f.view.release();
    QVERIFY(!f.view.hasPlayer());
    QCOMPARE(players.count(), 1);
    f.scheduler->advance(1s);
    QVERIFY(!f.view.hasRevealedFirstFrame());

    // The same clip afterwards is a new start.
    f.view.configure(clip("Rain", 2));
    QVERIFY(f.view.hasPlayer());
    QCOMPARE(f.view.player()->source(), clip("Rain", 2).source);
}

void BackgroundPlayerTest::pendingDelaysOutliveNothing() {
    auto scheduler = std::make_shared<ManualScheduler>();
    {
        LoopingPlayerUIView view(scheduler);
        view.setPlaybackAllowed(true);
        view.configure(clip("Rain", 2));
        view.setKeepsPlaying(true);
        scheduler->advance(500ms);
        view.setKeepsPlaying(false);    // a pause is pending
        view.configure(clip("Fog", 5)); // and a reveal
    }
    QCOMPARE(scheduler->pendingCount(), std::size_t(2));
    scheduler->advance(1s); // both find their player gone and do nothing
    QCOMPARE(scheduler->pendingCount(), std::size_t(0));
}

// The loop covers only the catalogue's length: a longer clip is taken back to its start there.
void BackgroundPlayerTest::loopsTheClipsFirstSeconds() {
    Fixture f;
    f.view.configure(clip("Sunny", 1.0)); // the Sunny clip runs 6 s
    f.view.setKeepsPlaying(true);
    QMediaPlayer* player = f.view.player();
    qint64 highest = 0;
    bool wrapped = false;
    connect(player, &QMediaPlayer::positionChanged, this, [&](qint64 position) {
        if (position < highest && highest >= 900)
            wrapped = true;
        highest = std::max(highest, position);
    });
    QTRY_VERIFY_WITH_TIMEOUT(wrapped, 10000);
    QVERIFY2(highest < 1500, qPrintable(QString::number(highest)));
}

// ---- slots ----------------------------------------------------------------------------------------

namespace {

struct Slots {
    BackgroundPages pages;
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    BackgroundPlayback playback;
    Slots() {
        playback.setScheduler(scheduler);
        playback.setPages(pages.model());
        playback.setStarted(true);
    }
    QVariant role(int slot, BackgroundPlayback::Role role) const {
        return playback.data(playback.index(slot), role);
    }
    std::vector<int> pageIndices() const {
        std::vector<int> result;
        for (int slot = 0; slot < 3; ++slot)
            result.push_back(role(slot, BackgroundPlayback::PageIndexRole).toInt());
        return result;
    }
    LoopingPlayerUIView* visiblePlayer() const { return playback.player(playback.visibleSlotIndex()); }
    // Moves virtual time on until every slot has swapped to its clip (each swap waits for the old clip
    // to finish loading in the media backend's own threads).
    bool swapsDone() {
        return QTest::qWaitFor([this] {
            scheduler->advance(LoopingPlayerUIView::swapDelay);
            return !playback.hasPendingLoads();
        });
    }
};

// Changes of the pages model reach the slots once the current burst of changes is over.
void settle() {
    QCoreApplication::processEvents();
}

} // namespace

void BackgroundPlayerTest::slotsFollowThePager() {
    Slots s;
    s.pages.appendCodes({1, 12, 11, 15, 2});
    settle();
    QCOMPARE(s.pageIndices(), (std::vector<int>{0, 1, -1}));
    QCOMPARE(s.playback.visibleSlotIndex(), 0);
    QCOMPARE(s.role(0, BackgroundPlayback::VideoRole).toUrl(), clipUrl("Sunny.mp4"));
    QCOMPARE(s.role(1, BackgroundPlayback::VideoRole).toUrl(), clipUrl("Rain.mp4"));
    QCOMPARE(s.role(1, BackgroundPlayback::VideoLoopRole).toDouble(), 2.0);
    QCOMPARE(s.role(1, BackgroundPlayback::StillRole).toUrl(), QUrl("qrc:/kivo/stills/Rain.jpg"));
    QCOMPARE(s.role(1, BackgroundPlayback::PageIdRole).toString(),
             s.pages.model()->get(1).value("pageId").toString());
    QVERIFY(s.role(0, BackgroundPlayback::IsVisibleSlotRole).toBool());
    QVERIFY(!s.role(1, BackgroundPlayback::IsVisibleSlotRole).toBool());

    s.playback.setCurrentIndex(1);
    QCOMPARE(s.pageIndices(), (std::vector<int>{0, 1, 2}));
    QCOMPARE(s.playback.visibleSlotIndex(), 1);
    s.playback.setCurrentIndex(2);
    QCOMPARE(s.pageIndices(), (std::vector<int>{3, 1, 2}));
    QCOMPARE(s.playback.visibleSlotIndex(), 2);
    QVERIFY(s.playback.player(0)->clip() == BackgroundClip({clipUrl("Thunder.mp4"), 4}));
    QVERIFY(s.playback.player(2)->clip() == BackgroundClip({clipUrl("Fog.mp4"), 5}));
}

void BackgroundPlayerTest::pageWithoutWeatherShowsNothing() {
    Slots s;
    s.pages.append(1);
    s.pages.appendWithoutWeather();
    settle();
    QCOMPARE(s.pageIndices(), (std::vector<int>{0, 1, -1}));
    QVERIFY(s.role(0, BackgroundPlayback::ShowsRole).toBool());
    QVERIFY(!s.role(1, BackgroundPlayback::ShowsRole).toBool());
    QVERIFY(s.role(1, BackgroundPlayback::StillRole).toUrl().isEmpty());
    QVERIFY(s.role(1, BackgroundPlayback::VideoRole).toUrl().isEmpty());
    QVERIFY(!s.playback.player(1)->hasPlayer());
    QCOMPARE(s.playback.playerCount(), 1);
}

void BackgroundPlayerTest::pageWithoutCurrentConditionsShowsSunny() {
    Slots s;
    s.pages.append(std::nullopt);
    settle();
    QVERIFY(s.role(0, BackgroundPlayback::ShowsRole).toBool());
    QCOMPARE(s.role(0, BackgroundPlayback::StillRole).toUrl(), QUrl("qrc:/kivo/stills/Sunny.jpg"));
    QVERIFY(s.playback.player(0)->clip() == BackgroundClip({clipUrl("Sunny.mp4"), 6}));
    QVERIFY(isPlaying(*s.playback.player(0)));
}

void BackgroundPlayerTest::onlyTheVisibleSlotKeepsPlaying() {
    Slots s;
    s.pages.appendCodes({1, 12, 11, 15, 2});
    settle();
    s.playback.setCurrentIndex(1);
    s.scheduler->advance(500ms);
    for (int slot = 0; slot < 3; ++slot) {
        QCOMPARE(s.playback.player(slot)->keepsPlaying(), slot == 1);
        QCOMPARE(isPlaying(*s.playback.player(slot)), slot == 1);
        QVERIFY(s.playback.player(slot)->hasRevealedFirstFrame());
    }

    // The page that was left plays on while it fades out, then pauses; the new one plays at once.
    s.playback.setCurrentIndex(2);
    QVERIFY(isPlaying(*s.playback.player(1)));
    QVERIFY(isPlaying(*s.playback.player(2)));
    s.scheduler->advance(500ms);
    QVERIFY(!isPlaying(*s.playback.player(1)));
    QVERIFY(isPlaying(*s.playback.player(2)));
}

void BackgroundPlayerTest::nothingStartsBeforeTheFirstFrame() {
    BackgroundPages pages;
    pages.appendCodes({1, 12, 11});
    BackgroundPlayback playback;
    auto scheduler = std::make_shared<ManualScheduler>();
    playback.setScheduler(scheduler);
    playback.setPages(pages.model());
    playback.setCurrentIndex(1);
    QCOMPARE(playback.playerCount(), 0);
    QCOMPARE(playback.sourceChangeCount(), 0);
    QCOMPARE(scheduler->pendingCount(), std::size_t(0));

    playback.setStarted(true);
    QCOMPARE(playback.playerCount(), 3);
    QVERIFY(isPlaying(*playback.player(playback.visibleSlotIndex())));
}

void BackgroundPlayerTest::backgroundPausesAndForegroundResumes() {
    Slots s;
    s.pages.appendCodes({1, 12, 11});
    settle();
    s.playback.setCurrentIndex(1);
    s.scheduler->advance(500ms);

    s.playback.setActive(false);
    for (int slot = 0; slot < 3; ++slot)
        QVERIFY(!isPlaying(*s.playback.player(slot)));
    // A swipe while in the background (a link opened another page) plays nothing yet.
    s.playback.setCurrentIndex(2);
    QVERIFY(!isPlaying(*s.visiblePlayer()));

    s.playback.setActive(true);
    QVERIFY(isPlaying(*s.visiblePlayer()));
    s.scheduler->advance(500ms);
    for (int slot = 0; slot < 3; ++slot)
        QCOMPARE(isPlaying(*s.playback.player(slot)), slot == s.playback.visibleSlotIndex());
}

void BackgroundPlayerTest::neverMoreThanThreePlayers() {
    Slots s;
    int most = 0;
    connect(&s.playback, &BackgroundPlayback::playerCountChanged, this,
            [&] { most = std::max(most, int(s.playback.findChildren<QMediaPlayer*>().size())); });
    s.pages.appendCodes(kNineClipCodes);
    settle();
    const std::vector<int> path = {0, 1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 3, 0, 8, 4, 5, 4};
    for (int page : path) {
        s.playback.setCurrentIndex(page);
        s.scheduler->advance(250ms);
        QVERIFY(s.playback.findChildren<QMediaPlayer*>().size() <= 3);
        QCOMPARE(s.visiblePlayer()->clip()->source,
                 s.role(s.playback.visibleSlotIndex(), BackgroundPlayback::VideoRole).toUrl());
    }
    QVERIFY(most <= 3);
    QCOMPARE(s.playback.playerCount(), 3);
}

// At the first and last page the far slot is emptied and refilled with the same clip on every swipe;
// it keeps its player and clip, so the swipes load nothing.
void BackgroundPlayerTest::pagerEndsReuseTheirPlayer() {
    Slots s;
    s.pages.appendCodes(kNineClipCodes);
    settle();
    s.playback.setCurrentIndex(1);
    s.scheduler->advance(1s);
    const int loaded = s.playback.sourceChangeCount();
    QCOMPARE(loaded, 3);
    for (int round = 0; round < 4; ++round) {
        s.playback.setCurrentIndex(0);
        s.scheduler->advance(600ms);
        QCOMPARE(s.playback.playerCount(), 3);
        s.playback.setCurrentIndex(1);
        s.scheduler->advance(600ms);
    }
    QCOMPARE(s.playback.sourceChangeCount(), loaded);
    QVERIFY(isPlaying(*s.visiblePlayer()));
}

// A page removed before the index follows: the count and then the index change, and the window moves
// once, without emptying its slots in between.
void BackgroundPlayerTest::removalAndIndexMoveOnce() {
    Slots s;
    s.pages.appendCodes(kNineClipCodes);
    settle();
    s.playback.setCurrentIndex(8);
    QVERIFY(s.swapsDone());
    s.scheduler->advance(1s);
    const int loaded = s.playback.sourceChangeCount();
    QSignalSpy players(&s.playback, &BackgroundPlayback::playerCountChanged);

    s.pages.remove(8);
    s.playback.setCurrentIndex(7);
    settle();
    QVERIFY(s.swapsDone());
    QCOMPARE(players.count(), 0);
    QCOMPARE(s.playback.sourceChangeCount(), loaded + 1); // the new neighbour, page 6
    QCOMPARE(s.visiblePlayer()->clip()->source, clipUrl("Thunder.mp4"));
    QVERIFY(isPlaying(*s.visiblePlayer()));
}

void BackgroundPlayerTest::noPagesReleasesEveryPlayer() {
    Slots s;
    s.pages.appendCodes({1, 12});
    settle();
    QCOMPARE(s.playback.playerCount(), 2);
    s.pages.remove(1);
    s.pages.remove(0);
    settle();
    QCOMPARE(s.playback.playerCount(), 0);
    QCOMPARE(s.pageIndices(), (std::vector<int>{-1, -1, -1}));
}

void BackgroundPlayerTest::weatherArrivingShowsTheBackground() {
    Slots s;
    s.pages.appendWithoutWeather();
    settle();
    QVERIFY(!s.role(0, BackgroundPlayback::ShowsRole).toBool());
    QSignalSpy changed(&s.playback, &QAbstractItemModel::dataChanged);

    s.pages.setIconCode(0, 12);
    settle();
    QVERIFY(s.role(0, BackgroundPlayback::ShowsRole).toBool());
    QCOMPARE(s.role(0, BackgroundPlayback::VideoRole).toUrl(), clipUrl("Rain.mp4"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(isPlaying(*s.playback.player(0)));
}

QTEST_MAIN(BackgroundPlayerTest)
#include "background_player_test.moc"
