// A place's clock and the halves of a forecast day: times read at the offset the answer was written with,
// days laid out by the zone's rules around midnight and daylight-saving changes, and one half folded
// from its hours: the most severe hour's condition, the kind and strength of what falls, and the wind.

#include "day_halves.h"
#include "local_clock.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

using namespace kivo;
using namespace kivo::gatewaysim;

namespace {

// Seconds in one hour. It spaces the hourly rows, sets a half's span and turns the expected day
// lengths into seconds, as in hours * kHour.
constexpr std::int64_t kHour = 3600;

// Every expected instant in this file is written with Z or an explicit offset, so the result does
// not depend on the zone of the machine running the tests.
std::int64_t seconds(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODate).toSecsSinceEpoch();
}

// Hourly columns from `first`, one row an hour; each variable lists its values row by row.
Columns columns(std::int64_t first, std::initializer_list<std::pair<const char*, Series>> variables) {
    // Builds the hourly input that makeHalf reads: each named series goes under its name, and
    // there is one time per row.
    Columns c;
    std::size_t rows = 0;
    // The row count is taken from the longest series, so every value has a time even when the
    // series differ in length.
    for (const auto& [name, values] : variables) {
        c.values.emplace(name, values);
        rows = std::max(rows, values.size());
    }
    // Times step by an hour from first: with first at 07:00 and five rows they run 07:00, 08:00,
    // 09:00, 10:00 and 11:00.
    for (std::size_t i = 0; i < rows; ++i)
        c.times.push_back(first + static_cast<std::int64_t>(i) * kHour);
    return c;
}

} // namespace

// Covers LocalClock's reading and writing of times, expiryText, dayHours' layout of a day, and
// makeHalf's folding of hours into one half.
class DayHalvesTest : public QObject {
    Q_OBJECT

private slots:
    // The answer's local times are read at the offset it was written with, even where the zone's own
    // offset differs; a time with its own offset keeps it; anything else is not a time.
    void readingTimes_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("answerOffset");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("utc"); // empty: not a time
        // Kolkata's answer offset is 19800 s, which is +05:30, so 14:00 local is 08:30 UTC.
        QTest::newRow("at the answer's offset") << QByteArray("Asia/Kolkata") << 19800 << "2026-06-20T14:00"
                                                << "2026-06-20T08:30:00Z";
        // After the change on this date Lisbon's own rules give +01:00, which would read 12:00 as
        // 11:00Z. The answer offset of 0 still applies, which gives 12:00Z.
        QTest::newRow("after a change, still at the answer's offset")
            << QByteArray("Europe/Lisbon") << 0 << "2026-03-29T12:00"
            << "2026-03-29T12:00:00Z";
        // The +05:00 written in the text wins over the answer's offset of 0, so 12:00 becomes
        // 07:00Z.
        QTest::newRow("its own offset") << QByteArray("Europe/Lisbon") << 0 << "2026-03-29T12:00+05:00"
                                        << "2026-03-29T07:00:00Z";
        QTest::newRow("UTC") << QByteArray("Asia/Kolkata") << 19800 << "2026-06-20T14:00Z"
                             << "2026-06-20T14:00:00Z";
        QTest::newRow("not a time") << QByteArray("Asia/Kolkata") << 19800 << "tomorrow"
                                    << "";
        QTest::newRow("empty") << QByteArray("Asia/Kolkata") << 19800 << ""
                               << "";
    }
    void readingTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(int, answerOffset);
        QFETCH(QString, local);
        QFETCH(QString, utc);
        const auto read = LocalClock(zone, answerOffset).parse(local);
        // When the expected value is empty, seconds() is never called and the parse must give
        // nullopt.
        QCOMPARE(read, utc.isEmpty() ? std::nullopt : std::optional<std::int64_t>(seconds(utc)));
    }

    // Times are written with the offset valid at each of them; a zone this system does not know keeps
    // the answer's offset all year.
    void writingTimes_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<int>("answerOffset");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("text");
        // Both rows pass the same answer offset of 3600. Before the change at 01:00Z the text
        // carries +00:00, and after it +01:00. The offset therefore comes from the zone's rules at
        // each instant, not from the answer.
        QTest::newRow("winter") << QByteArray("Europe/Lisbon") << 3600 << "2026-03-29T00:30:00Z"
                                << "2026-03-29T00:30:00+00:00";
        QTest::newRow("summer, same answer") << QByteArray("Europe/Lisbon") << 3600 << "2026-03-29T01:30:00Z"
                                             << "2026-03-29T02:30:00+01:00";
        // 12:05Z plus 5:30 is 17:35, which shows that half-hour offsets are written as +05:30.
        QTest::newRow("half-hour zone") << QByteArray("Asia/Kolkata") << 0 << "2026-06-20T12:05:00Z"
                                        << "2026-06-20T17:35:00+05:30";
        QTest::newRow("west of Greenwich") << QByteArray("America/St_Johns") << 0 << "2026-01-10T12:00:00Z"
                                           << "2026-01-10T08:30:00-03:30";
        // This zone is not known, so the answer's -9000 s (-02:30) is used: 12:00Z becomes
        // 09:30-02:30.
        QTest::newRow("unknown zone") << QByteArray("Nowhere/Atlantis") << -9000 << "2026-06-20T12:00:00Z"
                                      << "2026-06-20T09:30:00-02:30";
        // A negative epoch second must still be formatted as a real time, one second before 1970.
        QTest::newRow("before 1970") << QByteArray("UTC") << 0 << "1969-12-31T23:59:59Z"
                                     << "1969-12-31T23:59:59+00:00";
    }
    void writingTimes() {
        QFETCH(QByteArray, zone);
        QFETCH(int, answerOffset);
        QFETCH(QString, utc);
        QTEST(QString::fromStdString(LocalClock(zone, answerOffset).text(seconds(utc))), "text");
    }

    // expiryText takes milliseconds and writes them after the seconds. Its offset has no colon
    // (+0000), unlike LocalClock::text.
    void expiryTexts_data() {
        QTest::addColumn<qint64>("unixMs");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second") << qint64(1781957100000) << "2026-06-20T12:05:00.000+0000";
        QTest::newRow("milliseconds") << qint64(1781957100123) << "2026-06-20T12:05:00.123+0000";
        // -1 ms must be read as 23:59:59.999 of the day before. The millisecond belongs to the
        // second before 1970, not to 00:00:00.
        QTest::newRow("before 1970") << qint64(-1) << "1969-12-31T23:59:59.999+0000";
    }
    void expiryTexts() {
        QFETCH(qint64, unixMs);
        QTEST(QString::fromStdString(expiryText(unixMs)), "text");
    }

    // Which calendar day an instant belongs to, on each side of the place's midnight.
    void datesAroundMidnight_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QDate>("date");
        // 18:29Z at +05:30 is 23:59 on the 20th. One minute later, 18:30Z is 00:00 on the 21st.
        QTest::newRow("Kolkata, 23:59")
            << QByteArray("Asia/Kolkata") << "2026-06-20T18:29:00Z" << QDate(2026, 6, 20);
        QTest::newRow("Kolkata, 00:00")
            << QByteArray("Asia/Kolkata") << "2026-06-20T18:30:00Z" << QDate(2026, 6, 21);
        // At 12:05 UTC it is already the 21st in Apia, and at 09:59 UTC it is still the 19th in
        // Honolulu. dateOf must handle offsets of either sign that exceed half a day.
        QTest::newRow("Apia, next day already")
            << QByteArray("Pacific/Apia") << "2026-06-20T12:05:00Z" << QDate(2026, 6, 21);
        QTest::newRow("Honolulu, day before still")
            << QByteArray("Pacific/Honolulu") << "2026-06-20T09:59:00Z" << QDate(2026, 6, 19);
    }
    void datesAroundMidnight() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        // The answer offset passed here is 0, yet Kolkata still needs +05:30. For a known zone,
        // dateOf follows the zone's rules.
        QTEST(LocalClock(zone, 0).dateOf(seconds(utc)), "date");
    }

    // The day runs midnight to midnight on the place's clocks: 23 or 25 hours on the day of a change,
    // from the first hour after a midnight the change skips; daytime is 07:00 to 19:00.
    void dayLayout_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("morning");
        QTest::addColumn<QString>("evening");
        QTest::addColumn<int>("hours");
        // In summer Lisbon is at +01:00, so midnight on the 20th is 23:00Z on the 19th and 07:00
        // is 06:00Z.
        QTest::newRow("Lisbon, an ordinary day")
            << QByteArray("Europe/Lisbon") << QDate(2026, 6, 20) << "2026-06-19T23:00:00Z"
            << "2026-06-20T06:00:00Z"
            << "2026-06-20T18:00:00Z" << 24;
        // Midnight on this date is still at +00:00 (00:00Z). The clocks jump at 01:00Z, so 07:00
        // is 06:00Z and the day is only 23 hours long.
        QTest::newRow("Lisbon, clocks go forward")
            << QByteArray("Europe/Lisbon") << QDate(2026, 3, 29) << "2026-03-29T00:00:00Z"
            << "2026-03-29T06:00:00Z"
            << "2026-03-29T18:00:00Z" << 23;
        // The day starts at +01:00 (23:00Z on the 24th), but 07:00 comes after the change back to
        // +00:00, so it is 07:00Z and the day runs 25 hours.
        QTest::newRow("Lisbon, clocks go back")
            << QByteArray("Europe/Lisbon") << QDate(2026, 10, 25) << "2026-10-24T23:00:00Z"
            << "2026-10-25T07:00:00Z"
            << "2026-10-25T19:00:00Z" << 25;
        // 22:00Z on the 28th is 01:00 at the summer +03:00, the first hour of the date. Morning is
        // 04:00Z, and the next midnight is 21:00Z, 23 hours after the start.
        QTest::newRow("Beirut, midnight skipped")
            << QByteArray("Asia/Beirut") << QDate(2026, 3, 29) << "2026-03-28T22:00:00Z"
            << "2026-03-29T04:00:00Z"
            << "2026-03-29T16:00:00Z" << 23;
        QTest::newRow("Kolkata, no changes")
            << QByteArray("Asia/Kolkata") << QDate(2026, 6, 20) << "2026-06-19T18:30:00Z"
            << "2026-06-20T01:30:00Z"
            << "2026-06-20T13:30:00Z" << 24;
    }
    void dayLayout() {
        QFETCH(QByteArray, zone);
        QFETCH(QDate, date);
        QFETCH(QString, start);
        QFETCH(QString, morning);
        QFETCH(QString, evening);
        QFETCH(int, hours);
        const LocalClock clock(zone, 0);
        const auto day = dayHours(clock, date);
        // dayHours can return nothing, so it is checked before any field is read.
        QVERIFY(day);
        QCOMPARE(day->start, seconds(start));
        QCOMPARE(day->morning, seconds(morning));
        QCOMPARE(day->evening, seconds(evening));
        // end is exclusive. It equals the next date's midnight, its last second still belongs to
        // the date, and end itself belongs to the next date.
        QCOMPARE(day->end - day->start, hours * kHour);
        QCOMPARE(day->end, *clock.midnight(date.addDays(1)));
        // nextMorning is 07:00 on the following date by the same clock, taken from clock.at.
        QCOMPARE(day->nextMorning, *clock.at(date.addDays(1), 7));
        QCOMPARE(clock.dateOf(day->morning), date);
        QCOMPARE(clock.dateOf(day->end - 1), date);
        QCOMPARE(clock.dateOf(day->end), date.addDays(1));
    }

    // One half folded from its hours. Rows are hours from 07:00; the half takes rows 0 to 3 (07:00 to
    // 11:00) and never the 11:00 row, which holds a thunderstorm to show it is left out.
    void foldingAHalf_data() {
        QTest::addColumn<bool>("isDay");
        QTest::addColumn<bool>("metric");
        QTest::addColumn<Series>("code");
        QTest::addColumn<Series>("precipitation");
        QTest::addColumn<Series>("rain");
        QTest::addColumn<Series>("snowfall");
        QTest::addColumn<Series>("wind");
        QTest::addColumn<int>("icon"); // 0: none
        QTest::addColumn<QString>("longPhrase");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("intensity");
        QTest::addColumn<int>("wetHours");
        QTest::addColumn<int>("iceHours");
        QTest::addColumn<double>("maxWind");
        // dry has no precipitation in any row. still's 99 sits in the 11:00 row, so any maxWind of
        // 99 would mean the half reached past its end.
        const Series dry{0.0, 0.0, 0.0, 0.0, 0.0};
        const Series still{5.0, 5.0, 5.0, 5.0, 99.0};
        // The codes in the half are 0, 0, 1 and 0; code 1 is the most severe and gives icon 2. The
        // 95 in the 11:00 row plays no part.
        QTest::newRow("clear day") << true << true << Series{0.0, 0.0, 1.0, 0.0, 95.0} << dry << dry << dry
                                   << still << 2 << "Mostly sunny"
                                   << ""
                                   << "" << 0 << 0 << 5.0;
        // Code 61 outranks 3 and 2 and gives icon 12. Only one hour has rain (0.5 mm), so there is
        // one wet hour and the strength is Light.
        QTest::newRow("the most severe hour sets it")
            << true << true << Series{0.0, 3.0, 61.0, 2.0, 95.0} << Series{0.0, 0.0, 0.5, 0.0, 9.0}
            << Series{0.0, 0.0, 0.5, 0.0, 9.0} << dry << still << 12 << "Showers"
            << "Rain"
            << "Light" << 1 << 0 << 5.0;
        // These are the same hours with isDay false, so the night icon 40 and its phrase are used.
        QTest::newRow("same hours by night")
            << false << true << Series{0.0, 3.0, 61.0, 2.0, 95.0} << Series{0.0, 0.0, 0.5, 0.0, 9.0}
            << Series{0.0, 0.0, 0.5, 0.0, 9.0} << dry << still << 40 << "Mostly cloudy with showers"
            << "Rain"
            << "Light" << 1 << 0 << 5.0;
        // The 1.0 mm hour makes the half Moderate, and both the 1.0 and the 0.2 hours count as
        // wet.
        QTest::newRow("1 mm/h is moderate")
            << true << true << Series{63.0, 63.0, 0.0, 0.0, 95.0} << Series{1.0, 0.2, 0.0, 0.0, 9.0}
            << Series{1.0, 0.2, 0.0, 0.0, 9.0} << dry << still << 18 << "Rain"
            << "Rain"
            << "Moderate" << 2 << 0 << 5.0;
        QTest::newRow("4 mm/h is heavy")
            << true << true << Series{65.0, 0.0, 0.0, 0.0, 95.0} << Series{4.0, 0.0, 0.0, 0.0, 9.0}
            << Series{4.0, 0.0, 0.0, 0.0, 9.0} << dry << still << 18 << "Rain"
            << "Rain"
            << "Heavy" << 1 << 0 << 5.0;
        // Both hours are wet, but only the code 66 hour is freezing, so iceHours is 1 while
        // wetHours is 2. The type is Ice even though the rain column holds the water.
        QTest::newRow("freezing rain is ice")
            << true << true << Series{66.0, 61.0, 0.0, 0.0, 95.0} << Series{0.3, 0.3, 0.0, 0.0, 9.0}
            << Series{0.3, 0.3, 0.0, 0.0, 9.0} << dry << still << 26 << "Freezing rain"
            << "Ice"
            << "Light" << 2 << 1 << 5.0;
        QTest::newRow("snow") << true << true << Series{71.0, 73.0, 0.0, 0.0, 95.0}
                              << Series{0.2, 0.4, 0.0, 0.0, 9.0} << dry << Series{0.2, 0.4, 0.0, 0.0, 9.0}
                              << still << 22 << "Snow"
                              << "Snow"
                              << "Light" << 2 << 0 << 5.0;
        // Rain falls in the first hour and snow in the second, which gives Mixed. Code 71 outranks
        // 61 here and gives icon 19.
        QTest::newRow("rain and snow are mixed")
            << true << true << Series{61.0, 71.0, 0.0, 0.0, 95.0} << Series{0.2, 0.4, 0.0, 0.0, 9.0}
            << Series{0.2, 0.0, 0.0, 0.0, 9.0} << Series{0.0, 0.4, 0.0, 0.0, 9.0} << still << 19 << "Flurries"
            << "Mixed"
            << "Light" << 2 << 0 << 5.0;
        // The strongest wind within the span is 28 km/h. It adds "breezy" to the phrase and stays
        // in km/h because metric is true.
        QTest::newRow("breezy at 28 km/h")
            << true << true << Series{0.0, 0.0, 0.0, 0.0, 95.0} << dry << dry << dry
            << Series{10.0, 28.0, 12.0, 5.0, 99.0} << 1 << "Sunny; breezy"
            << ""
            << "" << 0 << 0 << 28.0;
        // 40 km/h divided by 1.609344 is 24.85, which rounds to 24.9 mi/h. It also adds "windy".
        QTest::newRow("windy at 40 km/h, in mi/h")
            << true << false << Series{0.0, 0.0, 0.0, 0.0, 95.0} << dry << dry << dry
            << Series{10.0, 40.0, 12.0, 5.0, 99.0} << 1 << "Sunny; windy"
            << ""
            << "" << 0 << 0 << 24.9;
        // Code 42 is not in the table, so the half has no icon and no phrase at all.
        QTest::newRow("a code the table lacks")
            << true << true << Series{0.0, 42.0, 0.0, 0.0, 95.0} << dry << dry << dry << still << 0 << ""
            << ""
            << "" << 0 << 0 << 5.0;
    }
    void foldingAHalf() {
        QFETCH(bool, isDay);
        QFETCH(bool, metric);
        QFETCH(Series, code);
        QFETCH(Series, precipitation);
        QFETCH(Series, rain);
        QFETCH(Series, snowfall);
        QFETCH(Series, wind);
        QFETCH(int, icon);
        QFETCH(QString, longPhrase);
        QFETCH(QString, type);
        QFETCH(QString, intensity);
        QFETCH(int, wetHours);
        QFETCH(int, iceHours);
        QFETCH(double, maxWind);
        const std::int64_t seven = seconds("2026-06-20T07:00:00Z");
        const Columns hours = columns(seven, {{"weather_code", code},
                                              {"precipitation", precipitation},
                                              {"rain", rain},
                                              {"snowfall", snowfall},
                                              {"wind_speed_10m", wind}});
        // The span is seven to seven plus four hours, so the half takes rows 0 to 3. std::nullopt
        // means there is no day code to fall back on, and "en" picks the phrases.
        const auto half = makeHalf(hours, seven, seven + 4 * kHour, isDay, metric, std::nullopt, "en");
        QVERIFY(half);
        // A 0 in the data stands for an absent icon, not icon 0.
        QCOMPARE(half->icon, icon ? Integer(icon) : Integer());
        QCOMPARE(QString::fromStdString(half->longPhrase.value_or("")), longPhrase);
        QCOMPARE(QString::fromStdString(half->precipitationType.value_or("")), type);
        QCOMPARE(QString::fromStdString(half->precipitationIntensity.value_or("")), intensity);
        QCOMPARE(half->hasPrecipitation, std::optional<bool>(wetHours > 0));
        QCOMPARE(half->hoursOfPrecipitation, Real(wetHours));
        QCOMPARE(half->hoursOfIce, Integer(iceHours));
        // wind is dereferenced without a check, because every row here gives a wind speed.
        QCOMPARE(half->wind->speed->value, Real(maxWind));
    }

    // Without hourly codes a daytime takes the day's own code; a night has nothing to take, and a half
    // with no hours at all is left out.
    void withoutHourlyCodes_data() {
        QTest::addColumn<bool>("isDay");
        QTest::addColumn<bool>("hasHours");
        QTest::addColumn<int>("icon"); // 0: no half
        QTest::newRow("daytime takes the day's code") << true << true << 12;
        QTest::newRow("night does not") << false << true << 0;
        QTest::newRow("daytime without hours") << true << false << 12;
    }
    void withoutHourlyCodes() {
        QFETCH(bool, isDay);
        QFETCH(bool, hasHours);
        QFETCH(int, icon);
        const std::int64_t seven = seconds("2026-06-20T07:00:00Z");
        // The hours hold only cloud cover and no weather_code, so the icon must come from
        // somewhere other than the hours.
        const Columns hours = hasHours ? columns(seven, {{"cloud_cover", Series{50.0, 70.0}}}) : Columns{};
        // The day's own code 61 with "fr" is expected to give icon 12 and the French phrase
        // "Averses".
        const auto half = makeHalf(hours, seven, seven + 12 * kHour, isDay, true, 61.0, "fr");
        // At night the half is absent. By day, a half is still returned even with no hours, and
        // then it has no cloud cover.
        QCOMPARE(half ? *half->icon : 0, icon);
        if (half) {
            QCOMPARE(half->iconPhrase.value_or(""), std::string("Averses"));
            // With hours present, the cover of 50 and 70 is expected to come out as 60.
            QCOMPARE(half->cloudCover, hasHours ? Integer(60) : Integer());
        }
    }
};

QTEST_GUILESS_MAIN(DayHalvesTest)
#include "day_halves_test.moc"
