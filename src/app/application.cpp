#include "application.h"

#include "app_delegate.h"
#include "desktop_links.h"
#include "forwarded_requests.h"
#include "home_composition.h"
#include "launch_overlay.h"
#include "root_view_controller.h"

#include "platform/single_instance.h"

#include <QQuickWindow>

namespace kivo {

Application::~Application() {
    m_scene.reset();
    m_appDelegate.reset();
}

std::unique_ptr<Application> Application::launch(const LaunchOptions& options,
                                                 const SceneConnectionOptions& connection,
                                                 Overrides overrides, QString* problem) {
    std::unique_ptr<Application> app(new Application);

    // The link destinations inside the application reach the root controller once it exists.
    const auto root = app->m_root;
    AppCore::Parts parts;
    parts.settings = options.app;
    parts.analyticsClient = overrides.analyticsClient;
    parts.destinations = desktopLinkDestinations(
        [root] {
            if (*root)
                (*root)->openScreen(QStringLiteral("search"));
        },
        [root] {
            if (*root)
                (*root)->openScreen(QStringLiteral("settings"));
        },
        [root](const QString& code) {
            if (*root)
                (*root)->showPlace(code);
        });
    parts.isForegroundActive = &SceneDelegate::isForegroundActive;
    std::unique_ptr<AppCore> core = AppCore::create(std::move(parts), problem);
    if (!core)
        return nullptr;
    app->m_appDelegate = std::make_unique<AppDelegate>(std::move(core));
    app->m_appDelegate->didFinishLaunching();
    AppCore& appCore = app->m_appDelegate->core();

    std::unique_ptr<HomeComposition> composition =
        HomeComposition::create({options.app.gateway, options.location}, appCore.analytics().get(),
                                appCore.scheduler(), problem, std::move(overrides.connectivity));
    if (!composition)
        return nullptr;

    SceneDelegate::Parts sceneParts;
    sceneParts.core = &appCore;
    sceneParts.skipWelcome = options.noWelcome;
    sceneParts.windowSize = options.size;
    sceneParts.analyticsClient = overrides.analyticsClient;
    auto held = std::make_shared<std::unique_ptr<HomeComposition>>(std::move(composition));
    sceneParts.makeRootViewController = [held, &appCore, root] {
        auto controller = std::make_unique<RootViewController>(
            std::move(*held), appCore.scheduler(), LaunchOverlayController::steadyClock(), appCore.logger());
        *root = controller.get();
        return controller;
    };
    app->m_scene = std::make_unique<SceneDelegate>(std::move(sceneParts));
    if (!app->m_scene->willConnect(connection)) {
        if (problem)
            *problem = QStringLiteral("the window could not be created");
        return nullptr;
    }
    return app;
}

AppCore& Application::core() {
    return m_appDelegate->core();
}

void Application::serve(platform::SingleInstance& instance) {
    SceneDelegate* scene = m_scene.get();
    AppCore* appCore = &core();
    const auto root = m_root;
    QObject::connect(&instance, &platform::SingleInstance::requestReceived, scene,
                     [scene, appCore, root](const platform::ForwardedRequest& forwarded) {
                         const ForwardedDelivery delivery = deliverForwardedRequest(
                             forwarded, appCore->links(), appCore->notifications(),
                             SceneDelegate::isForegroundActive(), appCore->logger().get());
                         const bool toFront = delivery == ForwardedDelivery::waitsForActivation ||
                                              delivery == ForwardedDelivery::bringsForward;
                         if (toFront && scene->window()) {
                             scene->window()->show();
                             scene->window()->raise();
                             scene->window()->requestActivate();
                         }
                         // Opened again while it shows the pages it kept because the gateway could not
                         // be reached: the gateway is asked again, as a pull would.
                         if (delivery == ForwardedDelivery::bringsForward && *root &&
                             (*root)->homeViewModel()->isShowingKeptPages())
                             (*root)->homeViewModel()->startRefresh();
                     });
}

} // namespace kivo
