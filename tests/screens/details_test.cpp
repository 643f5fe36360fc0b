// The daily and hourly sheets over models built from the Lisbon snapshot: where they land, how many dots
// they show, and that only the close button or Escape closes them.

#include "home/detail_view_models.h"
#include "page_fixtures.h"
#include "screen_support.h"
#include "support/in_memory_preferences.h"

#include <QQmlProperty>
#include <QSignalSpy>

using namespace kivo;
using namespace kivo::home;
using namespace kivo::test;

namespace {

// Lisbon with `days` daily entries and `hours` hourly entries, the fixture's entries repeated.
WeatherData lisbonWith(int days, int hours) {
    // Starts from the full Lisbon fixture, so only the two forecast lists differ from it.
    WeatherData data = lisbon();
    auto& daily = data.dailyForecast->forecast.daily;
    // The copy must be taken before clear(), because the loop reads its entries from it; day i
    // copies template entry i modulo the template size, so with 8 entries day 10 copies entry 2.
    const auto dayTemplate = daily;
    daily.clear();
    for (int i = 0; i < days; ++i)
        daily.push_back(dayTemplate[std::size_t(i) % dayTemplate.size()]);
    // The same repetition for the hours: asking for 24 hours from a 10-entry template gives the
    // template twice and then its first 4 entries again.
    auto& hourly = data.hourlyForecast->forecast.hourly;
    const auto hourTemplate = hourly;
    hourly.clear();
    for (int i = 0; i < hours; ++i)
        hourly.push_back(hourTemplate[std::size_t(i) % hourTemplate.size()]);
    return data;
}

// KIVO_SCREENS_TEST_DIR is a string literal joined at compile time to the file name, so the host
// QML is read from the test directory on disk and not from resources.
QUrl hostUrl() {
    return QUrl::fromLocalFile(QStringLiteral(KIVO_SCREENS_TEST_DIR "/SheetHost.qml"));
}

} // namespace

// One InMemoryPreferences instance is shared by every view model that the tests of this object
// build.
class DetailsTest : public QObject {
    Q_OBJECT

    InMemoryPreferences prefs;

    // Opens `sheet` ("daily" or "hourly") with `model` and waits until it has landed.
    QQuickItem* open(QQuickView& view, const char* sheet, QObject* model) {
        // Returns nullptr when the host has no item of that name, so each caller checks it with
        // QVERIFY.
        QQuickItem* item = findItem(view, sheet);
        if (!item)
            return nullptr;
        // The model is assigned before open() is invoked, so the sheet opens with its data;
        // nothing here waits, and callers poll with QTRY_* until the sheet has landed.
        item->setProperty("viewModel", QVariant::fromValue(model));
        QMetaObject::invokeMethod(item, "open");
        return item;
    }

    // The -2 that stands for a missing pager is below any index, -1 included, so a sheet without a
    // pager never passes a comparison by accident.
    static int pagerIndex(QQuickItem* sheet) {
        auto* pager = findIn(sheet, QStringLiteral("pager"));
        return pager ? pager->property("currentIndex").toInt() : -2;
    }

private slots:
    void dailySheetLandsOnTheSelectedDay_data() {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("expected");
        QTest::newRow("row 3 of 15") << 15 << 3 << 3;
        QTest::newRow("first row") << 15 << 0 << 0;
        QTest::newRow("last row") << 15 << 14 << 14;
        // A selection of 20 with only 3 days falls back to the first page, index 0, instead of
        // past the end.
        QTest::newRow("beyond the document") << 3 << 20 << 0;
    }
    void dailySheetLandsOnTheSelectedDay() {
        QFETCH(int, days);
        QFETCH(int, selected);
        QFETCH(int, expected);
        auto view = showQml(hostUrl());
        QVERIFY(view);
        // The model gets the document, the selected row and the fixed test time kNow; 20 hours is
        // enough for each day page to have hourly data.
        DailyViewModel model(prefs, lisbonWith(days, 20), selected, kNow);
        QQuickItem* sheet = open(*view, "daily", &model);
        QVERIFY(sheet);
        // Polled, because the pager only reaches the selected page some time after open() is
        // called.
        QTRY_COMPARE(pagerIndex(sheet), expected);
        // The view model's active tab follows the pager, so both report the same index.
        QCOMPARE(model.activeTabIndex(), expected);
        auto* dots = findIn(sheet, QStringLiteral("sheetDots"));
        QVERIFY(dots && dots->isVisible());
        // The daily indicator draws one dot per day, 15 for 15 days, and has no cap like the
        // hourly one.
        QCOMPARE(dots->property("count").toInt(), days);
        QCOMPARE(dots->property("currentIndex").toInt(), expected);
        QCOMPARE(findItem(*view, "sheetTitle")->property("text").toString(), QStringLiteral("Daily details"));
        // The page on screen is the selected day, with its six tiles.
        const auto pages = visibleItems(*view, QStringLiteral("dailyPage%1").arg(expected));
        QCOMPARE(pages.size(), 1);
        // Polled until the page's left edge reaches the scene's origin, meaning the slide onto the
        // selected page has finished.
        QTRY_COMPARE(pages.first()->mapToScene({0, 0}).x(), 0.0);
        const auto grid = findIn(pages.first(), QStringLiteral("tileGrid"));
        QVERIFY(grid);
        QCOMPARE(grid->property("tileCount").toInt(), 6);
    }

    void theDayPageDrawsItsHoursAsACurve() {
        auto view = showQml(hostUrl());
        QVERIFY(view);
        DailyViewModel model(prefs, lisbonWith(3, 20), 0, kNow);
        QQuickItem* sheet = open(*view, "daily", &model);
        QTRY_COMPARE(pagerIndex(sheet), 0);
        auto* page = findIn(sheet, QStringLiteral("dailyPage0"));
        QVERIFY(page);
        auto* curve = findIn(page, QStringLiteral("temperatureCurve"));
        QVERIFY(curve);
        const int points = curve->property("pointCount").toInt();
        auto* days = qobject_cast<PresentedListModel*>(model.days());
        // The curve draws one point for each entry of the day's "temperatureCurve" list in the
        // model, and it is only shown when that list has more than one point.
        QCOMPARE(points, days->get(0).value(QStringLiteral("temperatureCurve")).toList().size());
        QCOMPARE(curve->isVisible(), points > 1);
    }

    void aSnapshotWithoutDaysShowsNoIndicator() {
        auto view = showQml(hostUrl());
        QVERIFY(view);
        WeatherData data = lisbon();
        // With the daily forecast gone there are no days, so the selected index 3 points at
        // nothing; the sheet still opens but hides its dots.
        data.dailyForecast.reset();
        DailyViewModel model(prefs, data, 3, kNow);
        QQuickItem* sheet = open(*view, "daily", &model);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        QVERIFY(!findIn(sheet, QStringLiteral("sheetDots"))->isVisible());
    }

    void hourlyIndicatorShowsAtMostTwelveDots_data() {
        QTest::addColumn<int>("hours");
        QTest::addColumn<int>("dots");
        QTest::addColumn<bool>("dotsShown");
        // 24 hours still give 12 dots: the indicator is capped at twelve, while the pager keeps
        // one page per hour.
        QTest::newRow("24 hours") << 24 << 12 << true;
        QTest::newRow("12 hours") << 12 << 12 << true;
        QTest::newRow("5 hours") << 5 << 5 << true;
        // Zero hours leave the pager empty and the indicator both hidden and without dots.
        QTest::newRow("no hours") << 0 << 0 << false;
    }
    void hourlyIndicatorShowsAtMostTwelveDots() {
        QFETCH(int, hours);
        QFETCH(int, dots);
        QFETCH(bool, dotsShown);
        auto view = showQml(hostUrl());
        QVERIFY(view);
        HourlyViewModel model(prefs, lisbonWith(3, hours).hourlyForecast, 0);
        QQuickItem* sheet = open(*view, "hourly", &model);
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->isVisible());
        auto* pager = findIn(sheet, QStringLiteral("pager"));
        QCOMPARE(pager->property("count").toInt(), hours);
        auto* indicator = findIn(sheet, QStringLiteral("sheetDots"));
        QCOMPARE(indicator->isVisible(), dotsShown);
        QCOMPARE(indicator->property("count").toInt(), dots);
        // Looks for dots up to index 29, more than any row's cap, so an indicator that made more
        // items than its count would fail the comparison.
        int drawnDots = 0;
        for (int i = 0; i < 30; ++i)
            drawnDots += findIn(indicator, QStringLiteral("pageDot%1").arg(i)) ? 1 : 0;
        QCOMPARE(drawnDots, dots);
        QCOMPARE(findItem(*view, "sheetTitle") != nullptr, true);
    }

    void theFirstHourReadsToday() {
        auto view = showQml(hostUrl());
        QVERIFY(view);
        HourlyViewModel model(prefs, lisbonWith(3, 24).hourlyForecast, 0);
        QQuickItem* sheet = open(*view, "hourly", &model);
        // Waits for the first page before looking inside it, so hourlyPage0 has been built.
        QTRY_COMPARE(pagerIndex(sheet), 0);
        auto* page = findIn(sheet, QStringLiteral("hourlyPage0"));
        QVERIFY(page);
        QCOMPARE(findIn(page, QStringLiteral("todayLabel"))->property("text").toString(),
                 QStringLiteral("Today"));
        // Only checks that a clock time is shown, since its text depends on the time zone and
        // format.
        QVERIFY(!findIn(page, QStringLiteral("clockTime"))->property("text").toString().isEmpty());
    }

    void swipingPagesWritesTheViewModel() {
        auto view = showQml(hostUrl());
        QVERIFY(view);
        HourlyViewModel model(prefs, lisbonWith(3, 24).hourlyForecast, 0);
        QQuickItem* sheet = open(*view, "hourly", &model);
        QTRY_COMPARE(pagerIndex(sheet), 0);
        // The sheet's slide-in has ended.
        QTRY_VERIFY(sheet->property("settled").toBool());
        drag(*view, {300, 400}, {-220, 0});
        // The swipe of 220 px to the left moves to the next hour, and the view model is told about
        // it before the pager index is read.
        QTRY_COMPARE(model.activeTabIndex(), 1);
        QTRY_COMPARE(pagerIndex(sheet), 1);
        // The keyboard pages too.
        QTRY_VERIFY(!findIn(sheet, QStringLiteral("pager"))->property("moving").toBool());
        QTest::keyClick(view.get(), Qt::Key_Right);
        QTRY_COMPARE(model.activeTabIndex(), 2);
        QTest::keyClick(view.get(), Qt::Key_Left);
        QTRY_COMPARE(model.activeTabIndex(), 1);
    }

    // `settled` is what a screenshot of a sheet waits for: false while the panel slides up, true once it
    // rests at the top with the selected page in place, false again once closed.
    void aSheetSettlesWhenItsSlideEnds_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::newRow("daily") << QStringLiteral("daily");
        QTest::newRow("hourly") << QStringLiteral("hourly");
    }
    void aSheetSettlesWhenItsSlideEnds() {
        QFETCH(QString, sheetName);
        auto view = showQml(hostUrl());
        QVERIFY(view);
        // Both models are built with index 2 selected; only the one named by the row is handed to
        // the sheet.
        DailyViewModel daily(prefs, lisbonWith(15, 24), 2, kNow);
        HourlyViewModel hourly(prefs, lisbonWith(15, 24).hourlyForecast, 2);
        QObject* model = sheetName == QLatin1String("daily") ? static_cast<QObject*>(&daily) : &hourly;
        QQuickItem* sheet = findItem(*view, qPrintable(sheetName));
        QVERIFY(sheet);
        // Before open() the sheet is not settled.
        QVERIFY(!sheet->property("settled").toBool());
        QQuickItem* panel = findIn(sheet, QStringLiteral("sheetPanel"));
        QVERIFY(panel);
        // The model is set but the sheet is not opened yet, so the tracking below is connected
        // before the first frame of the slide.
        sheet->setProperty("viewModel", QVariant::fromValue(model));
        // Each step of the slide until it settles, the panel is still on its way up.
        QList<qreal> panelTops;
        bool openedWhileSliding = true;
        // Each frame of the slide records the panel's top and whether the sheet already reports
        // itself opened; one frame without opened fails the check afterwards.
        const auto tracking = QObject::connect(panel, &QQuickItem::yChanged, sheet, [&] {
            panelTops << panel->y();
            openedWhileSliding = openedWhileSliding && sheet->property("opened").toBool();
        });
        QSignalSpy settledChanges(sheet, SIGNAL(settledChanged()));
        QMetaObject::invokeMethod(sheet, "open");
        // Waits at most 5 seconds for the first change of settled, which turns it true.
        const bool settled = settledChanges.wait(5000);
        // Disconnected before the close, so the frames of the slide away are not recorded.
        QObject::disconnect(tracking);
        QVERIFY2(settled, "the sheet never settled");
        QVERIFY(sheet->property("settled").toBool());
        QVERIFY(openedWhileSliding);
        // More than one frame proves the panel moved; a first top below the rest position of 12
        // proves it started lower on the screen and moved up.
        QVERIFY2(panelTops.size() > 1 && panelTops.first() > 12,
                 qPrintable(QStringLiteral("%1 frames before settling").arg(panelTops.size())));
        QCOMPARE(panel->y(), 12.0);
        // Index 2 was selected, so the page with suffix 2 must be the only one visible and must
        // sit at the scene's left edge.
        const QString page = sheetName + QStringLiteral("Page2");
        const auto pages = visibleItems(*view, page);
        QCOMPARE(pages.size(), 1);
        QCOMPARE(pages.first()->mapToScene({0, 0}).x(), 0.0);

        QMetaObject::invokeMethod(sheet, "close");
        // Checked at once with no polling: closing turns settled false at the start of the slide
        // away, not at its end.
        QVERIFY(!sheet->property("settled").toBool());
    }

    void sheetsCloseOnlyThroughTheirButtonOrEscape_data() {
        QTest::addColumn<QString>("sheetName");
        QTest::newRow("daily") << QStringLiteral("daily");
        QTest::newRow("hourly") << QStringLiteral("hourly");
    }
    void sheetsCloseOnlyThroughTheirButtonOrEscape() {
        QFETCH(QString, sheetName);
        auto view = showQml(hostUrl());
        QVERIFY(view);
        DailyViewModel daily(prefs, lisbonWith(15, 24), 0, kNow);
        HourlyViewModel hourly(prefs, lisbonWith(15, 24).hourlyForecast, 0);
        QObject* model = sheetName == QLatin1String("daily") ? static_cast<QObject*>(&daily) : &hourly;
        QQuickItem* sheet = open(*view, qPrintable(sheetName), model);
        QVERIFY(sheet);
        QSignalSpy closed(sheet, SIGNAL(closed()));
        auto* panel = findIn(sheet, QStringLiteral("sheetPanel"));
        QVERIFY(panel);
        // The slide-in has ended once the panel's bottom meets the window's.
        QTRY_COMPARE(panel->y() + panel->height(), qreal(view->height()));
        const qreal top = panel->y();

        // A swipe down, from the title bar and from the body, leaves the sheet where it is: the panel never
        // follows the finger, and once the finger lifts the sheet is still open with no slide started
        // (a slide away would start at the release, and `settled` turns false while it runs).
        QTRY_VERIFY(sheet->property("settled").toBool());
        // The spy counts every y change of the panel during both drags; any movement at all fails
        // the check.
        QSignalSpy panelMoves(panel, &QQuickItem::yChanged);
        // Each drag goes 500 px down, the first from the title bar and the second from the body.
        drag(*view, {195, 40}, {0, 500});
        drag(*view, {195, 300}, {0, 500});
        QVERIFY(sheet->property("opened").toBool());
        QVERIFY(sheet->property("settled").toBool());
        QCOMPARE(panel->y(), top);
        QCOMPARE(panelMoves.count(), 0);
        QCOMPARE(closed.count(), 0);

        // The close button closes it.
        auto* button = findIn(sheet, QStringLiteral("closeButton"));
        // The button is clicked at its centre in window coordinates, the way a user would press
        // it.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(button));
        QTRY_VERIFY(!sheet->property("opened").toBool());
        // The closed signal fires once per closing; the spy keeps counting, so after Escape it
        // must read 2.
        QCOMPARE(closed.count(), 1);
        // The sheet stays visible while it slides away and is hidden only once that has finished,
        // hence the polling.
        QTRY_VERIFY(!sheet->isVisible());

        // So does Escape.
        QMetaObject::invokeMethod(sheet, "open");
        // open() is called again on the same sheet and model, so Escape is tried on a sheet that
        // has already been closed once.
        QTRY_VERIFY(sheet->property("opened").toBool());
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet->property("opened").toBool());
        QCOMPARE(closed.count(), 2);
    }
};

// QTEST_MAIN builds the application object the QML views need, unlike the plain main used by the
// window test.
QTEST_MAIN(DetailsTest)
#include "details_test.moc"
