/*
 * Reads and writes the analytics-consent answer in the defaults store; synchronise() only reads it
 * back.
 */
#include "profile_database.h"

namespace kivo::platform {

namespace {
const QString kNoStore = QStringLiteral("the profile store is not available");
}

ProfileDatabase::ProfileDatabase(std::shared_ptr<DefaultsStore> store)
    : m_store(std::move(store)) {}

ProfileResult ProfileDatabase::currentUserProfile() const {
    // A missing store gives a failure, which the caller can tell apart from having no profile.
    if (!m_store)
        return {std::nullopt, kNoStore};
    const std::optional<DefaultsValue> stored = m_store->object(kAnalyticsConsentKey);
    if (const bool* consent = valueAs<bool>(stored))
        return {UserProfile{*consent}, std::nullopt};
    // No answer yet, or a non-bool value: succeeded() is true but profile is empty.
    return {};
}

bool ProfileDatabase::setAnalyticsConsent(bool consent) {
    return m_store && m_store->set(DefaultsValue(consent), kAnalyticsConsentKey);
}

ProfileResult ProfileDatabase::synchronise() const {
    return currentUserProfile();
}

} // namespace kivo::platform
