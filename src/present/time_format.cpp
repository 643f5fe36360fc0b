/*
 * Formats and compares provider timestamps. Clock and hour texts cut the offset off and format the
 * remaining wall-clock reading with the C locale, while the parsed forms keep the offset the text
 * carries. Day questions convert an instant into the zone from deviceTimeZone and read its date in
 * currentCalendar. Both fall back to the system zone or Gregorian calendar when the locale facts
 * name none that Qt accepts. Weekday and month texts are English catalogue keys passed through
 * translate, so they follow the installed language.
 */
#include "time_format.h"

#include "language.h"
#include "platform/locale_facts.h"

#include <QLocale>
#include <QRegularExpression>

namespace kivo::present {

namespace {

// Both the pattern match and QDate/QTime validity are required: "2024-13-01T06:12:00" matches the
// pattern but gives an invalid date, so nothing is returned.
std::optional<QDateTime> wallClock(const QString& text) {
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})$)"));
    const auto m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The wall-clock reading is kept as is: no device zone can move it or fall into a daylight-saving gap.
    return QDateTime(date, time, QTimeZone::utc());
}

// Only the six-character offset form is readable here; "Z" or "+0200" leaves a text the pattern
// rejects, giving empty text.
QString formatWallClock(const QString& timestamp, const QString& format) {
    // The offset is the last six characters ("+02:00"); what precedes it is the location's wall clock.
    if (timestamp.size() < 6)
        return {};
    const auto local = wallClock(timestamp.left(timestamp.size() - 6));
    // The C locale keeps the output fixed: "2024-05-01T06:12:00+02:00" with "h:mmAP" gives
    // "6:12AM" whatever the device language.
    return local ? QLocale::c().toString(*local, format) : QString();
}

} // namespace

QTimeZone deviceTimeZone() {
    const QString id = platform::localeFacts().timeZoneId;
    // An empty or unknown id makes an invalid zone, which selects the system zone below.
    QTimeZone zone(id.toUtf8());
    return zone.isValid() ? zone : QTimeZone::systemTimeZone();
}

QCalendar currentCalendar() {
    QCalendar calendar(platform::localeFacts().calendar);
    return calendar.isValid() ? calendar : QCalendar(QCalendar::System::Gregorian);
}

bool usesTwelveHourClock() {
    return platform::localeFacts().usesTwelveHourClock;
}

QString clockTime(const QString& timestamp) {
    return clockTime(timestamp, usesTwelveHourClock());
}
QString clockTime(const QString& timestamp, bool twelveHour) {
    return formatWallClock(timestamp, twelveHour ? QStringLiteral("h:mmAP") : QStringLiteral("HH:mm"));
}

QString hourLabel(const QString& timestamp) {
    return hourLabel(timestamp, usesTwelveHourClock());
}
QString hourLabel(const QString& timestamp, bool twelveHour) {
    return formatWallClock(timestamp, twelveHour ? QStringLiteral("hAP") : QStringLiteral("HH"));
}

// Groups: 1–6 date and time, 7 the optional fraction, 8 the whole zone part, 9 its sign, 10 and 11
// its hours and minutes.
std::optional<QDateTime> parseOffsetTimestamp(const QString& text, bool withMilliseconds) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d{3})?(Z|([+-])(\d{2}):?(\d{2}))$)"));
    const auto m = pattern.match(text);
    // A fraction present when none is wanted, or missing when required, makes the text unreadable.
    if (!m.hasMatch() || m.hasCaptured(7) != withMilliseconds)
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // ".123" drops its dot and reads as 123 milliseconds.
    const int millis = withMilliseconds ? m.captured(7).mid(1).toInt() : 0;
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), millis);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m.captured(8) != QStringLiteral("Z")) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 18 || minutes > 59)
            return std::nullopt;
        // Example: "-05:30" gives (5·3600 + 30·60)·−1 = −19800 seconds.
        offset = (hours * 3600 + minutes * 60) * (m.captured(9) == QStringLiteral("-") ? -1 : 1);
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

QDateTime parseTimestamp(const QString& text, const QDateTime& now) {
    if (auto parsed = parseOffsetTimestamp(text))
        return *parsed;
    return now;
}

// Both instants are moved to the device zone before their dates are split, so 23:30Z and
// 00:30+02:00 on the next date count as the same day when the device is at +02:00.
bool isSameCalendarDay(const QDateTime& a, const QDateTime& b) {
    const QTimeZone zone = deviceTimeZone();
    const QCalendar calendar = currentCalendar();
    const auto x = calendar.partsFromDate(a.toTimeZone(zone).date());
    const auto y = calendar.partsFromDate(b.toTimeZone(zone).date());
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

bool isToday(const QString& timestamp, const QDateTime& now) {
    const auto instant = parseOffsetTimestamp(timestamp);
    return instant && isSameCalendarDay(*instant, now);
}

QDateTime placeTimestamp(const QString& text, const QDateTime& now) {
    if (auto parsed = parseOffsetTimestamp(text))
        return *parsed;
    return now.toTimeZone(deviceTimeZone());
}

bool isTodayAtPlace(const QString& timestamp, const QDateTime& now) {
    const auto instant = parseOffsetTimestamp(timestamp);
    // `now` is shifted to the timestamp's own offset before comparing dates: at 2024-05-01T23:30Z,
    // "2024-05-02T01:00:00+02:00" reads 2024-05-02 01:30 there, so it is true.
    return instant && now.toOffsetFromUtc(instant->offsetFromUtc()).date() == instant->date();
}

namespace {

int weekdayOf(QDate date) {
    const int isoDay = currentCalendar().dayOfWeek(date); // 1 = Monday
    // dayOfWeek counts Monday as 1 and Sunday as 7; %7+1 turns that into Sunday 1 … Saturday 7
    // (Monday 1→2, Sunday 7→1). Below 1 gives 0, which weekdayName turns into empty text.
    return isoDay < 1 ? 0 : isoDay % 7 + 1;
}

} // namespace

int calendarWeekday(const QDateTime& instant) {
    return weekdayOf(instant.toTimeZone(deviceTimeZone()).date());
}

QString weekdayName(int weekday) {
    static const char* const kNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
    if (weekday < 1 || weekday > 7)
        return {};
    // Index weekday−1 because the table starts at Sunday = 1.
    return translate(kNames[weekday - 1]);
}

QString weekdayName(const QDateTime& instant) {
    return weekdayName(calendarWeekday(instant));
}

QString monthDayText(int month, int day) {
    static const char* const kFormats[] = {"January %@",   "February %@", "March %@",    "April %@",
                                           "May %@",       "June %@",     "July %@",     "August %@",
                                           "September %@", "October %@",  "November %@", "December %@"};
    // The translated format holds "%@" where the day goes: month 5, day 1 gives "May 1" in
    // English. An out-of-range month leaves only the day number.
    QString format = month >= 1 && month <= 12 ? translate(kFormats[month - 1]) : QStringLiteral("%@");
    return format.replace(QStringLiteral("%@"), QString::number(day));
}

QString monthDayText(const QDateTime& instant) {
    return monthDayText(instant.toTimeZone(deviceTimeZone()).date());
}

QString weekdayName(QDate date) {
    return weekdayName(weekdayOf(date));
}

QString monthDayText(QDate date) {
    const auto parts = currentCalendar().partsFromDate(date);
    return monthDayText(parts.month, parts.day);
}

QString dayLabel(ForecastDayStyle style, const QDateTime& instant) {
    return dayLabel(style, instant.toTimeZone(deviceTimeZone()).date());
}

QString dayLabel(ForecastDayStyle style, QDate date) {
    switch (style) {
    case ForecastDayStyle::today:
        return translate("Today");
    case ForecastDayStyle::tomorrow:
        return translate("Tomorrow");
    case ForecastDayStyle::date:
        break;
    }
    // Example in English with the Gregorian calendar: 2024-05-01 gives "Wednesday, May 1".
    return weekdayName(date) + QStringLiteral(", ") + monthDayText(date);
}

QString capitalizeWords(const QString& text) {
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        result += wordStart ? c.toUpper() : c.toLower();
        // Any character that is neither letter nor digit starts a new word, so "HEAVY
        // rain-showers" becomes "Heavy Rain-Showers".
        wordStart = !c.isLetterOrNumber();
    }
    return result;
}

QString durationText(std::int64_t hours) {
    return QString::number(hours) + u' ' + translate("Hours");
}

} // namespace kivo::present
