#pragma once
// Provider timestamps as clock times, hour labels and day labels. Provider timestamps are the location's
// local wall-clock time followed by its UTC offset ("2024-05-01T06:12:00+02:00"). Clock times and hour
// labels drop the offset so they show the location's own time whatever the device zone. Day questions
// come in two kinds: of the device ("is it today here?", the weekday of an instant in the device's zone) and
// of the place (the calendar date its timestamps name), so a forecast's days can be told in the same clock
// as its hours.
//
// Nothing here reads the wall clock: callers pass the current instant in.

#include <QCalendar>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace kivo::present {

enum class ForecastDayStyle { today, tomorrow, date };

// The device's zone and calendar from the locale facts in force.
QTimeZone deviceTimeZone();
QCalendar currentCalendar();
bool usesTwelveHourClock();

// "6:12AM" / "06:12"; empty text when the timestamp is unreadable.
QString clockTime(const QString& timestamp);
QString clockTime(const QString& timestamp, bool twelveHour);
// "3PM" / "15"; empty text when the timestamp is unreadable.
QString hourLabel(const QString& timestamp);
QString hourLabel(const QString& timestamp, bool twelveHour);

// A timestamp with seconds and an offset ("Z", "+02:00" or "+0200"); with `withMilliseconds` exactly three
// fractional digits are required, otherwise none are allowed. The instant is kept at the offset the text
// carries, so its date() and time() are the wall clock written in the text.
std::optional<QDateTime> parseOffsetTimestamp(const QString& text, bool withMilliseconds = false);
// Never fails: an unreadable text is `now`.
QDateTime parseTimestamp(const QString& text, const QDateTime& now);
// False when the text is unreadable.
bool isToday(const QString& timestamp, const QDateTime& now);
bool isSameCalendarDay(const QDateTime& a, const QDateTime& b);

// The instant of a provider timestamp kept at its place's offset, whose date() is then the place's date; an
// unreadable text is `now` seen in the device's zone, so its date() is the device's date.
QDateTime placeTimestamp(const QString& text, const QDateTime& now);
// Whether, at the instant `now`, it is the date the timestamp names where the timestamp was written (judged
// at the offset the text carries); false when the text is unreadable.
bool isTodayAtPlace(const QString& timestamp, const QDateTime& now);

// 1 (Sunday) … 7 (Saturday) in the current calendar and device zone.
int calendarWeekday(const QDateTime& instant);
QString weekdayName(int weekday);
QString weekdayName(const QDateTime& instant);
QString monthDayText(int month, int day);
QString monthDayText(const QDateTime& instant);
QString dayLabel(ForecastDayStyle style, const QDateTime& instant);
// The same for a calendar date already read where it applies (a place's date, say), in the current calendar.
QString weekdayName(QDate date);
QString monthDayText(QDate date);
QString dayLabel(ForecastDayStyle style, QDate date);

// The first letter of every word upper-case, the others lower-case ("mercredi" → "Mercredi").
QString capitalizeWords(const QString& text);

// "14 Hours", the word translated.
QString durationText(std::int64_t hours);

} // namespace kivo::present
