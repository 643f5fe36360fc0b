#pragma once
// The launch-time set-up of the shared frameworks: the analytics service and its consent switch, the
// account library (initialised with the deciphered configuration), and — once that library knows the
// user — the gateway client's request headers.

#include "build_configuration.h"

#include "analytics/analytics_service.h"
#include "gateway/kivo_apps_server.h"
#include "links/deep_link_manager.h"
#include "platform/analytics_client.h"
#include "platform/logger.h"
#include "platform/profile_database.h"
#include "platform/scheduler.h"
#include "platform/user_manager.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace kivo {

// The maker's dependency container, as plain values handed to whoever needs them.
struct DependencyContainer {
    std::shared_ptr<platform::Logger> logger;
};

// The bridge between the account library and the application: the library reports its own analytics
// events through log(), which passes them to the analytics service unchanged.
class KIVOManager {
public:
    KIVOManager(std::shared_ptr<platform::UserManager> globalUserManager,
                std::shared_ptr<AnalyticsProtocol> analytics);

    const std::shared_ptr<platform::UserManager>& globalUserManager() const { return m_globalUserManager; }

    void log(const QString& name, const std::optional<QVariantMap>& parameters);

private:
    std::shared_ptr<platform::UserManager> m_globalUserManager;
    std::shared_ptr<AnalyticsProtocol> m_analytics;
};

// Where the gateway headers go, and where their values come from.
struct KivoAppsServerConfiguration {
    std::shared_ptr<KivoAppsServer> server;        // the headers of the application's gateway client
    std::function<std::optional<QString>()> appId; // read at every request
    std::function<QString()> vendorId;             // at every request; platform::vendorID in the app
    std::optional<QString> bundleId;
    std::function<void(const QString&)> setAnalyticsUserId;
    std::shared_ptr<platform::Logger> logger;
};

// With an identifier (not empty): sets it as the analytics user identifier and installs the header
// provider in the configuration's server, replacing an earlier one. Without: installs nothing and logs
// "KivoAppsServer not configured: missing Kivo-User-Id — weather/location requests will fail
// authentication". Returns whether it installed a provider.
bool configureKivoAppsServer(const std::optional<QString>& userId,
                             const KivoAppsServerConfiguration& configuration);

class FirebaseConfigurator {
public:
    // On a later turn of the event loop reads the user's profile: collection is switched on exactly when a
    // profile with analytics consent is there, off with no profile; a failed read logs "No user profile
    // found" and changes nothing.
    static void configureFirebase(platform::AnalyticsClient& client, DependencyContainer& container,
                                  std::shared_ptr<platform::ProfileDatabase> profiles,
                                  platform::Scheduler& scheduler, QObject* context);
};

// All required but the vendor identifier.
struct SharedFrameworkDependencies {
    std::shared_ptr<const ConfigurationValueReader> reader;
    TargetEnvironment environment = TargetEnvironment::production;
    std::optional<QString> appIdOverride; // the "--app-id" setting; the configuration's value otherwise
    std::shared_ptr<platform::Logger> logger;
    std::shared_ptr<platform::Scheduler> scheduler;
    platform::AnalyticsClient* analyticsClient = nullptr;
    std::shared_ptr<AnalyticsService> analytics;
    std::shared_ptr<KivoAppsServer> gatewayHeaders; // where the provider goes once the user is known
    std::shared_ptr<platform::UserManager> userManager;
    std::shared_ptr<platform::ProfileDatabase> profiles;
    QPointer<DeepLinkManager> deepLinkManager;
    std::function<QString()> vendorId; // platform::vendorID when empty
};

// The identity of this application in the account library's catalogue.
inline const QString kApplicationIdentity = QStringLiteral("weatherKivo");
// The name handed to the account library when the dictionary has no display name.
inline const QString kDefaultApplicationName = QStringLiteral("WeatherKivo");

class SharedFrameworks final : public QObject {
    Q_OBJECT
public:
    explicit SharedFrameworks(SharedFrameworkDependencies dependencies, QObject* parent = nullptr);

    const DependencyContainer& container() const { return m_container; }
    const std::shared_ptr<KIVOManager>& kivoManager() const { return m_kivoManager; }
    // Runs once per process, on the main thread: analytics, the account library, and (in the library's
    // completion) the headers. A second call does nothing.
    void configure(const QVariantMap& launchOptions);

private:
    void completeInitialization();

    SharedFrameworkDependencies m_deps;
    DependencyContainer m_container;
    std::shared_ptr<KIVOManager> m_kivoManager;
    bool m_configured = false;
};

} // namespace kivo
