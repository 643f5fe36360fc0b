#pragma once
// The window-scene delegate: when the window is created it captures at most one launch link, makes the
// root controller (handing it to the KIVOManager), creates the window with the theme's tint, and starts
// the onboarding container on it, which installs the root controller's view and reports the interface
// ready. Afterwards it passes the window's activations and the links that reach the running window to
// the link entry points. Owns the window (through its QML engine) and the root controller.

#include "app_core.h"
#include "onboarding_container.h"
#include "root_view_controller.h"

#include "links/link_entry_points.h"

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <functional>
#include <memory>

namespace kivo {

class SceneDelegate final : public QObject {
    Q_OBJECT
public:
    using RootFactory = std::function<std::unique_ptr<RootViewController>()>;

    struct Parts {
        AppCore* core = nullptr; // must outlive the delegate
        RootFactory makeRootViewController;
        bool skipWelcome = false;
        QSize windowSize{390, 844};
        platform::AnalyticsClient* analyticsClient = nullptr; // the process-wide one when null
    };

    explicit SceneDelegate(Parts parts, QObject* parent = nullptr);
    ~SceneDelegate() override;

    // The window is created and started. False, with the QML engine's reason logged, when the window's
    // QML cannot be loaded (a broken build).
    bool willConnect(const SceneConnectionOptions& options);

    // A running window is asked to continue a user activity / to open URLs.
    void continueUserActivity(const std::optional<QUrl>& webpageUrl);
    void openUrls(const QList<QUrl>& urls);

    QQuickWindow* window() const { return m_window; }
    RootViewController* rootViewController() const { return m_rootViewController.get(); }
    OnboardingContainer* onboarding() const { return m_onboarding.get(); }
    QQmlApplicationEngine& engine() { return m_engine; }

    // Whether the window is the active one (the scene is foreground-active).
    static bool isForegroundActive();

private:
    void applyTint();
    void sceneDidBecomeActive();

    Parts m_parts;
    QQmlApplicationEngine m_engine;
    std::unique_ptr<RootViewController> m_rootViewController;
    std::unique_ptr<OnboardingContainer> m_onboarding;
    QPointer<QQuickWindow> m_window;
};

} // namespace kivo
