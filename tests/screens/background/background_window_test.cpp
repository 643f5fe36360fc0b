// The three-slot window that decides which pages have a background clip loaded.

#include "background_playback_window.h"

#include <QTest>

#include <vector>

using kivo::background::BackgroundPlaybackWindow;

namespace {

struct Step {
    int page;
    int count;
};
using SlotPages = std::array<std::optional<int>, 3>;
struct Expected {
    SlotPages pages;
    int visible;
};

constexpr std::optional<int> none = std::nullopt;

QString describe(const BackgroundPlaybackWindow& window) {
    QStringList parts;
    for (const auto& page : window.locationIndices)
        parts << (page ? QString::number(*page) : QStringLiteral("-"));
    return QStringLiteral("{%1} visible %2")
        .arg(parts.join(QLatin1Char(',')), QString::number(window.visibleSlotIndex));
}

QString describe(const Expected& expected) {
    BackgroundPlaybackWindow window;
    window.locationIndices = expected.pages;
    window.visibleSlotIndex = expected.visible;
    return describe(window);
}

} // namespace

Q_DECLARE_METATYPE(std::vector<Step>)
Q_DECLARE_METATYPE(std::vector<Expected>)

class BackgroundWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsEmpty();
    void update_data();
    void update();
    void neighboursNeverReload_data();
    void neighboursNeverReload();
    void everyPageNearTheVisibleOneIsLoaded_data();
    void everyPageNearTheVisibleOneIsLoaded();
};

void BackgroundWindowTest::startsEmpty() {
    const BackgroundPlaybackWindow window;
    QCOMPARE(window.locationIndices, (SlotPages{none, none, none}));
    QCOMPARE(window.visibleSlotIndex, 0);
    BackgroundPlaybackWindow moved;
    moved.update(1, 3);
    moved.reset();
    QVERIFY(moved == window);
}

// Each row is a sequence of window updates from the empty window, with the window after every step.
void BackgroundWindowTest::update_data() {
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<std::vector<Expected>>("expected");

    QTest::newRow("one page") << std::vector<Step>{{0, 1}} << std::vector<Expected>{{{0, none, none}, 0}};
    QTest::newRow("two pages, second visible")
        << std::vector<Step>{{1, 2}} << std::vector<Expected>{{{1, 0, none}, 0}};
    QTest::newRow("five pages, 0 then 1 then 2")
        << std::vector<Step>{{0, 5}, {1, 5}, {2, 5}}
        << std::vector<Expected>{{{0, 1, none}, 0}, {{0, 1, 2}, 1}, {{3, 1, 2}, 2}};
    QTest::newRow("five pages, on to the last and back")
        << std::vector<Step>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {3, 5}, {2, 5}}
        << std::vector<Expected>{{{0, 1, none}, 0}, {{0, 1, 2}, 1}, {{3, 1, 2}, 2}, {{3, 4, 2}, 0},
                                 {{3, 4, none}, 1}, {{3, 4, 2}, 0}, {{3, 1, 2}, 2}};
    QTest::newRow("jump far: the visible slot takes the page, the others its neighbours")
        << std::vector<Step>{{0, 9}, {7, 9}} << std::vector<Expected>{{{0, 1, none}, 0}, {{7, 6, 8}, 0}};
    QTest::newRow("jump far from the middle: the visible slot is reused")
        << std::vector<Step>{{0, 9}, {1, 9}, {6, 9}}
        << std::vector<Expected>{{{0, 1, none}, 0}, {{0, 1, 2}, 1}, {{5, 6, 7}, 1}};
    QTest::newRow("jump to a neighbour's neighbour keeps the shared page")
        << std::vector<Step>{{3, 9}, {5, 9}} << std::vector<Expected>{{{3, 2, 4}, 0}, {{5, 6, 4}, 0}};
    QTest::newRow("no pages") << std::vector<Step>{{0, 3}, {0, 0}}
                              << std::vector<Expected>{{{0, 1, none}, 0}, {{none, none, none}, 0}};
    QTest::newRow("index past the end resets")
        << std::vector<Step>{{1, 3}, {3, 3}}
        << std::vector<Expected>{{{1, 0, 2}, 0}, {{none, none, none}, 0}};
    QTest::newRow("negative index resets") << std::vector<Step>{{1, 3}, {-1, 3}}
                                           << std::vector<Expected>{{{1, 0, 2}, 0}, {{none, none, none}, 0}};
    QTest::newRow("last page removed while visible: the index moves back")
        << std::vector<Step>{{0, 3}, {1, 3}, {2, 3}, {1, 2}}
        << std::vector<Expected>{{{0, 1, none}, 0}, {{0, 1, 2}, 1}, {{none, 1, 2}, 2}, {{0, 1, none}, 1}};
    QTest::newRow("pages appended behind the visible one")
        << std::vector<Step>{{0, 1}, {0, 4}}
        << std::vector<Expected>{{{0, none, none}, 0}, {{0, 1, none}, 0}};
    // SlotPages hold page indices, not pages: after a removal before the visible page the slot that held the
    // new index is shown, and its player is handed the page now at that index.
    QTest::newRow("page removed before the visible one")
        << std::vector<Step>{{3, 9}, {4, 9}, {3, 8}}
        << std::vector<Expected>{{{3, 2, 4}, 0}, {{3, 5, 4}, 2}, {{3, 2, 4}, 0}};
    QTest::newRow("the same update twice changes nothing")
        << std::vector<Step>{{4, 9}, {4, 9}} << std::vector<Expected>{{{4, 3, 5}, 0}, {{4, 3, 5}, 0}};
}

void BackgroundWindowTest::update() {
    QFETCH(std::vector<Step>, steps);
    QFETCH(std::vector<Expected>, expected);
    QCOMPARE(steps.size(), expected.size());

    BackgroundPlaybackWindow window;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        window.update(steps[i].page, steps[i].count);
        QVERIFY2(window.locationIndices == expected[i].pages &&
                     window.visibleSlotIndex == expected[i].visible,
                 qPrintable(QStringLiteral("step %1 (page %2 of %3): got %4, want %5")
                                .arg(i)
                                .arg(steps[i].page)
                                .arg(steps[i].count)
                                .arg(describe(window), describe(expected[i]))));
    }
}

void BackgroundWindowTest::neighboursNeverReload_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("first two of five") << 5 << 0 << 1;
    QTest::newRow("middle of nine") << 9 << 4 << 5;
    QTest::newRow("last two of nine") << 9 << 8 << 7;
    QTest::newRow("two pages") << 2 << 1 << 0;
}

// Swiping back and forth between two neighbours keeps both of their slots: the swipe only moves the
// visible slot between them. (The third slot follows the far neighbour of whichever page is visible.)
void BackgroundWindowTest::neighboursNeverReload() {
    QFETCH(int, count);
    QFETCH(int, first);
    QFETCH(int, second);

    BackgroundPlaybackWindow window;
    window.update(first, count);
    const auto slotOf = [&](int page) {
        return int(std::find(window.locationIndices.begin(), window.locationIndices.end(), page) -
                   window.locationIndices.begin());
    };
    const int firstSlot = slotOf(first);
    const int secondSlot = slotOf(second);
    QVERIFY(firstSlot < 3 && secondSlot < 3);
    for (int round = 0; round < 6; ++round) {
        const int page = round % 2 == 0 ? second : first;
        window.update(page, count);
        QCOMPARE(window.locationIndices[std::size_t(firstSlot)], first);
        QCOMPARE(window.locationIndices[std::size_t(secondSlot)], second);
        QCOMPARE(window.visibleSlotIndex, page == first ? firstSlot : secondSlot);
    }
}

void BackgroundWindowTest::everyPageNearTheVisibleOneIsLoaded_data() {
    QTest::addColumn<int>("count");
    for (int count : {1, 2, 3, 4, 9})
        QTest::addRow("%d pages", count) << count;
}

// Whatever path the pager takes, after each move the visible slot holds the visible page, its neighbours
// are loaded, no page is loaded twice, and only a page that left the neighbourhood made room for another.
void BackgroundWindowTest::everyPageNearTheVisibleOneIsLoaded() {
    QFETCH(int, count);
    BackgroundPlaybackWindow window;
    // A fixed walk through every page with jumps of 1, 2 and more, both ways.
    std::vector<int> path;
    for (int i = 0; i < 40; ++i)
        path.push_back((i * 7 + (i / 3) * 2) % count);

    for (int page : path) {
        const SlotPages before = window.locationIndices;
        window.update(page, count);
        QCOMPARE(window.locationIndices[std::size_t(window.visibleSlotIndex)], page);
        for (int wanted : {page - 1, page, page + 1}) {
            if (wanted < 0 || wanted >= count)
                continue;
            QVERIFY2(std::count(window.locationIndices.begin(), window.locationIndices.end(), wanted) == 1,
                     qPrintable(
                         QStringLiteral("page %1 near %2: %3").arg(wanted).arg(page).arg(describe(window))));
        }
        for (std::size_t slot = 0; slot < 3; ++slot) {
            const auto& held = window.locationIndices[slot];
            if (held)
                QVERIFY(std::abs(*held - page) <= 1);
            // A slot that still holds a wanted page was not touched.
            if (before[slot] && std::abs(*before[slot] - page) <= 1 && *before[slot] < count)
                QCOMPARE(held, before[slot]);
        }
    }
}

QTEST_APPLESS_MAIN(BackgroundWindowTest)
#include "background_window_test.moc"
