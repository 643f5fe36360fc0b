/*
 * Formats instants as offset or UTC text, and converts between instants and one place's wall
 * clock. LocalClock reads offset-less times at the fixed answer offset, but writes times, finds
 * hours and maps instants to dates through its zone. When the zone id is unknown, the constructor
 * replaces that zone with the fixed answer offset.
 */
#include "local_clock.h"

#include "forecast_units.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kivo::gatewaysim {

std::string offsetTimeText(std::int64_t unixSeconds, int offsetSeconds) {
    using namespace std::chrono;
    // Adding the offset first makes the calendar fields come out as the local wall clock;
    // floor<days> keeps the day right for instants before 1970.
    const sys_seconds t{seconds{unixSeconds + offsetSeconds}};
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    const int absOff = std::abs(offsetSeconds);
    char buf[40];
    // The sign comes from the offset and the hours and minutes from its absolute value: 19800
    // gives +05:30, -12600 gives -03:30.
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()), offsetSeconds < 0 ? '-' : '+', absOff / 3600,
                  (absOff % 3600) / 60);
    return buf;
}

std::string expiryText(std::int64_t unixMs) {
    using namespace std::chrono;
    // The millisecond part is whatever remains of unixMs after the whole seconds that floorDiv
    // yields.
    const auto ms = floorDiv(unixMs, 1000) * 1000 == unixMs ? 0 : unixMs - floorDiv(unixMs, 1000) * 1000;
    const sys_seconds t{seconds{floorDiv(unixMs, 1000)}};
    const auto day = floor<days>(t);
    const year_month_day ymd{day};
    const hh_mm_ss hms{t - day};
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03d+0000", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                  static_cast<int>(hms.seconds().count()), static_cast<int>(ms));
    return buf;
}

int solarOffset(double longitude) {
    // Rounds to the nearest whole 15 degrees, halves away from zero: 82.5 gives 6 hours (21600),
    // -7.4 gives 0.
    return static_cast<int>(std::lround(longitude / 15.0)) * 3600;
}

LocalClock::LocalClock(const QByteArray& zoneId, int answerOffset)
    : m_zone(zoneId)
    , m_answerOffset(answerOffset) {
    // An unknown id leaves a zone that keeps the answer offset all year, so offsetAt, at and
    // dateOf still work.
    if (!m_zone.isValid())
        m_zone = QTimeZone(answerOffset);
}

int LocalClock::offsetAt(std::int64_t unixSeconds) const {
    return m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC));
}

std::optional<std::int64_t> LocalClock::parse(const QString& local) const {
    const QDateTime wall = QDateTime::fromString(local, Qt::ISODate);
    if (!wall.isValid())
        return std::nullopt;
    if (wall.timeSpec() != Qt::LocalTime) // a time that carries its own offset
        return wall.toSecsSinceEpoch();
    // A time with no offset has its fields taken as UTC, then the answer offset removed: 14:00 at
    // offset 19800 gives 08:30 UTC that day.
    return QDateTime(wall.date(), wall.time(), Qt::UTC).toSecsSinceEpoch() - m_answerOffset;
}

std::optional<std::int64_t> LocalClock::at(const QDate& date, int hour) const {
    // Tries at most three hours and none past 23: hour 22 tries only 22 and 23, and hour 24 or
    // more yields nothing.
    for (int h = hour; h < std::min(hour + 3, 24); ++h) {
        const QDateTime t(date, QTime(h, 0), m_zone);
        if (t.isValid())
            return t.toSecsSinceEpoch();
    }
    return std::nullopt;
}

QDate LocalClock::dateOf(std::int64_t unixSeconds) const {
    return QDateTime::fromSecsSinceEpoch(unixSeconds, m_zone).date();
}

std::string LocalClock::text(std::int64_t unixSeconds) const {
    // Unlike parse, each instant is written with the zone's offset valid at that moment.
    return offsetTimeText(unixSeconds, offsetAt(unixSeconds));
}

} // namespace kivo::gatewaysim
