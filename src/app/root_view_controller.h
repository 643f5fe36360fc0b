#pragma once
// The root of the window: owns the home composition (and through it the one HomeViewModel) for the life
// of the process, hosts the home screen, and covers it with the launch overlay until the first weather
// load has settled. QML sees it as the `controller` of the root item; the home screen gets the view model
// as its required property.
//
// Loading the view (viewDidLoad) runs, in order: the overlay is shown; the view model's three flags are
// followed; the home screen is mounted; the overlay timing starts. The dismissal rule itself lives in
// LaunchOverlayController.

#include "home_composition.h"
#include "launch_overlay.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace kivo {

namespace platform {
class Logger;
class SettingLocationPrompt;
} // namespace platform

class RootViewController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The scene delegate makes the root controller")
    Q_PROPERTY(kivo::home::HomeViewModel* homeViewModel READ homeViewModel CONSTANT)
    Q_PROPERTY(kivo::LaunchOverlayController* launchOverlay READ launchOverlay CONSTANT)
    Q_PROPERTY(bool hasMountedHome READ hasMountedHome NOTIFY hasMountedHomeChanged)
    Q_PROPERTY(bool locationQuestionOpen READ locationQuestionOpen NOTIFY locationQuestionOpenChanged)
    // Location use as the app's own settings page shows and switches it (the desktop has no system page
    // for it): on is "authorized when in use", off is "denied".
    Q_PROPERTY(bool locationUse READ locationUse WRITE setLocationUse NOTIFY locationUseChanged)

public:
    // The screens that can be opened by name ("search", "settings", "units", "daily:N", "hourly:N").
    static bool isScreenName(const QString& name);
    // The settings page scrolled to its location setting, asked for by the view model's
    // openAppSettings(); not a name links can ask for.
    static inline const QString kLocationSettingsScreen = QStringLiteral("settings:location");

    // `composition` must hold a view model; a null scheduler is a TimerScheduler; a null clock the steady
    // one.
    RootViewController(std::unique_ptr<HomeComposition> composition,
                       std::shared_ptr<platform::Scheduler> scheduler, LaunchOverlayController::Clock clock,
                       std::shared_ptr<platform::Logger> logger, QObject* parent = nullptr);
    ~RootViewController() override;

    home::HomeViewModel* homeViewModel() const { return &m_composition->viewModel(); }
    LaunchOverlayController* launchOverlay() { return &m_overlay; }
    bool hasMountedHome() const { return m_hasMountedHome; }
    HomeComposition& composition() const { return *m_composition; }

    // Runs once; a second call does nothing.
    void viewDidLoad();

    // Asks the window to open a screen by name; unknown names are logged and dropped.
    Q_INVOKABLE void openScreen(const QString& name);
    // The page of a place, by its provider code; false when no page has it.
    Q_INVOKABLE bool showPlace(const QString& code);

    // The in-app stand-in for the system's location question (the "ask" location setting).
    bool locationQuestionOpen() const;
    Q_INVOKABLE void answerLocationQuestion(bool granted);

    bool locationUse() const;
    void setLocationUse(bool on);

    // The settings bar's assistant button was tapped: the settings screen's one analytics event.
    Q_INVOKABLE void assistantTapped();

signals:
    void hasMountedHomeChanged();
    void locationQuestionOpenChanged();
    void locationUseChanged();
    // The window opens the screen of that name (the root QML item handles it), kLocationSettingsScreen
    // included.
    void screenRequested(const QString& name);

private:
    void followFlags();

    std::unique_ptr<HomeComposition> m_composition;
    std::shared_ptr<platform::Logger> m_logger;
    LaunchOverlayController m_overlay;
    bool m_viewLoaded = false;
    bool m_hasMountedHome = false;
};

} // namespace kivo
