#pragma once
// The cloud profile database of the account library, as a local stand-in: the user's profile lives in a
// platform defaults store. A profile exists once the user has answered the analytics-consent question
// (the welcome page records the answer); before that there is none, and analytics collection stays off.

#include "defaults_store.h"

#include <QString>

#include <memory>
#include <optional>

namespace kivo::platform {

struct UserProfile {
    bool analyticsConsent = false;
    friend bool operator==(const UserProfile&, const UserProfile&) = default;
};

// A request either fails (the reason, for a log line) or answers with a profile or none.
struct ProfileResult {
    std::optional<UserProfile> profile;
    std::optional<QString> failure;
    bool succeeded() const { return !failure; }
};

class ProfileDatabase {
public:
    // The key of the consent answer in the store.
    static inline const QString kAnalyticsConsentKey = QStringLiteral("kivoProfile.analyticsConsent");

    // A null store makes every request fail (the store could not be opened).
    explicit ProfileDatabase(std::shared_ptr<DefaultsStore> store);

    // The current user's profile: none before the consent question was answered; a stored value of
    // another kind counts as no answer.
    ProfileResult currentUserProfile() const;
    // Records the answer (creating the profile); false when there is no store to keep it in or the store
    // could not write it.
    bool setAnalyticsConsent(bool consent);
    // The synchronisation the settings screens ask for; nothing to send in this stand-in, so it
    // succeeds whenever the store is there.
    ProfileResult synchronise() const;

private:
    std::shared_ptr<DefaultsStore> m_store;
};

} // namespace kivo::platform
