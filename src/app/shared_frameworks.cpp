/*
 * configure runs the set-up once. It schedules the analytics-consent read, bridges the account
 * library's events to KIVOManager, and starts the library with values from the configuration
 * reader. The library's completion calls completeInitialization, which names the application to
 * the library and starts the analytics server connection. That connection's user-identifier
 * callback installs the gateway headers through configureKivoAppsServer. When userManager is null,
 * set-up stops after the consent read.
 */
#include "shared_frameworks.h"

#include "gateway/gateway_settings.h"
#include "platform/vendor_id.h"

#include <chrono>

namespace kivo {

using Constants::APIConstants::BuildConfiguration;

KIVOManager::KIVOManager(std::shared_ptr<platform::UserManager> globalUserManager,
                         std::shared_ptr<AnalyticsProtocol> analytics)
    : m_globalUserManager(std::move(globalUserManager))
    , m_analytics(std::move(analytics)) {}

void KIVOManager::log(const QString& name, const std::optional<QVariantMap>& parameters) {
    // With no analytics service the event is dropped.
    if (m_analytics)
        m_analytics->logEvent(name, parameters);
}

bool configureKivoAppsServer(const std::optional<QString>& userId,
                             const KivoAppsServerConfiguration& configuration) {
    // An empty identifier would reach the gateway as an empty header; it is no user either.
    if (!userId || userId->isEmpty()) {
        if (configuration.logger)
            configuration.logger->log(QStringLiteral("SharedFrameworks"),
                                      QStringLiteral("installing the gateway headers"),
                                      QStringLiteral("KivoAppsServer not configured: missing Kivo-User-Id — "
                                                     "weather/location requests will fail authentication"));
        return false;
    }
    // Set before the server check, so the analytics user identifier is set even when there is no
    // server and false is returned.
    if (configuration.setAnalyticsUserId)
        configuration.setAnalyticsUserId(*userId);
    if (!configuration.server)
        return false;
    // The provider keeps the appId and vendorId functions and calls them per request; an empty
    // vendorId function falls back to platform::vendorID.
    configuration.server->setHeaderProvider(makeGatewayHeaderProvider(
        {configuration.appId, *userId,
         configuration.vendorId ? configuration.vendorId : [] { return platform::vendorID(); },
         configuration.bundleId}));
    return true;
}

void FirebaseConfigurator::configureFirebase(platform::AnalyticsClient& client,
                                             DependencyContainer& container,
                                             std::shared_ptr<platform::ProfileDatabase> profiles,
                                             platform::Scheduler& scheduler, QObject* context) {
    // The client stand-in has no default application to configure and logs only its own write failures;
    // no library of this system logs through a reporter in the container.
    std::shared_ptr<platform::Logger> logger = container.logger;
    // A zero delay defers the read to a later turn of the loop; the client is captured by
    // reference and must outlive the call, while profiles and logger are kept by their shared
    // pointers.
    scheduler.schedule(std::chrono::milliseconds(0), context, [&client, profiles, logger] {
        const platform::ProfileResult result =
            profiles ? profiles->currentUserProfile() : platform::ProfileResult{std::nullopt, QString()};
        if (!result.succeeded()) {
            if (logger)
                logger->log(QStringLiteral("FirebaseConfigurator"),
                            QStringLiteral("reading the analytics consent"),
                            QStringLiteral("No user profile found"));
            return;
        }
        // Needs both a profile and its consent, so a successful read with no profile switches
        // collection off.
        client.setAnalyticsCollectionEnabled(result.profile && result.profile->analyticsConsent);
    });
}

SharedFrameworks::SharedFrameworks(SharedFrameworkDependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies)) {
    // Checked only in debug builds; configure dereferences both.
    Q_ASSERT(m_deps.analyticsClient && m_deps.scheduler);
    // Filled here so completeInitialization always hands the headers a vendorId function.
    if (!m_deps.vendorId)
        m_deps.vendorId = [] { return platform::vendorID(); };
    m_container.logger = m_deps.logger;
    m_kivoManager = std::make_shared<KIVOManager>(m_deps.userManager, m_deps.analytics);
}

void SharedFrameworks::configure(const QVariantMap& launchOptions) {
    // The flag is set before any work, so a second call does nothing even if the set-up below
    // stopped early.
    if (m_configured)
        return;
    m_configured = true;
    FirebaseConfigurator::configureFirebase(*m_deps.analyticsClient, m_container, m_deps.profiles,
                                            *m_deps.scheduler, this);
    if (!m_deps.userManager)
        return;

    // The bridge holds only a weak pointer, so events arriving after every owner of the
    // KIVOManager has released it are dropped.
    m_deps.userManager->setEventBridge(
        [manager = std::weak_ptr<KIVOManager>(m_kivoManager)](const QString& name,
                                                              const std::optional<QVariantMap>& parameters) {
            if (auto strong = manager.lock())
                strong->log(name, parameters);
        });

    const ConfigurationValueReader& read = *m_deps.reader;
    platform::UserManagerConfiguration configuration;
    configuration.applicationIdentity = kApplicationIdentity;
    configuration.pushServiceId = read(InfoKey::pushServiceId);
    configuration.attributionToken = read(InfoKey::attributionToken);
    configuration.attributionEventToken = read(InfoKey::attributionEventToken);
    // Which backend key is read depends on the target environment.
    configuration.backendBaseKey = read(backendBaseKeyEntry(m_deps.environment));
    configuration.storeIdentifier = read(InfoKey::appId);
    // The analytics client stand-in keeps no application-instance identifier.
    configuration.analyticsAppInstanceId = std::nullopt;
    configuration.launchOptions = launchOptions;
    configuration.isExtension = false;
    // The QPointer skips completeInitialization if this object is destroyed before the library
    // finishes.
    m_deps.userManager->initialize(std::move(configuration), [self = QPointer(this)] {
        if (self)
            self->completeInitialization();
    });
}

void SharedFrameworks::completeInitialization() {
    const ConfigurationValueReader& read = *m_deps.reader;
    platform::UserManager& user = *m_deps.userManager;
    // A dictionary with no display name gives kDefaultApplicationName.
    user.setAppName(BuildConfiguration::value<QString>(read.dictionary(), InfoKey::displayName)
                        .toOptional()
                        .value_or(kDefaultApplicationName));
    user.setAppIdentifier(read(InfoKey::appId));

    KivoAppsServerConfiguration headers;
    headers.server = m_deps.gatewayHeaders;
    std::shared_ptr<const ConfigurationValueReader> reader = m_deps.reader;
    // With the override, the header carries that fixed value; otherwise the reader is asked at
    // each request, and the lambda's shared pointer keeps the reader alive.
    if (m_deps.appIdOverride)
        headers.appId = [appId = *m_deps.appIdOverride]() -> std::optional<QString> { return appId; };
    else
        headers.appId = [reader] { return (*reader)(InfoKey::appId); };
    headers.vendorId = m_deps.vendorId;
    headers.bundleId =
        BuildConfiguration::value<QString>(read.dictionary(), InfoKey::bundleIdentifier).toOptional();
    platform::AnalyticsClient* client = m_deps.analyticsClient;
    // The analytics client is captured as a raw pointer, so it must outlive this callback.
    headers.setAnalyticsUserId = [client](const QString& userId) { client->setUserId(userId); };
    headers.logger = m_deps.logger;

    // The callback holds its own copy of the headers, so each call rebuilds the provider from the
    // same values; whether a provider was installed is not used.
    user.startAnalyticsServerConnection(
        read(InfoKey::appId), read(InfoKey::analyticsServerBaseUrl),
        [headers](const std::optional<QString>& userId) { configureKivoAppsServer(userId, headers); });
}

} // namespace kivo
