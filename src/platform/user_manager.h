#pragma once
// The maker's user-account library, as a local stand-in doing only what the application relies on:
// one initialization whose completion runs once, the application name and identifier, and the
// analytics-server connection whose user-identifier callback delivers the user identifier.
//
// The user identifier is per install: a random UUID made the first time it is asked for and kept in the
// platform store, so every later launch on this install is the same user. A fixed identifier (the
// "--user-id" / KIVO_USER_ID setting, as kivo-tool takes it) replaces it and is not stored.

#include "defaults_store.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace kivo::platform {

class Logger;

// What initialization passes, kept so tests and reports can see it. Absent values stay absent.
struct UserManagerConfiguration {
    QString applicationIdentity; // this application's entry in the library's catalogue
    std::optional<QString> pushServiceId;
    std::optional<QString> attributionToken;
    std::optional<QString> attributionEventToken;
    QVariantMap launchOptions;
    std::optional<QString> backendBaseKey;
    std::optional<QString> storeIdentifier;
    std::optional<QString> analyticsAppInstanceId;
    QStringList defaultFeatures;
    bool isExtension = false;
};

class UserManager {
public:
    using EventBridge =
        std::function<void(const QString& name, const std::optional<QVariantMap>& parameters)>;
    using UserIdCallback = std::function<void(const std::optional<QString>& userId)>;

    // The key the per-install identifier is kept under in the store.
    static inline const QString kUserIdKey = QStringLiteral("kivoAccount.userIdentifier");

    // store keeps the per-install identifier; with a null store an identifier is made for this session
    // only. fixedUserId, when given and not empty, is the identifier and nothing is stored.
    UserManager(std::shared_ptr<DefaultsStore> store, std::optional<QString> fixedUserId,
                std::shared_ptr<Logger> logger);

    // Once per process: a second call is logged and ignored (its completion does not run). The completion
    // runs before this returns.
    void initialize(UserManagerConfiguration configuration, const std::function<void()>& completion);
    bool isInitialized() const { return m_initialized; }
    const UserManagerConfiguration& configuration() const { return m_configuration; }

    void setAppName(const QString& name) { m_appName = name; }
    QString appName() const { return m_appName; }
    void setAppIdentifier(const std::optional<QString>& identifier) { m_appIdentifier = identifier; }
    std::optional<QString> appIdentifier() const { return m_appIdentifier; }

    // The library reports its own analytics events through the bridge (the application's KIVOManager).
    void setEventBridge(EventBridge bridge) { m_eventBridge = std::move(bridge); }
    void reportEvent(const QString& name, const std::optional<QVariantMap>& parameters = std::nullopt) const;

    // Determines the user identifier and calls back with it at once (absent only when none can be made).
    void startAnalyticsServerConnection(const std::optional<QString>& storeIdentifier,
                                        const std::optional<QString>& serverBaseUrl,
                                        const UserIdCallback& callback);
    std::optional<QString> analyticsServerBaseUrl() const { return m_serverBaseUrl; }

    // The identifier: the fixed one, else the stored one, else a new one (stored when there is a store).
    // Stored text that is not a UUID is replaced.
    std::optional<QString> userIdentifier();

private:
    std::shared_ptr<DefaultsStore> m_store;
    std::optional<QString> m_fixedUserId;
    std::shared_ptr<Logger> m_logger;
    std::optional<QString> m_sessionUserId;
    bool m_initialized = false;
    UserManagerConfiguration m_configuration;
    QString m_appName;
    std::optional<QString> m_appIdentifier;
    std::optional<QString> m_serverBaseUrl;
    EventBridge m_eventBridge;
};

} // namespace kivo::platform
