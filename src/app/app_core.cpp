/*
 * Assembles AppCore in one pass, and only through create(), since the constructor is private. The
 * logger and scheduler get defaults when not given, and the configuration dictionary is loaded.
 * Then come analytics, the account store with the user and profile services over it, and the link
 * router with its entry points. Last is SharedFrameworks, which receives handles to most of these.
 */
#include "app_core.h"

#include "platform/sqlite_defaults_store.h"

namespace kivo {

namespace {
const QString kAccountStoreFile = QStringLiteral("account.sqlite");
}

std::unique_ptr<AppCore> AppCore::create(Parts parts, QString* error) {
    std::unique_ptr<AppCore> core(new AppCore);
    core->m_settings = std::move(parts.settings);
    core->m_logger = parts.logger ? std::move(parts.logger) : std::make_shared<platform::QtLogger>();
    core->m_scheduler =
        parts.scheduler ? std::move(parts.scheduler) : std::make_shared<platform::TimerScheduler>();

    QString loadError;
    std::shared_ptr<const InformationDictionary> info =
        InformationDictionary::load(core->m_settings.infoFile.value_or(kBuiltInInfoPath), &loadError);
    // A dictionary file named in the settings that fails to load makes create() fail. If the
    // built-in one fails, the failure is only logged and the reader gets a null dictionary.
    if (!info) {
        if (core->m_settings.infoFile) {
            // The reason is written only when the caller passed somewhere to put it.
            if (error)
                *error = loadError;
            return nullptr;
        }
        core->m_logger->log(QStringLiteral("AppCore"), QStringLiteral("create"), loadError,
                            platform::LogLevel::error);
    }
    core->m_reader =
        std::make_shared<const ConfigurationValueReader>(info, core->m_settings.configurationKey);

    Q_ASSERT(parts.analyticsClient && parts.gatewayHeaders);
    platform::AnalyticsClient* client = parts.analyticsClient;
    core->m_analytics = AnalyticsService::over(*client);

    // UserManager and ProfileDatabase share this one store. The in-memory fallback loses its data
    // when the process ends.
    std::shared_ptr<platform::DefaultsStore> accountStore = std::move(parts.accountStore);
    if (!accountStore)
        accountStore = platform::openDefaultsStoreFile(kAccountStoreFile);
    if (!accountStore) {
        core->m_logger->log(
            QStringLiteral("AppCore"), QStringLiteral("create"),
            QStringLiteral("the account store cannot be opened; account data lasts this session only"),
            platform::LogLevel::warning);
        accountStore = std::make_shared<platform::MemoryDefaultsStore>();
    }
    core->m_userManager = std::make_shared<platform::UserManager>(
        accountStore, core->m_settings.gateway.userId, core->m_logger);
    core->m_profiles = std::make_shared<platform::ProfileDatabase>(accountStore);

    core->m_deepLinkManager =
        std::make_unique<DeepLinkManager>(std::make_shared<KivoDynamicLinksHandler>(), core->m_scheduler,
                                          std::move(parts.destinations), core->m_logger);
    core->m_foregroundActive = parts.isForegroundActive;
    // LinkEntryPoints and SharedFrameworks hold raw pointers to the router. They are declared
    // after it, so they are destroyed before it.
    core->m_links =
        std::make_unique<LinkEntryPoints>(core->m_deepLinkManager.get(), parts.isForegroundActive);

    SharedFrameworkDependencies deps;
    deps.reader = core->m_reader;
    deps.environment = core->m_settings.environment;
    deps.appIdOverride = core->m_settings.gateway.appId;
    deps.logger = core->m_logger;
    deps.scheduler = core->m_scheduler;
    deps.analyticsClient = client;
    deps.analytics = core->m_analytics;
    // The gateway headers move into the frameworks' dependencies, and the core keeps no handle to
    // them.
    deps.gatewayHeaders = std::move(parts.gatewayHeaders);
    deps.userManager = core->m_userManager;
    deps.profiles = core->m_profiles;
    deps.deepLinkManager = core->m_deepLinkManager.get();
    core->m_sharedFrameworks = std::make_unique<SharedFrameworks>(std::move(deps));
    return core;
}

} // namespace kivo
