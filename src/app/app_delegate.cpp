/*
 * Runs the one-time launch sequence over the application core's services.
 */
#include "app_delegate.h"

namespace kivo {

AppDelegate::AppDelegate(AppCore& core)
    : m_core(core) {}

AppDelegate::~AppDelegate() = default;

bool AppDelegate::didFinishLaunching(const QVariantMap& launchOptions) {
    // Repeated calls return at once, so configure, the launch report and the push service setup
    // run only once.
    if (m_launched)
        return true;
    m_launched = true;
    m_core.sharedFrameworks().configure(launchOptions);
    // The badge has no desktop counterpart.
    m_core.analytics()->analytics()->trackLaunch();
    m_pushNotificationService = std::make_unique<PushNotificationService>(
        &m_core.deepLinkManager(), m_core.scheduler(), m_core.isForegroundActive());
    return true;
}

} // namespace kivo
