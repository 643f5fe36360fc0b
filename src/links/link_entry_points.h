#pragma once
// Where links enter the application: the window being created with a launch link, a user activity
// (web-page link) or opened URLs while it exists, the window becoming active, and the interface
// reporting ready. The application and window layers call these; the router does the rest.
//
// Every link queued here carries the link source. A link that arrives while the window is not the active
// one waits on the router; one that arrives while it is active is followed at once.

#include "push_notification_service.h"

#include <QList>

namespace kivo {

// What a window is created with; the first kind present decides the launch link.
struct SceneConnectionOptions {
    std::optional<NotificationResponse> notificationResponse;
    QList<std::optional<QUrl>> userActivityWebpageUrls; // one entry per user activity
    QList<QUrl> urls;                                   // URLs the window is asked to open
};

// The notification payload's link, else the first user activity's web-page link, else the first URL.
std::optional<QUrl> launchLink(const SceneConnectionOptions& options);

class LinkEntryPoints {
public:
    // router may be null (then the application-level calls report that nothing took the link).
    // isForegroundActive answers whether the window is the active one.
    LinkEntryPoints(DeepLinkManager* router, std::function<bool()> isForegroundActive);

    // The window is being created: the launch link, if any, waits on the router (screens do not exist
    // yet, so it is never followed here).
    void sceneWillConnect(const SceneConnectionOptions& options);
    void sceneContinueUserActivity(const std::optional<QUrl>& webpageUrl);
    // The first URL only; nothing for none.
    void sceneOpenUrls(const QList<QUrl>& urls);
    // Once the interface is ready: what is pending is followed 0.5 s later.
    void sceneDidBecomeActive();
    // The application continues a user activity / is asked to open a URL: false when there is no router.
    bool applicationContinueUserActivity(const std::optional<QUrl>& webpageUrl);
    bool applicationOpenUrl(const QUrl& url);
    // The account library's ready callback.
    void interfaceReady();

private:
    bool isForegroundActive() const { return m_isForegroundActive && m_isForegroundActive(); }

    QPointer<DeepLinkManager> m_router;
    std::function<bool()> m_isForegroundActive;
};

} // namespace kivo
