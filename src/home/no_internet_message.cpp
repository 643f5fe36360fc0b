/*
 * Builds the offline notice's heading, symbol and body from the message fields, and the "last
 * updated" line that pages show when their weather is stale. Every text goes through
 * present::translate. Clock times are formatted with the C locale in the device time zone, so
 * digits and AM/PM markers do not follow the user's locale.
 */
#include "no_internet_message.h"

#include "present/language.h"
#include "present/time_format.h"

#include <QLocale>

namespace kivo::home {

QString NoInternetMessage::text() const {
    // The long form needs both a refresh and a known time; a launch notice, or a refresh without a
    // time stamp, falls through to the short sentence below.
    if (type == NoInternetMessageType::refresh && timeOfLastUpdate) {
        const QString time = QLocale::c().toString(timeOfLastUpdate->toTimeZone(present::deviceTimeZone()),
                                                   QStringLiteral("HH:mm"));
        const QString lead = serviceUnreachable
                                 ? present::translate("The weather service cannot be reached right now. The "
                                                      "information displayed below was last updated at")
                                 : present::translate("You currently have no internet connection. The "
                                                      "information displayed below was last updated at");
        // The time follows a space and sits in double quotes, so the text ends like: last updated
        // at "14:05".
        return lead + QStringLiteral(" \"") + time + u'"';
    }
    return serviceUnreachable ? present::translate("The weather service cannot be reached right now.")
                              : present::translate("You currently have no internet connection.");
}

QString lastUpdatedText(const std::optional<QDateTime>& updatedAt, const QDateTime& now) {
    // Weather at most an hour old gets no line. Updated at 13:10 with now at 14:10 is exactly 3600
    // seconds, so the result is empty; at 13:09 the line shows. An updatedAt later than now gives
    // a negative count and also stays empty.
    if (!updatedAt || updatedAt->secsTo(now) <= 3600)
        return {};
    const QDateTime local = updatedAt->toTimeZone(present::deviceTimeZone());
    const QString time = QLocale::c().toString(
        local, present::usesTwelveHourClock() ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"));
    // Both instants are compared in the device zone, so the day boundary is local midnight.
    if (present::isSameCalendarDay(local, now.toTimeZone(present::deviceTimeZone())))
        return present::translate("Updated at %1").arg(time);
    return present::translate("Updated %1").arg(present::monthDayText(local) + QStringLiteral(", ") + time);
}

QString NoInternetMessage::title() const {
    return serviceUnreachable ? present::translate("Weather service unavailable")
                              : present::translate("No internet connection");
}

QString NoInternetMessage::symbol() const {
    return serviceUnreachable ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("wifi.exclamationmark");
}

} // namespace kivo::home
