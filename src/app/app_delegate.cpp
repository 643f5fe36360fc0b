#include "app_delegate.h"

namespace kivo {

AppDelegate::AppDelegate(std::unique_ptr<AppCore> core, QObject* parent)
    : QObject(parent)
    , m_core(std::move(core)) {}

bool AppDelegate::didFinishLaunching(const QVariantMap& launchOptions) {
    return m_core->didFinishLaunching(launchOptions);
}

bool AppDelegate::continueUserActivity(const std::optional<QUrl>& webpageUrl) {
    return m_core->links().applicationContinueUserActivity(webpageUrl);
}

bool AppDelegate::openUrl(const QUrl& url) {
    return m_core->links().applicationOpenUrl(url);
}

void AppDelegate::didReceiveNotificationResponse(const NotificationResponse& response) {
    if (PushNotificationService* service = m_core->notifications())
        service->didReceive(response, [] {});
}

} // namespace kivo
