#pragma once
// The application delegate: its launch steps, and the notification-response service they create and it
// owns. The services it works with are the application core's.

#include "app_core.h"

#include <memory>

namespace kivo {

class AppDelegate final {
public:
    // `core` must outlive the delegate.
    explicit AppDelegate(AppCore& core);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // The launch steps, once: the shared frameworks with the launch options (analytics, the account
    // library, and once it knows the user the gateway headers), the launch call of the analytics fan-out,
    // and the notification-response service over the router. Always true, as the launch never fails.
    bool didFinishLaunching(const QVariantMap& launchOptions = {});

    // Null until didFinishLaunching().
    PushNotificationService* notifications() const { return m_pushNotificationService.get(); }

private:
    AppCore& m_core;
    std::unique_ptr<PushNotificationService> m_pushNotificationService;
    bool m_launched = false;
};

} // namespace kivo
