/*
 * Checks the home detail view models and the list models behind the home screen, mostly against
 * the Lisbon fixture snapshot with in-memory preferences. Each case builds a model from a
 * WeatherData snapshot and a selected index, or fills a list through setItems or setSource, then
 * reads rows by role name. Device locale facts are installed per test by init and removed by
 * cleanup, so labels follow en_US in Europe/Lisbon unless a test swaps the zone. Redraws are
 * counted with QSignalSpy attached after the model is filled, so only changes from later
 * preference or language updates are counted.
 */
#include "home/detail_view_models.h"
#include "page_fixtures.h"
#include "platform/locale_facts.h"
#include "present/condition_catalogue.h"
#include "present/language_manager.h"
#include "support/in_memory_preferences.h"

#include <QSignalSpy>

#include <QTest>
#include <algorithm>

using namespace kivo;
using namespace kivo::home;

namespace {
using test::deg;
using test::kNow;
using test::lisbon;

// Maps the role name to its number through roleNames, then asks for that row's data; QHash::key
// gives 0 for an unknown name, and a row past the end yields an invalid QVariant, which the
// out-of-range checks rely on.
QVariant role(const QAbstractListModel* model, int row, const QByteArray& name) {
    return model->data(model->index(row), model->roleNames().key(name));
}
} // namespace

// Each private slot is one Qt Test case; m_device keeps the scoped locale facts alive for exactly
// one test, so nothing leaks into the next case whichever way a test ends.
class DetailViewModelsTest : public QObject {
    Q_OBJECT
    std::optional<platform::ScopedLocaleFacts> m_device;

private slots:
    // emplace destroys any facts still held before installing the new ones, so each test starts
    // from the same device.
    void init() { m_device.emplace(platform::localeFactsFor("en_US", "Europe/Lisbon")); }
    void cleanup() { m_device.reset(); }
    void dailySelection_data();
    void dailySelection();
    void hourlySelection_data();
    void hourlySelection();
    void dailyPages();
    void hourlyPages();
    void homeLists();
    void unitChangeRedrawsLists();
    void otherPreferencesLeaveListsAlone();
    void languageChangeRedrawsLists();
    void weekBars_data();
    void weekBars();
    void temperatureLevels_data();
    void temperatureLevels();
    void dayCurveFollowsTheDayStrip();
    void dayPageHalves_data();
    void dayPageHalves();
    void dayPagesAtThePlace();
};

// A selection outside 0 to count-1 falls back to page 0; with the three-day fixture, 3 is already
// out of range just as 20 and -1 are.
void DetailViewModelsTest::dailySelection_data() {
    QTest::addColumn<bool>("hasDaily");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::newRow("row 2") << true << 2 << 3 << 2;
    QTest::newRow("beyond the document") << true << 20 << 3 << 0;
    QTest::newRow("exactly the count") << true << 3 << 3 << 0;
    QTest::newRow("negative") << true << -1 << 3 << 0;
    QTest::newRow("no daily document") << false << 1 << 0 << 0;
}

void DetailViewModelsTest::dailySelection() {
    QFETCH(bool, hasDaily);
    QFETCH(int, selected);
    test::InMemoryPreferences prefs;
    WeatherData data = lisbon();
    if (!hasDaily)
        data.dailyForecast.reset();
    DailyViewModel model(prefs, data, selected, kNow);
    QTEST(model.count(), "count");
    QTEST(model.activeTabIndex(), "index");
    QCOMPARE(model.days()->rowCount(), model.count());
    // The model keeps its own snapshot, which must compare equal to the one it was built from.
    QCOMPARE(*model.cachedData(), data);
}

void DetailViewModelsTest::hourlySelection_data() {
    QTest::addColumn<int>("hours"); // -1: no document
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    // Hourly and daily differ here: with no document the selected index 3 survives though count is
    // 0, while a present but empty document resets it to 0.
    QTest::newRow("no document keeps the index") << -1 << 3 << 0 << 3;
    QTest::newRow("empty document resets") << 0 << 3 << 0 << 0;
    QTest::newRow("24 hours, hour 3") << 24 << 3 << 24 << 3;
    QTest::newRow("24 hours, hour 30") << 24 << 30 << 24 << 0;
}

void DetailViewModelsTest::hourlySelection() {
    QFETCH(int, hours);
    QFETCH(int, selected);
    test::InMemoryPreferences prefs;
    std::optional<HourlyItemForecast> document;
    if (hours >= 0) {
        document.emplace();
        for (int i = 0; i < hours; ++i) {
            Hourly hour;
            // The hour field is zero-padded from i % 24, so i = 3 gives
            // "2026-05-06T03:00:00+01:00".
            hour.date =
                QStringLiteral("2026-05-06T%1:00:00+01:00").arg(i % 24, 2, 10, QChar('0')).toStdString();
            document->forecast.hourly.push_back(hour);
        }
    }
    HourlyViewModel model(prefs, document, selected);
    QTEST(model.count(), "count");
    QTEST(model.activeTabIndex(), "index");
    // hoursToShow stays 12 whatever the document holds.
    QCOMPARE(model.hoursToShow(), 12);
    QSignalSpy spy(&model, &HourlyViewModel::activeTabIndexChanged);
    // Setting the current index emits nothing, and any different one emits once, even past count
    // as in the rows without hours.
    model.setActiveTabIndex(model.activeTabIndex());
    QCOMPARE(spy.count(), 0);
    model.setActiveTabIndex(model.activeTabIndex() + 1);
    QCOMPARE(spy.count(), 1);
}

void DetailViewModelsTest::dailyPages() {
    test::InMemoryPreferences prefs;
    DailyViewModel model(prefs, lisbon(), 0, kNow);
    const auto* days = model.days();
    QCOMPARE(role(days, 0, "weekdayName").toString(), "Wednesday");
    QCOMPARE(role(days, 2, "monthDayText").toString(), "May 8");
    QCOMPARE(role(days, 0, "iconName").toString(), "partlySunnyIcon");
    // Tomorrow's icon comes from its day part's condition, looked up through the catalogue rather
    // than written out.
    QCOMPARE(role(days, 1, "iconName").toString(), present::conditionIcon(4)); // tomorrow's day part
    QCOMPARE(role(days, 0, "maxTemperatureText").toString(), "22" + deg);
    QCOMPARE(role(days, 2, "minTemperatureText").toString(), "0" + deg);
    const auto strip = role(days, 0, "hourlyStrip").toList();
    // Today's strip has 10 cells: "Now" first, then hours in the device's 12-hour style starting
    // at 3PM.
    QCOMPARE(strip.size(), 10);
    QCOMPARE(strip[0].toMap()["label"].toString(), "Now");
    QCOMPARE(strip[1].toMap()["label"].toString(), "3PM");
    QCOMPARE(strip[1].toMap()["temperatureText"].toString(), "22" + deg);
    const auto cells = role(days, 0, "cells").toList();
    QCOMPARE(cells.size(), 6);
    QCOMPARE(cells[3].toMap()["value"].toString(), "14 Hours");
    // The fixture has three days, so row 3 has no data.
    QVERIFY(!role(days, 3, "iconName").isValid());
}

void DetailViewModelsTest::hourlyPages() {
    test::InMemoryPreferences prefs;
    // The hourly page model needs only the hourly document.
    HourlyViewModel model(prefs, lisbon().hourlyForecast, 0);
    const auto* hours = model.hours();
    // All 20 fixture hours become rows, unlike the home strip, which stops at 16.
    QCOMPARE(hours->rowCount(), 20);
    QCOMPARE(role(hours, 0, "clockTime").toString(), "2:00PM");
    QCOMPARE(role(hours, 12, "todayLabel").toString(), "Today"); // whatever the hour's date
    QCOMPARE(role(hours, 14, "iconName").toString(), "showersIcon");
    QCOMPARE(role(hours, 0, "temperatureText").toString(), "21" + deg);
    QCOMPARE(role(hours, 0, "cells").toList().size(), 6);
}

void DetailViewModelsTest::homeLists() {
    test::InMemoryPreferences prefs;
    const WeatherData data = lisbon();
    HourlyStripModel strip(prefs);
    // One setItems call emits countChanged once.
    QSignalSpy countSpy(&strip, &PresentedListModel::countChanged);
    strip.setItems(makeHourlyStrip(data));
    QCOMPARE(countSpy.count(), 1);
    QCOMPARE(strip.rowCount(), 16);
    QCOMPARE(
        strip.get(0),
        (QVariantMap{{"label", "Now"}, {"iconName", "partlySunnyIcon"}, {"temperatureText", "21" + deg}}));

    WeekListModel week(prefs);
    week.setItems(makeWeekList(data, kNow));
    QVariantMap friday = week.get(2);
    // take removes the bar ends from the map, so the remaining keys can be compared exactly while
    // the doubles are checked on their own.
    const double barStart = friday.take("rangeStart").toDouble();
    const double barEnd = friday.take("rangeEnd").toDouble();
    QCOMPARE(friday, (QVariantMap{{"dayLabel", "Friday, May 8"},
                                  {"iconName", present::conditionIcon(12)},
                                  {"minTemperatureText", "0" + deg},
                                  {"maxTemperatureText", "18" + deg}}));
    // Friday's missing minimum (0) is the coldest of the list, so its bar starts at the left end.
    QCOMPARE(barStart, 0.0);
    // The bar ends inside the list because warmer days exist.
    QVERIFY(barEnd > 0 && barEnd < 1);

    CellListModel cells(prefs);
    // The source is a function rather than a list, so the model can call it again when preferences
    // change; it captures prefs and data by reference, so both must outlive cells.
    cells.setSource([&] { return currentCells(prefs, std::optional<WeatherData>(data)); });
    // Ten current-conditions cells; cell 5 is wind, in km/h by default.
    QCOMPARE(cells.rowCount(), 10);
    QCOMPARE(cells.get(5)["value"].toString(), "13 km/h");
    // get past the end returns an empty map rather than failing.
    QVERIFY(cells.get(10).isEmpty());
}

void DetailViewModelsTest::unitChangeRedrawsLists() {
    test::InMemoryPreferences prefs;
    const WeatherData data = lisbon();
    CellListModel cells(prefs);
    cells.setSource([&] { return currentCells(prefs, std::optional<WeatherData>(data)); });
    WeekListModel week(prefs);
    week.setItems(makeWeekList(data, kNow));
    QSignalSpy cellSpy(&cells, &QAbstractItemModel::dataChanged);
    QSignalSpy weekSpy(&week, &QAbstractItemModel::dataChanged);
    // One wind unit change makes each list emit dataChanged once, and cells reruns its source,
    // turning 13 km/h into 8 mi/h.
    prefs.setWindSpeedUnit(SpeedUnit::miles);
    QCOMPARE(cellSpy.count(), 1);
    QCOMPARE(weekSpy.count(), 1);
    QCOMPARE(cells.get(5)["value"].toString(), "8 mi/h");
    prefs.setAll(false);
    prefs.setUnitSystem(DeviceUnitSystem::imperial);
    // Imperial documents are not converted when everything is imperial.
    QCOMPARE(week.get(0)["maxTemperatureText"].toString(), "22" + deg);
    // By now the week list has redrawn three times including the wind change; its maximum reads 72
    // where it read 22, which matches 22 × 9/5 + 32 = 71.6 rounded.
    prefs.setUnitSystem(DeviceUnitSystem::metric);
    QCOMPARE(weekSpy.count(), 3);
    QCOMPARE(week.get(0)["maxTemperatureText"].toString(), "72" + deg);
}

// Preferences unrelated to units or display, such as the first-launch and favourite flags, must
// not redraw the week list.
void DetailViewModelsTest::otherPreferencesLeaveListsAlone() {
    test::InMemoryPreferences prefs;
    WeekListModel week(prefs);
    week.setItems(makeWeekList(lisbon(), kNow));
    QSignalSpy weekSpy(&week, &QAbstractItemModel::dataChanged);
    prefs.setIsFirstLaunch(false);
    prefs.setHasFavouriteLocations(true);
    QCOMPARE(weekSpy.count(), 0);
}

// The models follow the language manager they are given; this one's catalogue goes when it does.
void DetailViewModelsTest::languageChangeRedrawsLists() {
    test::InMemoryPreferences prefs;
    const WeatherData data = lisbon();
    // A local language manager is passed to each model, so switching it affects only these models.
    present::LanguageManager language;
    HourlyStripModel strip(prefs, language);
    strip.setItems(makeHourlyStrip(data));
    CellListModel cells(prefs, language);
    cells.setSource([&] { return currentCells(prefs, std::optional<WeatherData>(data)); });
    DailyViewModel daily(prefs, language, data, 0, kNow);
    QSignalSpy stripSpy(&strip, &QAbstractItemModel::dataChanged);
    QSignalSpy cellSpy(&cells, &QAbstractItemModel::dataChanged);
    QSignalSpy daysSpy(daily.days(), &QAbstractItemModel::dataChanged);
    QSignalSpy titleSpy(&daily, &DailyViewModel::titleChanged);
    // One language switch redraws each list once and changes the daily title once, and the cells'
    // titles and values come out in German.
    language.setLanguage("de");
    QCOMPARE(stripSpy.count(), 1);
    QCOMPARE(cellSpy.count(), 1);
    QCOMPARE(daysSpy.count(), 1);
    QCOMPARE(titleSpy.count(), 1);
    QCOMPARE(strip.get(0)["label"].toString(), "Jetzt");
    QCOMPARE(cells.get(2)["title"].toString(), "UV-Index");
    QCOMPARE(cells.get(2)["value"].toString(), "7 - Hoch");
    QCOMPARE(cells.get(3)["value"].toString(), QString::fromUtf8("Mäßig"));
    // Switching back re-translates the cells again.
    language.setLanguage("en");
    QCOMPARE(cells.get(2)["title"].toString(), "UV Index");
}

using Extremes = QList<QPair<double, double>>;

void DetailViewModelsTest::weekBars_data() {
    // Both columns hold one pair per row, in the same order.
    QTest::addColumn<Extremes>("days"); // {minimum, maximum} per row
    QTest::addColumn<Extremes>("bars"); // {start, end} per row
    // Bars are scaled to the coldest and warmest of all rows: here 5 to 30, a span of 25, so 10 to
    // 20 becomes (10-5)/25 = 0.2 to (20-5)/25 = 0.6.
    QTest::newRow("spread") << Extremes{{10, 20}, {15, 30}, {5, 25}}
                            << Extremes{{0.2, 0.6}, {0.4, 1.0}, {0.0, 0.8}};
    // With -10 to 6 (span 16), -6 lands at 4/16 = 0.25 and -2 at 8/16 = 0.5.
    QTest::newRow("below zero") << Extremes{{-10, -2}, {-6, 6}} << Extremes{{0.0, 0.5}, {0.25, 1.0}};
    QTest::newRow("one day") << Extremes{{3, 9}} << Extremes{{0.0, 1.0}};
    // A zero span gives every row the full bar instead of dividing by zero.
    QTest::newRow("every day alike") << Extremes{{12, 12}, {12, 12}} << Extremes{{0.0, 1.0}, {0.0, 1.0}};
    // Reversed extremes are ordered per row: 20,10 against a 0 to 40 span becomes 0.25 to 0.5.
    QTest::newRow("extremes swapped") << Extremes{{20, 10}, {0, 40}} << Extremes{{0.25, 0.5}, {0.0, 1.0}};
    // No rows means no bars and no range to compute.
    QTest::newRow("no days") << Extremes{} << Extremes{};
}

void DetailViewModelsTest::weekBars() {
    QFETCH(Extremes, days);
    QFETCH(Extremes, bars);
    test::InMemoryPreferences prefs;
    std::vector<WeekDayForecastViewModel> rows;
    for (const auto& [low, high] : days) {
        WeekDayForecastViewModel row;
        row.minTemperature = low;
        row.maxTemperature = high;
        rows.push_back(row);
    }
    WeekListModel week(prefs);
    week.setItems(rows);
    QCOMPARE(week.rowCount(), bars.size());
    for (int i = 0; i < bars.size(); ++i) {
        QCOMPARE(role(&week, i, "rangeStart").toDouble(), bars[i].first);
        QCOMPARE(role(&week, i, "rangeEnd").toDouble(), bars[i].second);
    }
    // A row beyond the list has no bar.
    QCOMPARE(week.range(int(bars.size())), (std::pair<double, double>{0, 0}));
}

// Levels scale each temperature between the lowest and highest of the list, so 10, 20, 15 give 0,
// 1, 0.5; a single value or all equal values sit at 0.5.
void DetailViewModelsTest::temperatureLevels_data() {
    QTest::addColumn<QList<double>>("temperatures");
    QTest::addColumn<QList<double>>("levels");
    QTest::newRow("none") << QList<double>{} << QList<double>{};
    QTest::newRow("one") << QList<double>{5} << QList<double>{0.5};
    QTest::newRow("rising and falling") << QList<double>{10, 20, 15} << QList<double>{0, 1, 0.5};
    QTest::newRow("all alike") << QList<double>{-5, -5} << QList<double>{0.5, 0.5};
}

void DetailViewModelsTest::temperatureLevels() {
    QFETCH(QList<double>, temperatures);
    QFETCH(QList<double>, levels);
    // The QList is copied into the container temperatureLevels takes through its iterator pair.
    const QVariantList drawn = home::temperatureLevels({temperatures.begin(), temperatures.end()});
    QCOMPARE(drawn.size(), levels.size());
    for (int i = 0; i < levels.size(); ++i)
        QCOMPARE(drawn[i].toDouble(), levels[i]);
}

// Each day page's curve has one level per cell of the day's strip, spanning 0 to 1.
void DetailViewModelsTest::dayCurveFollowsTheDayStrip() {
    test::InMemoryPreferences prefs;
    DailyViewModel model(prefs, lisbon(), 0, kNow);
    QVERIFY(model.count() > 0);
    // activePage is dereferenced only after the count check above guarantees a page exists.
    const QVariantMap page = *model.activePage();
    const QVariantList strip = page["hourlyStrip"].toList();
    const QVariantList curve = page["temperatureCurve"].toList();
    QCOMPARE(curve.size(), strip.size());
    QVERIFY(curve.size() > 1);
    // Starting lowest at 1 and highest at 0 lets any level in 0 to 1 move them.
    double lowest = 1, highest = 0;
    for (const QVariant& level : curve) {
        lowest = std::min(lowest, level.toDouble());
        highest = std::max(highest, level.toDouble());
    }
    QCOMPARE(lowest, 0.0);
    QCOMPARE(highest, 1.0);
}

// A day page takes its icon, precipitation and wind from one half: today's by the first forecast hour
// (14:00, in daylight), a day still to come its day part, else its night part, else nothing.
void DetailViewModelsTest::dayPageHalves_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("halves"); // which parts that day keeps: day 1, night 2
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("precipitation");
    QTest::addColumn<QString>("wind");
    QTest::newRow("today in daylight") << 0 << 3 << 3 << "10%"
                                       << "19 Km/h";
    QTest::newRow("tomorrow") << 1 << 3 << 4 << "20%"
                              << "13 Km/h";
    QTest::newRow("tomorrow, night part only") << 1 << 2 << 35 << "45%"
                                               << "6 Km/h";
    // Without either part the page shows icon 0, "0%" and "0 Km/h".
    QTest::newRow("tomorrow, no parts") << 1 << 0 << 0 << "0%"
                                        << "0 Km/h";
    QTest::newRow("a day past the hourly forecast") << 2 << 3 << 12 << "60%"
                                                    << "27 Km/h";
}

void DetailViewModelsTest::dayPageHalves() {
    QFETCH(int, page);
    QFETCH(int, halves);
    test::InMemoryPreferences prefs;
    WeatherData data = lisbon();
    // The page's own day is edited in place; bit 1 keeps the day part and bit 2 the night part,
    // and a cleared bit resets that optional.
    DailyItem& day = data.dailyForecast->forecast.daily[std::size_t(page)];
    if (!(halves & 1))
        day.day.reset();
    if (!(halves & 2))
        day.night.reset();
    DailyViewModel model(prefs, data, page, kNow);
    const QVariantMap shown = *model.activePage();
    QFETCH(int, icon);
    QCOMPARE(shown["iconName"].toString(), present::conditionIcon(icon));
    const QVariantList cells = shown["cells"].toList();
    // Cell 4 is precipitation and cell 5 wind on a day page.
    QCOMPARE(cells[4].toMap()["title"].toString(), "Precipitation");
    QTEST(cells[4].toMap()["value"].toString(), "precipitation");
    QTEST(cells[5].toMap()["value"].toString(), "wind");
}

// A place nine hours ahead of a device in UTC, on Monday at 23:00 there: the pages' dates, strips and
// curves follow the place's days, as its hourly strip does.
void DetailViewModelsTest::dayPagesAtThePlace() {
    // The device moves to UTC for this test only; reset first so the Lisbon facts are removed
    // before the new ones are installed.
    m_device.reset();
    m_device.emplace(platform::localeFactsFor("en_US", "UTC"));
    test::InMemoryPreferences prefs;
    WeatherData data;
    data.dailyForecast = DailyItemForecast{};
    for (const char* date : {"2026-12-14T07:00:00+09:00", "2026-12-15T07:00:00+09:00"}) {
        DailyItem day;
        day.date = date;
        data.dailyForecast->forecast.daily.push_back(day);
    }
    data.hourlyForecast = HourlyItemForecast{};
    for (int i = 0; i < 26; ++i) {
        Hourly hour;
        // Hours run from Monday 23:00 at +09:00 for 26 steps, ending at Wednesday 00:00 there; the
        // first is Monday 14:00 in UTC.
        hour.date = QDateTime(QDate(2026, 12, 14), QTime(23, 0), Qt::OffsetFromUTC, 9 * 3600)
                        .addSecs(3600 * i)
                        .toString(Qt::ISODate)
                        .toStdString();
        // Each temperature is the place's hour: step 0 is 23, step 1 is 0, so Tuesday's coldest
        // hour is midnight.
        hour.temperature = HourlyTemperature{double((23 + i) % 24), 17}; // the hour of the day there
        data.hourlyForecast->forecast.hourly.push_back(hour);
    }
    // 14:00Z is Monday 23:00 at the place, and page 1 (Tuesday) is selected.
    DailyViewModel model(prefs, data, 1, QDateTime::fromString("2026-12-14T14:00:00Z", Qt::ISODate));
    const auto* days = model.days();
    QCOMPARE(role(days, 0, "weekdayName").toString(), "Monday");
    QCOMPARE(role(days, 1, "weekdayName").toString(), "Tuesday");
    QCOMPARE(role(days, 1, "monthDayText").toString(), "December 15");
    const QVariantList monday = role(days, 0, "hourlyStrip").toList();
    // Monday at the place keeps only its 23:00 hour, labelled "Now".
    QCOMPARE(monday.size(), 1);
    QCOMPARE(monday[0].toMap()["label"].toString(), "Now");
    const QVariantList tuesday = role(days, 1, "hourlyStrip").toList();
    // Tuesday holds its 24 hours from midnight to 23:00; the last step, Wednesday 00:00, belongs
    // to the next day.
    QCOMPARE(tuesday.size(), 24);
    QCOMPARE(tuesday.first().toMap()["label"].toString(), "12AM");
    QCOMPARE(tuesday.last().toMap()["label"].toString(), "11PM");
    const QVariantList curve = role(days, 1, "temperatureCurve").toList();
    QCOMPARE(curve.size(), 24);
    QCOMPARE(curve.first().toDouble(), 0.0); // 00:00 there is the coldest hour of these
    // 11PM carries 23, Tuesday's warmest hour, so the curve ends at 1.
    QCOMPARE(curve.last().toDouble(), 1.0);
}

// Runs the cases under a core application without a GUI.
QTEST_GUILESS_MAIN(DetailViewModelsTest)
#include "detail_view_models_test.moc"
