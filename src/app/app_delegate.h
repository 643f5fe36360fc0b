#pragma once
// The application delegate over the application core: the launch steps, and the two application-level
// link entry points (a user activity to continue, a URL to open). Owns the core, and through it the
// notification-response service once launched.

#include "app_core.h"

#include <QObject>

#include <memory>

namespace kivo {

class AppDelegate final : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(std::unique_ptr<AppCore> core, QObject* parent = nullptr);

    AppCore& core() const { return *m_core; }

    // The launch steps (shared frameworks, the launch call of the analytics fan-out, the notification
    // service); always true.
    bool didFinishLaunching(const QVariantMap& launchOptions = {});
    // False when there is no link router; otherwise the router takes the activity's link.
    bool continueUserActivity(const std::optional<QUrl>& webpageUrl);
    bool openUrl(const QUrl& url);
    // A response to a delivered notification (the desktop's stand-in for the notification centre).
    void didReceiveNotificationResponse(const NotificationResponse& response);

private:
    std::unique_ptr<AppCore> m_core;
};

} // namespace kivo
