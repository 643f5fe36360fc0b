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
#include "screen.h"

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
    // The settings flow is shown over the home screen; opened by a settings screen request or the
    // settings button, closed by its "Done".
    Q_PROPERTY(bool settingsOpen READ settingsOpen WRITE setSettingsOpen NOTIFY settingsOpenChanged)

public:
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

    // Asks the window to open a screen by the name a link or --open gives (Screen::fromLinkName);
    // unknown names are logged and dropped.
    Q_INVOKABLE void openScreen(const QString& name);
    // Asks the window to open `screen`: a settings screen opens the settings flow first.
    void open(const Screen& screen);
    bool settingsOpen() const { return m_settingsOpen; }
    void setSettingsOpen(bool open);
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
    void settingsOpenChanged();
    // The window opens `screen` (the root QML item handles it); for a settings screen settingsOpen is
    // already true.
    void screenRequested(kivo::Screen screen);

private:
    void followFlags();

    std::unique_ptr<HomeComposition> m_composition;
    std::shared_ptr<platform::Logger> m_logger;
    LaunchOverlayController m_overlay;
    bool m_viewLoaded = false;
    bool m_hasMountedHome = false;
    bool m_settingsOpen = false;
};

} // namespace kivo
