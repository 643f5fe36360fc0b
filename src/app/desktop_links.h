#pragma once
// The desktop side of link routing: the browser that receives https links.

#include "links/deep_link_manager_base.h"

namespace kivo {

// Hands an https link with a host to the desktop's browser; refuses anything else outright, so no other
// caller can reach the desktop's URL handlers (which would open files or run programs) through it.
bool openInDesktopBrowser(const QUrl& url);

// The router's destinations with the desktop browser; the in-application ones are the caller's.
LinkDestinations desktopLinkDestinations(std::function<void()> openLocations,
                                         std::function<void()> openSettings,
                                         std::function<void(const QString& code)> showPlace);

} // namespace kivo
