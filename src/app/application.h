#pragma once
// The running application. launch() is the start-up from top to bottom: the composition root makes every
// service once and hands each to whoever uses it, the application delegate finishes launching, and the
// scene connects (launch link, root controller, onboarding, window). main() and the whole-app tests start
// it the same way, the tests with their own analytics client and network, so what they drive is what
// people run.

#include "app_core.h"
#include "launch_options.h"

#include "platform/connectivity.h"

#include <memory>

namespace kivo::platform {
class AnalyticsClient;
class SingleInstance;
struct ForwardedRequest;
} // namespace kivo::platform

namespace kivo {

class AppDelegate;
class OnboardingContainer;
class RootViewController;
class SceneDelegate;

class Application {
public:
    // What a test may put in place of the process's own parts; null keeps the app's.
    struct Overrides {
        platform::AnalyticsClient* analyticsClient = nullptr;
        std::shared_ptr<platform::Connectivity> connectivity;
    };

    // Launches the core and makes the window, with the connection's link, activity or notification.
    // Null, with a one-line reason, when a part cannot be made.
    static std::unique_ptr<Application> launch(const LaunchOptions& options,
                                               const SceneConnectionOptions& connection, Overrides overrides,
                                               QString* problem);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Requests forwarded by later starts reach the window as its own events: links go to the scene
    // delegate, notification responses to the notification service. One that waits for the window's
    // activation, or asks only for the window, brings the window forward.
    void serve(platform::SingleInstance& instance);

    AppCore& core() { return *m_core; }
    SceneDelegate& scene() { return *m_scene; }
    // The root controller once the scene has it; null before.
    RootViewController* root() const;

private:
    Application();

    bool composeServices(const LaunchOptions& options, Overrides overrides, QString* problem);
    LinkDestinations linkDestinations();
    std::unique_ptr<RootViewController> makeRootViewController(const LaunchOptions& options,
                                                               QString* problem);
    void deliver(const platform::ForwardedRequest& request);

    // In the order they are made; each goes before what it uses.
    std::unique_ptr<platform::AnalyticsClient> m_ownAnalyticsClient; // when no test gives one
    std::shared_ptr<KivoAppsServer> m_gatewayHeaders;
    std::shared_ptr<platform::Connectivity> m_connectivity;
    std::unique_ptr<AppCore> m_core;
    std::unique_ptr<OnboardingContainer> m_onboarding;
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::unique_ptr<SceneDelegate> m_scene; // the window goes first
};

} // namespace kivo
