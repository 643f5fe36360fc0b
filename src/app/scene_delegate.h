#pragma once
// The window-scene delegate. Application::launch connects the scene through its steps, in this order:
// capture at most one launch link, take the root controller, start the onboarding container (which asks
// for the root controller's view to be installed and reports the interface ready), and create the
// window with the theme's tint. Afterwards it passes the window's activations, and the links that reach
// the running window, to the link entry points. Owns the window (through its QML engine) and the root
// controller.

#include "app_core.h"
#include "forwarded_requests.h"
#include "onboarding_container.h"
#include "root_view_controller.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <memory>

namespace kivo {

class SceneDelegate final : public QObject, public LinkReceivingScene {
    Q_OBJECT
public:
    // `core` and `onboarding` must outlive the delegate.
    SceneDelegate(AppCore& core, OnboardingContainer& onboarding, QObject* parent = nullptr);
    ~SceneDelegate() override;

    // The steps of the scene's connection.
    // The launch link, if any, waits on the router: the screens do not exist yet.
    void captureLaunchLink(const SceneConnectionOptions& options);
    void setRootViewController(std::unique_ptr<RootViewController> controller);
    // The onboarding container decides whether the welcome page comes first; when the application UI is
    // asked for, the root controller loads its view, and once it is ready links may be followed.
    void startOnboarding();
    // The window, shown and activated. False, with the QML engine's reason logged, when the window's QML
    // cannot be loaded (a broken build).
    bool createWindow(QSize size);

    // A running window is asked to continue a user activity / to open URLs.
    void continueUserActivity(const std::optional<QUrl>& webpageUrl) override;
    void openUrls(const QList<QUrl>& urls) override;

    QQuickWindow* window() const { return m_window; }
    RootViewController* rootViewController() const { return m_rootViewController.get(); }
    OnboardingContainer* onboarding() const { return &m_onboarding; }
    QQmlApplicationEngine& engine() { return m_engine; }

    // Whether the window is the active one (the scene is foreground-active).
    static bool isForegroundActive();

private:
    void installApplicationUi();
    void applyTint();
    void sceneDidBecomeActive();

    AppCore& m_core;
    OnboardingContainer& m_onboarding;
    QQmlApplicationEngine m_engine;
    std::unique_ptr<RootViewController> m_rootViewController;
    QPointer<QQuickWindow> m_window;
};

} // namespace kivo
