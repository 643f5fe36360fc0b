/*
 * Forwards window and application link events to the router, deciding per event whether a link is
 * followed now or left pending. launchLink picks one URL from the window's creation options. While
 * the window is inactive, links are queued with the link source, and sceneDidBecomeActive and
 * interfaceReady later prompt the router. Each call does nothing once the guarded router pointer
 * reads null.
 */
#include "link_entry_points.h"

namespace kivo {

std::optional<QUrl> launchLink(const SceneConnectionOptions& options) {
    // A notification response decides alone: if its payload holds no usable link, the other kinds
    // are not consulted.
    if (options.notificationResponse)
        return deepLinkFromPayload(options.notificationResponse->userInfo);
    if (!options.userActivityWebpageUrls.isEmpty())
        return options.userActivityWebpageUrls.first();
    if (!options.urls.isEmpty())
        return options.urls.first();
    return std::nullopt;
}

LinkEntryPoints::LinkEntryPoints(DeepLinkManager* router, std::function<bool()> isForegroundActive)
    : m_router(router)
    , m_isForegroundActive(std::move(isForegroundActive)) {}

void LinkEntryPoints::sceneWillConnect(const SceneConnectionOptions& options) {
    if (!m_router)
        return;
    if (const std::optional<QUrl> link = launchLink(options))
        m_router->enqueue(*link, ActionSource::link);
}

void LinkEntryPoints::sceneContinueUserActivity(const std::optional<QUrl>& webpageUrl) {
    if (!m_router)
        return;
    // When active, the router gets the optional as it is, empty included; when inactive, an empty
    // one is dropped.
    if (isForegroundActive())
        m_router->followLink(webpageUrl);
    else if (webpageUrl)
        m_router->enqueue(*webpageUrl, ActionSource::link);
}

void LinkEntryPoints::sceneOpenUrls(const QList<QUrl>& urls) {
    if (!m_router || urls.isEmpty())
        return;
    if (isForegroundActive())
        m_router->openLink(urls.first());
    else
        m_router->enqueue(urls.first(), ActionSource::link);
}

void LinkEntryPoints::sceneDidBecomeActive() {
    if (m_router)
        m_router->checkForPendingDeepLinks();
}

bool LinkEntryPoints::applicationContinueUserActivity(const std::optional<QUrl>& webpageUrl) {
    if (!m_router)
        return false;
    m_router->followLink(webpageUrl);
    // True whenever a router exists, whatever the router then does with the link.
    return true;
}

bool LinkEntryPoints::applicationOpenUrl(const QUrl& url) {
    if (!m_router)
        return false;
    return m_router->openLink(url);
}

void LinkEntryPoints::interfaceReady() {
    if (m_router)
        m_router->setAppUILoaded();
}

} // namespace kivo
