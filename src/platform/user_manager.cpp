/*
 * Holds what the application reads back about the account: a configuration set once, the app name
 * and identifier, an optional event bridge and the user identifier. userIdentifier() takes the
 * fixed value, else the session cache, else the store, else a new UUID, and caches the result for
 * the session.
 */
#include "user_manager.h"

#include "logger.h"

#include <QUuid>

namespace kivo::platform {

namespace {
const QString kFile = QStringLiteral("UserManager");

// Upper case, hyphenated, no braces, so a stored identifier written with braces or in lower case
// reads back in one form.
QString canonical(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}
} // namespace

UserManager::UserManager(std::shared_ptr<DefaultsStore> store, std::optional<QString> fixedUserId,
                         std::shared_ptr<Logger> logger)
    : m_store(std::move(store))
    , m_logger(std::move(logger)) {
    // An empty fixed identifier counts as none, so the stored or new identifier is used instead.
    if (fixedUserId && !fixedUserId->isEmpty())
        m_fixedUserId = std::move(fixedUserId);
}

void UserManager::initialize(UserManagerConfiguration configuration,
                             const std::function<void()>& completion) {
    if (m_initialized) {
        if (m_logger)
            m_logger->log(kFile, QStringLiteral("initialize"),
                          QStringLiteral("already initialized; ignored"));
        return;
    }
    // Set before the completion runs, so an initialize() called from inside the completion is
    // ignored as well.
    m_initialized = true;
    m_configuration = std::move(configuration);
    if (completion)
        completion();
}

void UserManager::reportEvent(const QString& name, const std::optional<QVariantMap>& parameters) const {
    if (m_eventBridge)
        m_eventBridge(name, parameters);
}

void UserManager::startAnalyticsServerConnection(const std::optional<QString>& storeIdentifier,
                                                 const std::optional<QString>& serverBaseUrl,
                                                 const UserIdCallback& callback) {
    if (storeIdentifier)
        m_configuration.storeIdentifier = storeIdentifier;
    // Replaced even when absent, which clears an earlier base URL; storeIdentifier above only
    // overwrites when given.
    m_serverBaseUrl = serverBaseUrl;
    if (callback)
        callback(userIdentifier());
}

std::optional<QString> UserManager::userIdentifier() {
    if (m_fixedUserId)
        return m_fixedUserId;
    if (m_sessionUserId)
        return m_sessionUserId;
    if (m_store) {
        const std::optional<DefaultsValue> stored = m_store->object(kUserIdKey);
        if (const QString* text = valueAs<QString>(stored)) {
            const QUuid uuid = QUuid::fromString(*text);
            if (!uuid.isNull()) {
                m_sessionUserId = canonical(uuid);
                return m_sessionUserId;
            }
        }
    }
    // Reached when there is no store or the stored value is not text that QUuid accepts; every
    // path of this method returns a value.
    m_sessionUserId = canonical(QUuid::createUuid());
    if (m_store) {
        // The result of set() is not checked; this session keeps the new identifier either way.
        m_store->set(DefaultsValue(*m_sessionUserId), kUserIdKey);
    } else if (m_logger) {
        m_logger->log(kFile, QStringLiteral("userIdentifier"),
                      QStringLiteral("no store for the user identifier; a new one is used for this session"));
    }
    return m_sessionUserId;
}

} // namespace kivo::platform
