#pragma once
// The application's services below its window, built once from the launch settings by the
// application's composition root (Application::launch) and handed down: the configuration, the logger,
// the account-library stand-ins, analytics, the link router with its entry points, and the shared
// frameworks' set-up, which the application delegate runs at launch.
//
// Delays (the pending-link step, notification hand-over, the profile read) go through the scheduler.

#include "app_settings.h"
#include "shared_frameworks.h"

#include "links/link_entry_points.h"

#include <memory>

namespace kivo {

class AppCore final : public QObject {
    Q_OBJECT
public:
    struct Parts {
        AppSettings settings;
        LinkDestinations destinations;                        // desktopLinkDestinations(...) in the app
        std::function<bool()> isForegroundActive;             // whether the window is the active one
        std::shared_ptr<platform::Scheduler> scheduler;       // a TimerScheduler when null
        std::shared_ptr<platform::Logger> logger;             // a QtLogger when null
        platform::AnalyticsClient* analyticsClient = nullptr; // required; must outlive the core
        // Required: the headers of the gateway client, which the shared frameworks fill in.
        std::shared_ptr<KivoAppsServer> gatewayHeaders;
        // The account library's own store (user identifier, profile); the file "account.sqlite" of the
        // data directory when null, in memory when that cannot be opened.
        std::shared_ptr<platform::DefaultsStore> accountStore;
    };

    // Fails, with a one-line reason and no core, only when a given dictionary file cannot be read. A
    // built-in dictionary that cannot be read (a broken build) leaves every entry absent.
    static std::unique_ptr<AppCore> create(Parts parts, QString* error = nullptr);

    const AppSettings& settings() const { return m_settings; }
    const std::shared_ptr<platform::Logger>& logger() const { return m_logger; }
    const std::shared_ptr<platform::Scheduler>& scheduler() const { return m_scheduler; }
    const ConfigurationValueReader& configuration() const { return *m_reader; }
    const std::shared_ptr<AnalyticsService>& analytics() const { return m_analytics; }
    const std::shared_ptr<platform::UserManager>& userManager() const { return m_userManager; }
    const std::shared_ptr<platform::ProfileDatabase>& profiles() const { return m_profiles; }
    DeepLinkManager& deepLinkManager() const { return *m_deepLinkManager; }
    LinkEntryPoints& links() const { return *m_links; }
    SharedFrameworks& sharedFrameworks() const { return *m_sharedFrameworks; }
    // Whether the window is the active one.
    const std::function<bool()>& isForegroundActive() const { return m_foregroundActive; }

private:
    AppCore() = default;

    AppSettings m_settings;
    std::shared_ptr<platform::Logger> m_logger;
    std::shared_ptr<platform::Scheduler> m_scheduler;
    std::shared_ptr<const ConfigurationValueReader> m_reader;
    std::shared_ptr<AnalyticsService> m_analytics;
    std::shared_ptr<platform::UserManager> m_userManager;
    std::shared_ptr<platform::ProfileDatabase> m_profiles;
    std::unique_ptr<DeepLinkManager> m_deepLinkManager;
    std::unique_ptr<LinkEntryPoints> m_links;
    std::unique_ptr<SharedFrameworks> m_sharedFrameworks;
    std::function<bool()> m_foregroundActive;
};

} // namespace kivo
