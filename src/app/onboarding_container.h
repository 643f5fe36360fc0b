#pragma once
// The account library's onboarding container, as a local stand-in: on the first launch (no answer to the
// analytics-consent question recorded in the profile) it shows one welcome page; once the user continues
// it records the answer, switches analytics collection to match, asks for the application UI to be
// installed and reports it ready. On later launches, or when told to skip the page, it does so at once
// (consent then stays as it was: off when never given).

#include "platform/analytics_client.h"
#include "platform/profile_database.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kivo {

class OnboardingContainer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes the onboarding container")
    Q_PROPERTY(bool showingWelcome READ showingWelcome NOTIFY showingWelcomeChanged)
    Q_PROPERTY(bool applicationUiInstalled READ applicationUiInstalled NOTIFY applicationUiInstalledChanged)
    // The stored analytics consent; the settings page changes it, and collection follows at once.
    Q_PROPERTY(
        bool analyticsConsent READ analyticsConsent WRITE setAnalyticsConsent NOTIFY analyticsConsentChanged)

public:
    OnboardingContainer(std::shared_ptr<platform::ProfileDatabase> profiles,
                        platform::AnalyticsClient* analytics, bool skipWelcome, QObject* parent = nullptr);

    // Decides whether the welcome page comes first; installs the UI at once when it does not.
    void start();

    bool showingWelcome() const { return m_showingWelcome; }
    bool applicationUiInstalled() const { return m_installed; }

    // The welcome page's "Continue": records the answer, switches collection, installs the UI.
    Q_INVOKABLE void finishWelcome(bool analyticsConsent);
    bool analyticsConsent() const;
    void setAnalyticsConsent(bool consent);

signals:
    void analyticsConsentChanged();
    void showingWelcomeChanged();
    // Once, in this order: whoever holds the application UI puts it in place; the UI counts as installed;
    // the UI is ready (links may be followed).
    void applicationUiRequested();
    void applicationUiInstalledChanged();
    void applicationUiReady();

private:
    void installApplicationUi();

    std::shared_ptr<platform::ProfileDatabase> m_profiles;
    platform::AnalyticsClient* m_analytics;
    bool m_skipWelcome;
    bool m_started = false;
    bool m_showingWelcome = false;
    bool m_installed = false;
};

} // namespace kivo
