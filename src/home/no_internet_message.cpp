#include "no_internet_message.h"

#include "present/language.h"
#include "present/time_format.h"

#include <QLocale>

namespace kivo::home {

QString NoInternetMessage::text() const {
    if (type == NoInternetMessageType::refresh && timeOfLastUpdate) {
        const QString time = QLocale::c().toString(timeOfLastUpdate->toTimeZone(present::deviceTimeZone()),
                                                   QStringLiteral("HH:mm"));
        return present::translate("You currently have no internet connection. The information displayed "
                                  "below was last updated at") +
               QStringLiteral(" \"") + time + u'"';
    }
    return present::translate("You currently have no internet connection.");
}

} // namespace kivo::home
