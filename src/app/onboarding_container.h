#pragma once
// The account library's onboarding container, as a local stand-in: on the first launch (no answer to the
// analytics-consent question recorded in the profile) it shows one welcome page; once the user continues
// it records the answer, switches analytics collection to match, installs the application UI obtained
// from the application-UI callback and calls the ready callback. On later launches, or when told to skip
// the page, it installs the UI at once (consent then stays as it was: off when never given).

#include "platform/analytics_client.h"
#include "platform/profile_database.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace kivo {

namespace platform {
class Logger;
}

class OnboardingContainer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The scene delegate makes the onboarding container")
    Q_PROPERTY(bool showingWelcome READ showingWelcome NOTIFY showingWelcomeChanged)
    Q_PROPERTY(bool applicationUiInstalled READ applicationUiInstalled NOTIFY applicationUiInstalledChanged)
    // The stored analytics consent; the settings page changes it, and collection follows at once.
    Q_PROPERTY(
        bool analyticsConsent READ analyticsConsent WRITE setAnalyticsConsent NOTIFY analyticsConsentChanged)

public:
    // The application UI to install; nothing when there is none (the container then installs an empty
    // one, and the caller has logged why).
    using ApplicationUiCallback = std::function<QObject*()>;
    // `install` puts the returned UI in place (the root controller loads its view).
    using InstallUi = std::function<void(QObject* ui)>;

    OnboardingContainer(std::shared_ptr<platform::ProfileDatabase> profiles,
                        platform::AnalyticsClient* analytics, bool skipWelcome, QObject* parent = nullptr);

    void setApplicationUiCallback(ApplicationUiCallback callback) { m_applicationUi = std::move(callback); }
    void setReadyCallback(std::function<void()> callback) { m_ready = std::move(callback); }
    void setInstall(InstallUi install) { m_install = std::move(install); }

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
    void applicationUiInstalledChanged();

private:
    void installApplicationUi();

    std::shared_ptr<platform::ProfileDatabase> m_profiles;
    platform::AnalyticsClient* m_analytics;
    bool m_skipWelcome;
    ApplicationUiCallback m_applicationUi;
    std::function<void()> m_ready;
    InstallUi m_install;
    bool m_started = false;
    bool m_showingWelcome = false;
    bool m_installed = false;
};

} // namespace kivo
