/*
 * Tests the present layer's time formatting. Clock and hour labels show the place's wall time
 * written in a timestamp's own offset. Parsing falls back to a supplied "now", today checks are
 * made in the device zone or at the place, and there are day labels plus the small weekday,
 * month-day and duration helpers. Each test installs en_US device facts with a chosen zone and
 * clock style through useDevice into m_device. cleanup() empties that guard after every test, so
 * no facts outlive it.
 */
#include "platform/locale_facts.h"
#include "present/time_format.h"

#include <QTest>

using namespace kivo;
using namespace kivo::present;

namespace {
// Installs the device facts until the guard is reset or destroyed, whatever way the test ends.
void useDevice(std::optional<platform::ScopedLocaleFacts>& guard, const char* zone, bool twelveHour = false) {
    auto facts = platform::localeFactsFor(QStringLiteral("en_US"), QString::fromLatin1(zone));
    // Only the 12-hour flag is overridden; every other fact comes from en_US and the given zone.
    facts.usesTwelveHourClock = twelveHour;
    guard.reset();
    guard.emplace(facts);
}
// Builds the expected instants; with a Z suffix the result is a UTC QDateTime.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}
} // namespace

class TimeFormatTest : public QObject {
    Q_OBJECT
    std::optional<platform::ScopedLocaleFacts> m_device;

private slots:
    void cleanup() { m_device.reset(); }
    void clockTimes_data();
    void clockTimes();
    void parsing_data();
    void parsing();
    void today_data();
    void today();
    void dayLabels_data();
    void dayLabels();
    void placeDays_data();
    void placeDays();
    void durations();
};

// Output is the wall clock written in the timestamp, whatever the device zone. For example,
// 18:05-04:00 is 07:05 the next morning in Tokyo, but it still prints 18:05. The Paris row's
// written 02:30 falls in Paris's skipped spring hour and still prints, because nothing is
// converted to the device zone. The 12-hour form has no space before AM/PM, and midnight is 12AM.
// A "Z" offset, an empty text, malformed text or an impossible calendar date all give empty
// strings.
void TimeFormatTest::clockTimes_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QString>("clock24");
    QTest::addColumn<QString>("clock12");
    QTest::addColumn<QString>("hour24");
    QTest::addColumn<QString>("hour12");
    QTest::newRow("evening") << "UTC"
                             << "2024-05-01T18:05:00-04:00"
                             << "18:05"
                             << "6:05PM"
                             << "18"
                             << "6PM";
    QTest::newRow("device far away keeps location time") << "Asia/Tokyo"
                                                         << "2024-05-01T18:05:00-04:00"
                                                         << "18:05"
                                                         << "6:05PM"
                                                         << "18"
                                                         << "6PM";
    QTest::newRow("midnight") << "Europe/Paris"
                              << "2024-05-01T00:30:00+09:00"
                              << "00:30"
                              << "12:30AM"
                              << "00"
                              << "12AM";
    QTest::newRow("inside the device's spring-forward gap") << "Europe/Paris"
                                                            << "2024-03-31T02:30:00+05:30"
                                                            << "02:30"
                                                            << "2:30AM"
                                                            << "02"
                                                            << "2AM";
    QTest::newRow("morning") << "UTC"
                             << "2024-05-01T06:12:00+02:00"
                             << "06:12"
                             << "6:12AM"
                             << "06"
                             << "6AM";
    QTest::newRow("empty") << "UTC"
                           << ""
                           << ""
                           << ""
                           << ""
                           << "";
    QTest::newRow("malformed") << "UTC"
                               << "yesterday noon"
                               << ""
                               << ""
                               << ""
                               << "";
    QTest::newRow("Z offset is one character") << "UTC"
                                               << "2024-05-01T18:05:00Z"
                                               << ""
                                               << ""
                                               << ""
                                               << "";
    QTest::newRow("impossible date") << "UTC"
                                     << "2024-02-30T18:05:00+00:00"
                                     << ""
                                     << ""
                                     << ""
                                     << "";
}

void TimeFormatTest::clockTimes() {
    QFETCH(QString, zone);
    QFETCH(QString, timestamp);
    // The same row runs twice, first with a 24-hour and then with a 12-hour device; useDevice
    // replaces the guard between the two runs.
    useDevice(m_device, zone.toLatin1().constData(), false);
    QTEST(clockTime(timestamp), "clock24");
    QTEST(hourLabel(timestamp), "hour24");
    useDevice(m_device, zone.toLatin1().constData(), true);
    QTEST(clockTime(timestamp), "clock12");
    QTEST(hourLabel(timestamp), "hour12");
}

// parseTimestamp accepts an offset with or without a colon, or Z, and returns the instant. For
// example, 06:12-04:30 is 10:42 UTC. A missing offset, fractional seconds or garbage returns the
// supplied now instead.
void TimeFormatTest::parsing_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime now = utc("2030-01-01T00:00:00Z");
    QTest::newRow("offset with colon") << "2024-05-01T06:12:00+02:00" << utc("2024-05-01T04:12:00Z");
    QTest::newRow("offset without colon") << "2024-05-01T06:12:00-0430" << utc("2024-05-01T10:42:00Z");
    QTest::newRow("Z") << "2024-05-01T06:12:00Z" << utc("2024-05-01T06:12:00Z");
    QTest::newRow("no offset falls back to now") << "2024-05-01T06:12:00" << now;
    QTest::newRow("fraction falls back to now") << "2024-05-01T06:12:00.000+02:00" << now;
    QTest::newRow("garbage falls back to now") << "soon" << now;
}

void TimeFormatTest::parsing() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    QCOMPARE(parseTimestamp(text, utc("2030-01-01T00:00:00Z")), expected);
    // With true as the second argument, a fractional-second timestamp is read, and the 250 ms
    // survive the conversion to 04:12:00.250 UTC.
    QCOMPARE(parseOffsetTimestamp("2024-05-01T06:12:00.250+02:00", true), utc("2024-05-01T04:12:00.250Z"));
    // The instant keeps the offset it was written with, so it still reads the place's wall clock.
    const auto kept = parseOffsetTimestamp("2024-05-01T00:30:00-08:00");
    // Read back at its written -08:00 offset, the instant shows 00:30 on its written day instead
    // of 08:30 UTC.
    QCOMPARE(kept->date(), QDate(2024, 5, 1));
    QCOMPARE(kept->time(), QTime(0, 30));
}

// isToday compares the timestamp's day with now's day as seen in the device zone. A date-only text
// can't be read and is never today.
void TimeFormatTest::today_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("expected");
    // 06:00 and 23:00 UTC fall on the same UTC day, so this row is today.
    QTest::newRow("same day") << "UTC"
                              << "2024-05-01T06:00:00+00:00" << utc("2024-05-01T23:00:00Z") << true;
    QTest::newRow("next day") << "UTC"
                              << "2024-05-02T06:00:00+00:00" << utc("2024-05-01T23:00:00Z") << false;
    // 23:00 UTC is already the 2nd in Tokyo, where the 06:00 UTC instant is the 1st.
    QTest::newRow("device zone decides")
        << "Asia/Tokyo"
        << "2024-05-01T06:00:00+00:00" << utc("2024-05-01T23:00:00Z") << false;
    QTest::newRow("unreadable") << "UTC"
                                << "2024-05-01" << utc("2024-05-01T12:00:00Z") << false;
}

void TimeFormatTest::today() {
    QFETCH(QString, zone);
    QFETCH(QString, timestamp);
    QFETCH(QDateTime, now);
    useDevice(m_device, zone.toLatin1().constData());
    QTEST(isToday(timestamp, now), "expected");
}

// The today and tomorrow styles print fixed words regardless of the instant, while the date style
// prints "Weekday, Month day" in the device zone. For example, 03:00 UTC is 19:00 the previous
// evening at UTC-8, so the Los Angeles row names the previous day.
void TimeFormatTest::dayLabels_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<int>("style");
    QTest::addColumn<QDateTime>("instant");
    QTest::addColumn<QString>("expected");
    QTest::newRow("today") << "UTC" << int(ForecastDayStyle::today) << utc("2025-05-07T12:00:00Z") << "Today";
    QTest::newRow("tomorrow") << "UTC" << int(ForecastDayStyle::tomorrow) << utc("2025-05-07T12:00:00Z")
                              << "Tomorrow";
    QTest::newRow("date") << "UTC" << int(ForecastDayStyle::date) << utc("2025-05-07T12:00:00Z")
                          << "Wednesday, May 7";
    QTest::newRow("date in device zone") << "America/Los_Angeles" << int(ForecastDayStyle::date)
                                         << utc("2025-01-01T03:00:00Z") << "Tuesday, December 31";
    QTest::newRow("sunday") << "UTC" << int(ForecastDayStyle::date) << utc("2024-09-01T00:00:00Z")
                            << "Sunday, September 1";
}

void TimeFormatTest::dayLabels() {
    QFETCH(QString, zone);
    QFETCH(int, style);
    QFETCH(QDateTime, instant);
    useDevice(m_device, zone.toLatin1().constData());
    // The style travels through the data table as an int and is cast back here.
    QTEST(dayLabel(ForecastDayStyle(style), instant), "expected");
}

// A forecast's days are told at the place, by the offset its timestamps carry, whatever the device's zone;
// only an unreadable text falls back to the device's today.
void TimeFormatTest::placeDays_data() {
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("timestamp");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("todayAtPlace");
    // Monday 23:00 in Tokyo is still Monday 14:00 in UTC.
    const QDateTime tokyoMondayNight = utc("2026-12-14T14:00:00Z");
    // The label uses the date written at +09:00. In UTC this instant is 22:00 the evening before,
    // which a device-zone reading would show.
    QTest::newRow("+09:00 two days on, device in UTC")
        << "UTC"
        << "2026-12-16T07:00:00+09:00" << tokyoMondayNight << "Wednesday, December 16" << false;
    QTest::newRow("+09:00 today, device in UTC (a Sunday instant there)")
        << "UTC"
        << "2026-12-14T07:00:00+09:00" << tokyoMondayNight << "Monday, December 14" << true;
    // Monday 23:00 at -08:00 is already Tuesday 16:00 in Tokyo.
    const QDateTime westMondayNight = utc("2026-12-15T07:00:00Z");
    QTest::newRow("-08:00 today, device in Tokyo")
        << "Asia/Tokyo"
        << "2026-12-14T07:00:00-08:00" << westMondayNight << "Monday, December 14" << true;
    // 23:00-08:00 is already 07:00 UTC the next day, yet the label and the today check use the
    // place's Monday. That is because now, read at -08:00, is Monday 23:00 there.
    QTest::newRow("-08:00 late evening, device in UTC")
        << "UTC"
        << "2026-12-14T23:00:00-08:00" << westMondayNight << "Monday, December 14" << true;
    QTest::newRow("-08:00 next day, device in Tokyo")
        << "Asia/Tokyo"
        << "2026-12-15T07:00:00-08:00" << westMondayNight << "Tuesday, December 15" << false;
    // A Z timestamp is read at offset zero: 23:30 Monday and now (14:00 Monday) share the day even
    // though the device is in Tokyo.
    QTest::newRow("Z, device in Tokyo")
        << "Asia/Tokyo"
        << "2026-12-14T23:30:00Z" << tokyoMondayNight << "Monday, December 14" << true;
    // "soon" can't be read, so placeTimestamp falls back to now, shown in Tokyo: 20:00 UTC is
    // 05:00 Tuesday there. Unreadable text is never today at the place.
    QTest::newRow("unreadable is the device's today")
        << "Asia/Tokyo"
        << "soon" << utc("2026-12-14T20:00:00Z") << "Tuesday, December 15" << false;
}

void TimeFormatTest::placeDays() {
    QFETCH(QString, zone);
    QFETCH(QString, timestamp);
    QFETCH(QDateTime, now);
    useDevice(m_device, zone.toLatin1().constData());
    // placeTimestamp keeps the written offset, so date() gives the place's calendar day rather
    // than the device's.
    const QDateTime instant = placeTimestamp(timestamp, now);
    QTEST(dayLabel(ForecastDayStyle::date, instant.date()), "label");
    // The date-style label must be exactly weekdayName, a comma and space, and monthDayText,
    // composed from the same date.
    QCOMPARE(weekdayName(instant.date()) + ", " + monthDayText(instant.date()),
             dayLabel(ForecastDayStyle::date, instant.date()));
    QTEST(isTodayAtPlace(timestamp, now), "todayAtPlace");
    // Still the same instant, wherever it is read.
    QCOMPARE(instant, parseTimestamp(timestamp, now));
}

// weekdayName accepts 1 to 7 with 7 as Saturday, and gives an empty string outside that range.
// monthDayText with month 13 drops the month name and keeps only the day. English durations
// capitalise "Hours".
void TimeFormatTest::durations() {
    QCOMPARE(weekdayName(0), "");
    QCOMPARE(weekdayName(8), "");
    QCOMPARE(weekdayName(7), "Saturday");
    QCOMPARE(monthDayText(13, 4), "4");
    QCOMPARE(monthDayText(12, 25), "December 25");
    QCOMPARE(durationText(14), "14 Hours");
}

QTEST_GUILESS_MAIN(TimeFormatTest)
#include "time_format_test.moc"
