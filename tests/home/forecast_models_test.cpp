#include "home/forecast_models.h"
#include "page_fixtures.h"
#include "platform/locale_facts.h"

#include <QTest>

using namespace kivo;
using namespace kivo::home;

namespace {
using test::kNow;
using test::lisbon;

Hourly hourAt(const char* date) {
    Hourly hour;
    hour.date = date;
    return hour;
}

// Installs the device facts until the guard is reset or destroyed, whatever way the test ends.
void useDevice(std::optional<platform::ScopedLocaleFacts>& guard, const char* zone, bool twelveHour = false) {
    auto facts = platform::localeFactsFor("en_US", zone);
    facts.usesTwelveHourClock = twelveHour;
    guard.reset();
    guard.emplace(facts);
}
} // namespace

class ForecastModelsTest : public QObject {
    Q_OBJECT
    std::optional<platform::ScopedLocaleFacts> m_device;

private slots:
    void init() { useDevice(m_device, "Europe/Lisbon"); }
    void cleanup() { m_device.reset(); }
    void hourlyStripSizes_data();
    void hourlyStripSizes();
    void hourlyStripCells();
    void weekList();
    void weekListOfFifteenDays();
    void chosenHalf_data();
    void chosenHalf();
    void dailyItemsMatchHoursTextually();
    void dailyItemsWithMilliseconds();
};

void ForecastModelsTest::hourlyStripSizes_data() {
    QTest::addColumn<int>("hours"); // -1: no hourly document
    QTest::addColumn<int>("cells");
    QTest::newRow("40 hours") << 40 << 16;
    QTest::newRow("16 hours") << 16 << 16;
    QTest::newRow("5 hours") << 5 << 5;
    QTest::newRow("empty document") << 0 << 0;
    QTest::newRow("no document") << -1 << 0;
}

void ForecastModelsTest::hourlyStripSizes() {
    QFETCH(int, hours);
    QFETCH(int, cells);
    WeatherData data;
    if (hours >= 0) {
        data.hourlyForecast = HourlyItemForecast{};
        for (int i = 0; i < hours; ++i)
            data.hourlyForecast->forecast.hourly.push_back(hourAt("2026-05-06T23:00:00+01:00"));
    }
    const auto strip = makeHourlyStrip(data);
    QCOMPARE(int(strip.size()), cells);
    for (std::size_t i = 0; i < strip.size(); ++i)
        QCOMPARE(strip[i].showsCurrentHourLabel, i == 0);
    if (!strip.empty()) {
        QCOMPARE(strip[0].label(), "Now"); // whatever its timestamp says
        QCOMPARE(strip[1 % strip.size()].icon, 0);
    }
}

void ForecastModelsTest::hourlyStripCells() {
    const auto strip = makeHourlyStrip(lisbon());
    QCOMPARE(strip.size(), 16u);
    QCOMPARE(strip[0].hour, "14");
    QCOMPARE(strip[1].label(), "15");
    QCOMPARE(strip[1].icon, 3);
    QCOMPARE(strip[1].temperature, 22.0);
    QCOMPARE(strip[10].hour, "00");
    QVERIFY(strip[0].id != strip[1].id);
    useDevice(m_device, "Asia/Tokyo", true);
    // The location's own hours, in the device's clock style.
    QCOMPARE(makeHourlyStrip(lisbon())[1].label(), "3PM");
}

void ForecastModelsTest::weekList() {
    const auto rows = makeWeekList(lisbon(), kNow);
    QCOMPARE(rows.size(), 3u);
    QCOMPARE(rows[0].dayStyle, ForecastDayStyle::today);
    QCOMPARE(rows[1].dayStyle, ForecastDayStyle::tomorrow);
    QCOMPARE(rows[2].dayStyle, ForecastDayStyle::date);
    // The first forecast hour (14:00) is inside today's daylight and before every later sunrise.
    QCOMPARE(rows[0].icon, 3);
    QCOMPARE(rows[1].icon, 35);
    QCOMPARE(rows[2].icon, 40);
    QCOMPARE(rows[2].minTemperature, -0.5);
    QCOMPARE(rows[2].maxTemperature, 18.5);
    QCOMPARE(rows[0].dayLabel(), "Today");
    QCOMPARE(rows[2].dayLabel(), "Friday, May 8");
    QCOMPARE(rows[2].forecastDate, QDateTime::fromString("2026-05-08T06:00:00Z", Qt::ISODate));
    QVERIFY(makeWeekList(WeatherData{}, kNow).empty());
}

void ForecastModelsTest::weekListOfFifteenDays() {
    WeatherData data;
    data.dailyForecast = DailyItemForecast{};
    for (int i = 0; i < 15; ++i) {
        DailyItem day; // no sun, no moon: the empty half, icon 0
        day.date = QStringLiteral("2026-05-%1T07:00:00+01:00").arg(5 + i, 2, 10, QChar('0')).toStdString();
        data.dailyForecast->forecast.daily.push_back(day);
    }
    const auto rows = makeWeekList(data, kNow); // the first date is yesterday: styles stay positional
    QCOMPARE(rows.size(), 15u);
    QCOMPARE(rows[0].dayLabel(), "Today");
    QCOMPARE(rows[1].dayLabel(), "Tomorrow");
    QCOMPARE(rows[2].dayLabel(), "Thursday, May 7");
    QCOMPARE(rows[14].dayLabel(), "Tuesday, May 19");
    for (const auto& row : rows) {
        QCOMPARE(row.icon, 0);
        QCOMPARE(row.minTemperature, 0.0);
    }
}

void ForecastModelsTest::chosenHalf_data() {
    QTest::addColumn<QString>("sunRise");
    QTest::addColumn<QString>("sunSet");
    QTest::addColumn<QString>("moonRise");
    QTest::addColumn<QString>("moonSet");
    QTest::addColumn<QString>("firstHour"); // empty: no hours, the reference is now (13:20Z)
    QTest::addColumn<int>("icon");          // day 1, night 2, empty 0
    const QString rise = "2026-05-06T06:35:00+01:00", set = "2026-05-06T20:36:00+01:00";
    QTest::newRow("inside daylight") << rise << set << ""
                                     << ""
                                     << "2026-05-06T14:00:00+01:00" << 1;
    QTest::newRow("exactly sunrise is night") << rise << set << ""
                                              << "" << rise << 2;
    QTest::newRow("exactly sunset is night") << rise << set << ""
                                             << "" << set << 2;
    QTest::newRow("after sunset") << rise << set << ""
                                  << ""
                                  << "2026-05-06T21:00:00+01:00" << 2;
    QTest::newRow("no hours uses now") << rise << set << ""
                                       << ""
                                       << "" << 1;
    QTest::newRow("moon up is night") << "" << set << "2026-05-06T01:00:00+01:00"
                                      << "2026-05-06T15:00:00+01:00"
                                      << "2026-05-06T14:00:00+01:00" << 2;
    QTest::newRow("moon down is day") << rise << ""
                                      << "2026-05-06T01:00:00+01:00"
                                      << "2026-05-06T11:00:00+01:00"
                                      << "2026-05-06T14:00:00+01:00" << 1;
    QTest::newRow("nothing known") << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "2026-05-06T14:00:00+01:00" << 0;
    QTest::newRow("unreadable sunset reads as now") << rise << "late"
                                                    << ""
                                                    << ""
                                                    << "" << 2;
}

void ForecastModelsTest::chosenHalf() {
    QFETCH(QString, sunRise);
    QFETCH(QString, sunSet);
    QFETCH(QString, moonRise);
    QFETCH(QString, moonSet);
    QFETCH(QString, firstHour);
    DailyItem daily;
    daily.day = Day{};
    daily.day->icon = 1;
    daily.night = Day{};
    daily.night->icon = 2;
    const auto text = [](const QString& s) { return s.isEmpty() ? Text() : Text(s.toStdString()); };
    if (!sunRise.isEmpty() || !sunSet.isEmpty())
        daily.sun = Sun{text(sunRise), text(sunSet), std::nullopt};
    if (!moonRise.isEmpty() || !moonSet.isEmpty())
        daily.moon = Moon{text(moonRise), text(moonSet)};
    std::vector<HourlyModel> hours;
    if (!firstHour.isEmpty())
        hours.push_back({firstHour, hourAt(firstHour.toStdString().c_str())});
    QTEST(int(home::chosenHalf(daily, hours, kNow).icon.value_or(0)), "icon");
}

void ForecastModelsTest::dailyItemsMatchHoursTextually() {
    // The fixture's texts carry no milliseconds, so every day holds every hour…
    const auto items = makeDailyItems(lisbon(), kNow);
    QCOMPARE(items.size(), 3u);
    for (const auto& item : items)
        QCOMPARE(item.hours->size(), 20u);
    // …but each day's strip keeps only its own calendar day, and only today's reads "Now".
    QCOMPARE(items[0].hourlyForecast->size(), 10u);
    QCOMPARE(items[0].hourlyForecast->front().label(), "Now");
    QCOMPARE(items[1].hourlyForecast->size(), 10u);
    QCOMPARE(items[1].hourlyForecast->front().label(), "00");
    QVERIFY(!items[1].hourlyForecast->front().showsCurrentHourLabel);
    QCOMPARE(items[2].hourlyForecast->size(), 0u);
    QVERIFY(makeDailyItems(std::nullopt, kNow).empty());
}

void ForecastModelsTest::dailyItemsWithMilliseconds() {
    WeatherData data;
    data.dailyForecast = DailyItemForecast{};
    for (const char* date : {"2026-05-06T07:00:00.000+01:00", "2026-05-07T07:00:00.000+01:00"}) {
        DailyItem day;
        day.date = date;
        data.dailyForecast->forecast.daily.push_back(day);
    }
    data.hourlyForecast = HourlyItemForecast{};
    for (const char* date :
         {"2026-05-06T22:00:00.000+01:00", "2026-05-06T23:00:00.000+01:00", "2026-05-07T00:00:00.000+01:00"})
        data.hourlyForecast->forecast.hourly.push_back(hourAt(date));
    const auto items = makeDailyItems(data, kNow);
    QCOMPARE(items[0].hours->size(), 2u);
    QCOMPARE(items[1].hours->size(), 1u);
    // The whole hour, compared as canonical JSON, not only its date.
    QCOMPARE(items[1].hours->front().date, "2026-05-07T00:00:00.000+01:00");
    QCOMPARE(test::canonicalJson(items[1].hours->front().hourly),
             test::canonicalJson(hourAt("2026-05-07T00:00:00.000+01:00")));
}

QTEST_GUILESS_MAIN(ForecastModelsTest)
#include "forecast_models_test.moc"
