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

// Three days at a place with the given UTC offset ("+09:00"), dated Monday 14 to Wednesday 16 December 2026
// at 07:00 there, with daylight from 07:00 to 17:00 (day part icon 1, night part icon 2), and 30 hours from
// Monday 23:00 there. With `milliseconds` every text carries ".000".
WeatherData placeSnapshot(const QString& offset, bool milliseconds = false) {
    const QString fraction = milliseconds ? QStringLiteral(".000") : QString();
    const auto stamp = [&](QDate date, int hour) {
        return (date.toString(Qt::ISODate) + QStringLiteral("T%1:00:00").arg(hour, 2, 10, QChar('0')) +
                fraction + offset)
            .toStdString();
    };
    const QDate monday(2026, 12, 14);
    WeatherData data;
    data.dailyForecast = DailyItemForecast{};
    for (int i = 0; i < 3; ++i) {
        DailyItem day;
        day.date = stamp(monday.addDays(i), 7);
        day.sun = Sun{stamp(monday.addDays(i), 7), stamp(monday.addDays(i), 17), std::nullopt};
        day.day = Day{};
        day.day->icon = 1;
        day.night = Day{};
        day.night->icon = 2;
        data.dailyForecast->forecast.daily.push_back(day);
    }
    data.hourlyForecast = HourlyItemForecast{};
    for (int i = 0; i < 30; ++i) {
        Hourly hour;
        hour.date = stamp(monday.addDays((23 + i) / 24), (23 + i) % 24);
        hour.temperature = HourlyTemperature{double(i), 17};
        data.hourlyForecast->forecast.hourly.push_back(hour);
    }
    return data;
}

// Monday 23:00 at the place of `offset`.
QDateTime placeMondayNight(const QString& offset) {
    return QDateTime::fromString("2026-12-14T23:00:00" + offset, Qt::ISODate);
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
    void weekListAtThePlace_data();
    void weekListAtThePlace();
    void dailyItemsAtThePlace_data();
    void dailyItemsAtThePlace();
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
    // The first forecast hour (14:00) is inside today's daylight; later days show their day part.
    QCOMPARE(rows[0].icon, 3);
    QCOMPARE(rows[1].icon, 4);
    QCOMPARE(rows[2].icon, 12);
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
    QTest::addColumn<QString>("date"); // the day's own date; empty: unreadable
    QTest::addColumn<int>("halves");   // which parts the record has: day 1, night 2
    QTest::addColumn<QString>("sunRise");
    QTest::addColumn<QString>("sunSet");
    QTest::addColumn<QString>("moonRise");
    QTest::addColumn<QString>("moonSet");
    QTest::addColumn<QString>("firstHour"); // empty: no hours, the reference is now (13:20Z)
    QTest::addColumn<int>("icon");          // day 1, night 2, empty 0
    const QString rise = "2026-05-06T06:35:00+01:00", set = "2026-05-06T20:36:00+01:00";
    const QString today = "2026-05-06T07:00:00+01:00";
    QTest::newRow("inside daylight") << today << 3 << rise << set << ""
                                     << ""
                                     << "2026-05-06T14:00:00+01:00" << 1;
    QTest::newRow("exactly sunrise is night") << today << 3 << rise << set << ""
                                              << "" << rise << 2;
    QTest::newRow("exactly sunset is night") << today << 3 << rise << set << ""
                                             << "" << set << 2;
    QTest::newRow("after sunset") << today << 3 << rise << set << ""
                                  << ""
                                  << "2026-05-06T21:00:00+01:00" << 2;
    QTest::newRow("no hours uses now") << today << 3 << rise << set << ""
                                       << ""
                                       << "" << 1;
    QTest::newRow("moon up is night") << today << 3 << "" << set << "2026-05-06T01:00:00+01:00"
                                      << "2026-05-06T15:00:00+01:00"
                                      << "2026-05-06T14:00:00+01:00" << 2;
    QTest::newRow("moon down is day") << today << 3 << rise << ""
                                      << "2026-05-06T01:00:00+01:00"
                                      << "2026-05-06T11:00:00+01:00"
                                      << "2026-05-06T14:00:00+01:00" << 1;
    QTest::newRow("nothing known") << today << 3 << ""
                                   << ""
                                   << ""
                                   << ""
                                   << "2026-05-06T14:00:00+01:00" << 0;
    QTest::newRow("unreadable sunset reads as now") << today << 3 << rise << "late"
                                                    << ""
                                                    << ""
                                                    << "" << 2;
    QTest::newRow("unreadable date keeps the sun rule") << "" << 3 << "2026-05-08T06:33:00+01:00"
                                                        << "2026-05-08T20:38:00+01:00"
                                                        << ""
                                                        << ""
                                                        << "2026-05-06T14:00:00+01:00" << 2;
    QTest::newRow("a day already past keeps the sun rule")
        << "2026-05-05T07:00:00+01:00" << 3 << "2026-05-05T06:36:00+01:00"
        << "2026-05-05T20:35:00+01:00"
        << ""
        << ""
        << "2026-05-06T14:00:00+01:00" << 2;

    // Days still to come at the place show their daytime forecast, whatever the reference's time of day.
    const QString wedRise = "2026-12-16T06:47:00+09:00", wedSet = "2026-12-16T16:29:00+09:00";
    const QString wednesday = "2026-12-16T07:00:00+09:00", mondayNight = "2026-12-14T23:00:00+09:00";
    QTest::newRow("later day, both parts") << wednesday << 3 << wedRise << wedSet << ""
                                           << "" << mondayNight << 1;
    QTest::newRow("later day, night part only") << wednesday << 2 << wedRise << wedSet << ""
                                                << "" << mondayNight << 2;
    QTest::newRow("later day, no parts") << wednesday << 0 << wedRise << wedSet << ""
                                         << "" << mondayNight << 0;
    QTest::newRow("later day, no sun or moon") << wednesday << 3 << ""
                                               << ""
                                               << ""
                                               << "" << mondayNight << 1;
    QTest::newRow("later day, moon up at the reference") << wednesday << 3 << ""
                                                         << ""
                                                         << "2026-12-14T12:00:00+09:00"
                                                         << "2026-12-17T00:00:00+09:00" << mondayNight << 1;
    // Tuesday 07:00 in Tokyo and Monday 23:00 there are both Monday in UTC: the place's dates decide.
    QTest::newRow("+09:00 tomorrow, same UTC date")
        << "2026-12-15T07:00:00+09:00" << 3 << "2026-12-15T06:46:00+09:00"
        << "2026-12-15T16:29:00+09:00"
        << ""
        << "" << mondayNight << 1;
    // Tuesday 07:00 and Monday 23:00 at -08:00 are both Tuesday in UTC.
    QTest::newRow("-08:00 tomorrow, same UTC date")
        << "2026-12-15T07:00:00-08:00" << 3 << "2026-12-15T07:20:00-08:00"
        << "2026-12-15T16:51:00-08:00"
        << ""
        << ""
        << "2026-12-14T23:00:00-08:00" << 1;
    QTest::newRow("-08:00 today at night") << "2026-12-14T07:00:00-08:00" << 3 << "2026-12-14T07:19:00-08:00"
                                           << "2026-12-14T16:50:00-08:00"
                                           << ""
                                           << ""
                                           << "2026-12-14T23:00:00-08:00" << 2;
    QTest::newRow("no hours: later than now")
        << "2026-05-07T07:00:00+01:00" << 3 << "2026-05-07T06:34:00+01:00"
        << "2026-05-07T20:37:00+01:00"
        << ""
        << ""
        << "" << 1;
}

void ForecastModelsTest::chosenHalf() {
    QFETCH(QString, date);
    QFETCH(int, halves);
    QFETCH(QString, sunRise);
    QFETCH(QString, sunSet);
    QFETCH(QString, moonRise);
    QFETCH(QString, moonSet);
    QFETCH(QString, firstHour);
    DailyItem daily;
    daily.date = date.toStdString();
    if (halves & 1) {
        daily.day = Day{};
        daily.day->icon = 1;
    }
    if (halves & 2) {
        daily.night = Day{};
        daily.night->icon = 2;
    }
    const auto text = [](const QString& s) { return s.isEmpty() ? Text() : Text(s.toStdString()); };
    if (!sunRise.isEmpty() || !sunSet.isEmpty())
        daily.sun = Sun{text(sunRise), text(sunSet), std::nullopt};
    if (!moonRise.isEmpty() || !moonSet.isEmpty())
        daily.moon = Moon{text(moonRise), text(moonSet)};
    std::vector<HourlyModel> hours;
    if (!firstHour.isEmpty())
        hours.push_back({firstHour, hourAt(firstHour.toStdString().c_str())});
    QTEST(int(home::chosenHalf(daily, hours, kNow).icon.value_or(0)), "icon");

    // A detail page whose forecast starts at the same hour judges the day alike.
    const DailyModel page{date, daily, hours, std::nullopt,
                          firstHour.isEmpty() ? QDateTime() : present::parseTimestamp(firstHour, kNow)};
    QTEST(int(home::chosenHalf(page, kNow).icon.value_or(0)), "icon");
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

// The list's dates and halves are those of the place, read at the offset its timestamps carry, whatever
// the device's zone: the same clock as the hour labels.
void ForecastModelsTest::weekListAtThePlace_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("offset");
    QTest::newRow("+09:00 place, device in UTC") << "UTC"
                                                 << "+09:00";
    QTest::newRow("-08:00 place, device in Tokyo") << "Asia/Tokyo"
                                                   << "-08:00";
    QTest::newRow("-08:00 place, device in UTC") << "UTC"
                                                 << "-08:00";
    QTest::newRow("+05:45 place, device in Los Angeles") << "America/Los_Angeles"
                                                         << "+05:45";
}

void ForecastModelsTest::weekListAtThePlace() {
    QFETCH(QString, device);
    QFETCH(QString, offset);
    useDevice(m_device, device.toLatin1().constData());
    const auto rows = makeWeekList(placeSnapshot(offset), placeMondayNight(offset));
    QCOMPARE(rows.size(), 3u);
    QCOMPARE(rows[0].dayLabel(), "Today");
    QCOMPARE(rows[1].dayLabel(), "Tomorrow");
    QCOMPARE(rows[2].dayLabel(), "Wednesday, December 16");
    QCOMPARE(rows[2].forecastDate, QDateTime::fromString("2026-12-16T07:00:00" + offset, Qt::ISODate));
    // Monday 23:00 is Monday's night; Tuesday and Wednesday are still to come there.
    QCOMPARE(rows[0].icon, 2);
    QCOMPARE(rows[1].icon, 1);
    QCOMPARE(rows[2].icon, 1);
}

void ForecastModelsTest::dailyItemsAtThePlace_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("offset");
    QTest::addColumn<bool>("milliseconds");
    QTest::newRow("+09:00 place, device in UTC") << "UTC"
                                                 << "+09:00" << false;
    QTest::newRow("+09:00 place, device in UTC, milliseconds") << "UTC"
                                                               << "+09:00" << true;
    QTest::newRow("-08:00 place, device in Tokyo") << "Asia/Tokyo"
                                                   << "-08:00" << false;
    QTest::newRow("-08:00 place, device in Tokyo, milliseconds") << "Asia/Tokyo"
                                                                 << "-08:00" << true;
}

void ForecastModelsTest::dailyItemsAtThePlace() {
    QFETCH(QString, device);
    QFETCH(QString, offset);
    QFETCH(bool, milliseconds);
    useDevice(m_device, device.toLatin1().constData());
    const auto items = makeDailyItems(placeSnapshot(offset, milliseconds), placeMondayNight(offset));
    QCOMPARE(items.size(), 3u);
    // Monday keeps its last hour, Tuesday runs 00 to 23 of the place, Wednesday from 00 on.
    // The hours' temperatures count them from 0 (Monday 23:00).
    const std::vector<std::size_t> sizes{1, 24, 5};
    const std::vector<double> firsts{0, 1, 25}, lasts{0, 24, 29};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& strip = *items[i].hourlyForecast;
        QCOMPARE(strip.size(), sizes[i]);
        // Texts without milliseconds attach every hour to every day; with them, each day has its own.
        QCOMPARE(items[i].hours->size(), milliseconds ? sizes[i] : 30u);
        QCOMPARE(strip.front().temperature, firsts[i]);
        QCOMPARE(strip.back().temperature, lasts[i]);
    }
    if (milliseconds)
        return; // such texts have no clock time and no instant, so "today" and the halves cannot be told
    // It is Monday at the place, so Monday's strip starts with "Now" though the device may say otherwise.
    QCOMPARE(items[0].hourlyForecast->front().label(), "Now");
    QCOMPARE(items[1].hourlyForecast->front().label(), "00");
    QCOMPARE(items[2].hourlyForecast->back().label(), "04");
    // Days to come show their day part on their pages too; Monday 23:00 is Monday's night.
    QCOMPARE(home::chosenHalf(items[0], placeMondayNight(offset)).icon, 2);
    QCOMPARE(home::chosenHalf(items[1], placeMondayNight(offset)).icon, 1);
    QCOMPARE(home::chosenHalf(items[2], placeMondayNight(offset)).icon, 1);
}

QTEST_GUILESS_MAIN(ForecastModelsTest)
#include "forecast_models_test.moc"
