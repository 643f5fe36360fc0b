// The moon as the forecast pages show it: its age on dates of known eclipses (a solar eclipse falls on a
// new moon, a lunar one on a full moon), and rise and set times that are horizon crossings in the right
// direction and sit where the moon's phase puts them against the sun.

#include "moon_astronomy.h"
#include "synthetic_weather.h"

#include <QDateTime>
#include <QTest>

#include <cmath>

using namespace kivo;
using namespace kivo::gatewaysim;

namespace {

constexpr double kSynodicMonth = 29.530588853;
constexpr double kHorizon = 0.125; // the altitude the rise and set times are taken at
constexpr std::int64_t kHour = 3600, kDay = 86400;

std::int64_t seconds(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

// How far apart two ages are around the month, in days.
double ageDistance(double a, double b) {
    const double d = std::fmod(std::abs(a - b), kSynodicMonth);
    return std::min(d, kSynodicMonth - d);
}

Place place(const char* name, double latitude, double longitude, const char* zone) {
    Place p;
    p.code = name;
    p.name = name;
    p.latitude = latitude;
    p.longitude = longitude;
    p.timeZone = zone;
    return p;
}

} // namespace

class MoonAstronomyTest : public QObject {
    Q_OBJECT

private slots:
    // The age comes from the mean month, which runs up to about 14 hours ahead of or behind the true
    // moon; a day's tolerance still tells new from full and a wrong epoch or month length at once.
    void ageOnEclipses_data() {
        QTest::addColumn<QString>("instant");
        QTest::addColumn<double>("age");
        const double full = kSynodicMonth / 2;
        QTest::newRow("solar 1961-02-15, before 1970") << "1961-02-15T08:19:00Z" << 0.0;
        QTest::newRow("solar 1999-08-11, before the epoch") << "1999-08-11T11:03:00Z" << 0.0;
        QTest::newRow("the epoch's new moon") << "2000-01-06T18:14:00Z" << 0.0;
        QTest::newRow("solar 2017-08-21") << "2017-08-21T18:26:00Z" << 0.0;
        QTest::newRow("lunar 2022-11-08") << "2022-11-08T10:59:00Z" << full;
        QTest::newRow("lunar 2024-03-25") << "2024-03-25T07:13:00Z" << full;
        QTest::newRow("solar 2024-04-08") << "2024-04-08T18:17:00Z" << 0.0;
        QTest::newRow("lunar 2025-03-14") << "2025-03-14T06:59:00Z" << full;
        QTest::newRow("lunar 2025-09-07") << "2025-09-07T18:12:00Z" << full;
        QTest::newRow("solar 2026-08-12") << "2026-08-12T17:46:00Z" << 0.0;
    }
    void ageOnEclipses() {
        QFETCH(QString, instant);
        QFETCH(double, age);
        const double found = moonAge(seconds(instant.toLatin1().constData()));
        QVERIFY2(found >= 0 && found < kSynodicMonth, qPrintable(QString::number(found)));
        QVERIFY2(ageDistance(found, age) < 1.0, qPrintable(QString::number(found)));
    }

    // A day later the moon is a day older, across the end of the month too.
    void ageAdvancesADayADay() {
        const std::int64_t start = seconds("2024-04-08T18:17:00Z");
        for (int d = 1; d <= 40; ++d) {
            const double before = moonAge(start + (d - 1) * kDay);
            const double after = moonAge(start + d * kDay);
            QVERIFY2(std::abs(std::fmod(after - before + kSynodicMonth, kSynodicMonth) - 1.0) < 1e-6,
                     qPrintable(QString::number(d)));
        }
    }

    // Every rise is a crossing upwards through the horizon and every set one downwards, at the minute.
    void risesAndSetsCrossTheHorizon_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("Berlin") << 52.52 << 13.40;
        QTest::newRow("Quito") << -0.22 << -78.51;
        QTest::newRow("Sydney") << -33.87 << 151.21;
        QTest::newRow("Honolulu") << 21.31 << -157.86;
    }
    void risesAndSetsCrossTheHorizon() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        const std::int64_t first = seconds("2026-06-01T00:00:00Z");
        int rises = 0, sets = 0;
        for (int d = 0; d < 30; ++d) {
            const std::int64_t from = first + d * kDay;
            const MoonTimes t = moonTimes(from, from + kDay, latitude, longitude);
            const auto altitude = [&](std::int64_t at) {
                return moonAltitude(static_cast<double>(at), latitude, longitude) - kHorizon;
            };
            if (t.rise) {
                ++rises;
                QVERIFY(*t.rise >= from && *t.rise <= from + kDay);
                QVERIFY(altitude(*t.rise - 120) < 0 && altitude(*t.rise + 120) > 0);
            }
            if (t.set) {
                ++sets;
                QVERIFY(*t.set >= from && *t.set <= from + kDay);
                QVERIFY(altitude(*t.set - 120) > 0 && altitude(*t.set + 120) < 0);
            }
        }
        // The moon rises about 50 minutes later each day, so a month has one day without a rise and one
        // without a set.
        QVERIFY2(rises >= 28 && rises <= 29, qPrintable(QString::number(rises)));
        QVERIFY2(sets >= 28 && sets <= 29, qPrintable(QString::number(sets)));
    }

    // At full moon the moon is opposite the sun: it rises at about sunset and sets at about sunrise; at
    // new moon it rises with the sun. Eclipses near the equinoxes, when the sun and moon both stand near
    // the equator, keep the difference to the moon's own motion.
    void phaseAgainstTheSun_data() {
        QTest::addColumn<QString>("day");
        QTest::addColumn<bool>("full");
        QTest::newRow("full, 2025-03-14") << "2025-03-14T00:00:00Z" << true;
        QTest::newRow("new, 2025-03-29") << "2025-03-29T00:00:00Z" << false;
        QTest::newRow("full, 2025-09-07") << "2025-09-07T00:00:00Z" << true;
        QTest::newRow("new, 2025-09-21") << "2025-09-21T00:00:00Z" << false;
    }
    void phaseAgainstTheSun() {
        QFETCH(QString, day);
        QFETCH(bool, full);
        for (const Place& p : {place("Berlin", 52.52, 13.40, "UTC"), place("Quito", -0.22, -78.51, "UTC"),
                               place("Sydney", -33.87, 151.21, "UTC")}) {
            const SyntheticWeather weather(p);
            // The UTC day that holds the place's own noon, so the sun's times are the same day's.
            const std::int64_t midnight = seconds(day.toLatin1().constData());
            const std::int64_t noon = midnight + 12 * kHour - static_cast<std::int64_t>(p.longitude * 240);
            const auto sun = weather.sunTimes(noon);
            QVERIFY(sun);
            const MoonTimes moon = moonTimes(noon - 12 * kHour, noon + 12 * kHour, p.latitude, p.longitude);
            const auto near = [](std::optional<std::int64_t> a, std::int64_t b) {
                return a && std::abs(*a - b) < 90 * 60;
            };
            const QString what = QString::fromStdString(p.name);
            if (full) {
                QVERIFY2(near(moon.rise, sun->second), qPrintable(what));
                QVERIFY2(near(moon.set, sun->first), qPrintable(what));
            } else {
                QVERIFY2(near(moon.rise, sun->first), qPrintable(what));
                QVERIFY2(near(moon.set, sun->second), qPrintable(what));
            }
        }
    }
};

QTEST_GUILESS_MAIN(MoonAstronomyTest)
#include "moon_astronomy_test.moc"
