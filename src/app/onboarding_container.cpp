#include "onboarding_container.h"

namespace kivo {

OnboardingContainer::OnboardingContainer(std::shared_ptr<platform::ProfileDatabase> profiles,
                                         platform::AnalyticsClient* analytics, bool skipWelcome,
                                         QObject* parent)
    : QObject(parent)
    , m_profiles(std::move(profiles))
    , m_analytics(analytics)
    , m_skipWelcome(skipWelcome) {}

void OnboardingContainer::start() {
    if (m_started)
        return;
    m_started = true;
    // A profile exists once the consent question has been answered; a store that cannot be read asks
    // again rather than assume an answer.
    const bool answered = m_profiles && m_profiles->currentUserProfile().profile.has_value();
    if (answered || m_skipWelcome) {
        installApplicationUi();
        return;
    }
    m_showingWelcome = true;
    emit showingWelcomeChanged();
}

void OnboardingContainer::finishWelcome(bool analyticsConsent) {
    if (!m_showingWelcome)
        return;
    setAnalyticsConsent(analyticsConsent);
    m_showingWelcome = false;
    emit showingWelcomeChanged();
    installApplicationUi();
}

bool OnboardingContainer::analyticsConsent() const {
    if (!m_profiles)
        return false;
    const auto profile = m_profiles->currentUserProfile().profile;
    return profile && profile->analyticsConsent;
}

void OnboardingContainer::setAnalyticsConsent(bool consent) {
    // An answer the profile could not keep changes nothing, collection included; the change is announced
    // all the same, so a switch that moved reads the stored answer again.
    if (m_profiles && !m_profiles->setAnalyticsConsent(consent)) {
        emit analyticsConsentChanged();
        return;
    }
    if (m_analytics)
        m_analytics->setAnalyticsCollectionEnabled(consent);
    emit analyticsConsentChanged();
}

void OnboardingContainer::installApplicationUi() {
    if (m_installed)
        return;
    emit applicationUiRequested();
    m_installed = true;
    emit applicationUiInstalledChanged();
    emit applicationUiReady();
}

} // namespace kivo
