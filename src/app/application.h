#pragma once
// The running application as main() builds it: the core with its link destinations, the home screen's
// composition, the scene with its window and root controller, and the hand-over of requests that later
// starts forward. The whole-app tests build it the same way, with their own analytics client and
// network, so what they drive is what people run.

#include "app_core.h"
#include "launch_options.h"
#include "scene_delegate.h"

#include "platform/connectivity.h"

#include <QPointer>

#include <memory>

namespace kivo::platform {
class AnalyticsClient;
class SingleInstance;
} // namespace kivo::platform

namespace kivo {

class AppDelegate;
class RootViewController;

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

    // Requests forwarded by later starts go to the links and notifications of this application; one
    // that waits for the window's activation, or asks only for the window, brings the window forward.
    void serve(platform::SingleInstance& instance);

    AppCore& core();
    SceneDelegate& scene() { return *m_scene; }
    // The root controller once the window has installed it; null before, and after it is gone.
    RootViewController* root() const { return *m_root; }

private:
    Application() = default;

    std::shared_ptr<QPointer<RootViewController>> m_root = std::make_shared<QPointer<RootViewController>>();
    std::unique_ptr<AppDelegate> m_appDelegate;
    std::unique_ptr<SceneDelegate> m_scene; // the window goes before the core it shows
};

} // namespace kivo
