#include "desktop_links.h"

#include <QDesktopServices>

namespace kivo {

bool openInDesktopBrowser(const QUrl& url) {
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty())
        return false;
    return QDesktopServices::openUrl(url);
}

LinkDestinations desktopLinkDestinations(std::function<void()> openLocations,
                                         std::function<void()> openSettings,
                                         std::function<void(const QString& code)> showPlace) {
    return {std::move(openLocations), std::move(openSettings), std::move(showPlace), openInDesktopBrowser};
}

} // namespace kivo
