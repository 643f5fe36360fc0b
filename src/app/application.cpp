#include "application.h"

#include "app_delegate.h"
#include "desktop_links.h"
#include "forwarded_requests.h"
#include "home_composition.h"
#include "launch_overlay.h"
#include "onboarding_container.h"
#include "root_view_controller.h"
#include "scene_delegate.h"

#include "platform/analytics_client.h"
#include "platform/single_instance.h"

#include <QQuickWindow>

namespace kivo {

Application::Application() = default;
Application::~Application() = default;

std::unique_ptr<Application> Application::launch(const LaunchOptions& options,
                                                 const SceneConnectionOptions& connection,
                                                 Overrides overrides, QString* problem) {
    std::unique_ptr<Application> app(new Application);
    if (!app->composeServices(options, std::move(overrides), problem))
        return nullptr;

    // The application finishes launching: the shared frameworks (analytics, the account library, and
    // once it knows the user the gateway headers), the analytics launch call, the notification service.
    app->m_appDelegate->didFinishLaunching();

    // The scene connects: a launch link waits on the router until the interface is ready; the root
    // controller is made with the home view model and its collaborators (the view model starts its work);
    // the onboarding container (at once, or after the welcome page) asks for the application UI, which
    // the root controller's viewDidLoad mounts, and reports it ready, which lets links be followed; the
    // window is built around it and shown.
    SceneDelegate& scene = *app->m_scene;
    scene.captureLaunchLink(connection);
    std::unique_ptr<RootViewController> root = app->makeRootViewController(options, problem);
    if (!root)
        return nullptr;
    scene.setRootViewController(std::move(root));
    scene.startOnboarding();
    if (!scene.createWindow(options.size)) {
        if (problem)
            *problem = QStringLiteral("the window could not be created");
        return nullptr;
    }
    return app;
}

// The composition root: every service of the process is made here, once, and handed to what uses it. The
// home view model's own collaborators are made with the root controller, below.
bool Application::composeServices(const LaunchOptions& options, Overrides overrides, QString* problem) {
    platform::AnalyticsClient* analyticsClient = overrides.analyticsClient;
    if (!analyticsClient) {
        m_ownAnalyticsClient = std::make_unique<platform::AnalyticsClient>();
        analyticsClient = m_ownAnalyticsClient.get();
    }
    m_gatewayHeaders = std::make_shared<KivoAppsServer>();

    AppCore::Parts parts;
    parts.settings = options.app;
    parts.destinations = linkDestinations();
    parts.isForegroundActive = &SceneDelegate::isForegroundActive;
    parts.analyticsClient = analyticsClient;
    parts.gatewayHeaders = m_gatewayHeaders;
    m_core = AppCore::create(std::move(parts), problem);
    if (!m_core)
        return false;

    m_connectivity = overrides.connectivity ? std::move(overrides.connectivity)
                                            : std::make_shared<platform::RouteConnectivity>();
    m_onboarding =
        std::make_unique<OnboardingContainer>(m_core->profiles(), analyticsClient, options.noWelcome);
    m_appDelegate = std::make_unique<AppDelegate>(*m_core);
    m_scene = std::make_unique<SceneDelegate>(*m_core, *m_onboarding);
    return true;
}

// The link destinations inside the application reach the root controller once the scene has it.
LinkDestinations Application::linkDestinations() {
    return desktopLinkDestinations(
        [this] {
            if (RootViewController* controller = root())
                controller->openScreen(QStringLiteral("search"));
        },
        [this] {
            if (RootViewController* controller = root())
                controller->openScreen(QStringLiteral("settings"));
        },
        [this](const QString& code) {
            if (RootViewController* controller = root())
                controller->showPlace(code);
        });
}

// The home view model over the gateway client, the location stack and the repositories the settings
// choose; null, with the reason, when a setting cannot be used.
std::unique_ptr<RootViewController> Application::makeRootViewController(const LaunchOptions& options,
                                                                        QString* problem) {
    std::unique_ptr<HomeComposition> home = HomeComposition::create(
        {options.app.gateway, options.location},
        {m_core->analytics().get(), m_core->scheduler(), m_connectivity, m_gatewayHeaders}, problem);
    if (!home)
        return nullptr;
    return std::make_unique<RootViewController>(std::move(home), m_core->scheduler(),
                                                LaunchOverlayController::steadyClock(), m_core->logger());
}

RootViewController* Application::root() const {
    return m_scene ? m_scene->rootViewController() : nullptr;
}

void Application::serve(platform::SingleInstance& instance) {
    QObject::connect(&instance, &platform::SingleInstance::requestReceived, m_scene.get(),
                     [this](const platform::ForwardedRequest& request) { deliver(request); });
}

void Application::deliver(const platform::ForwardedRequest& request) {
    const ForwardedDelivery delivery =
        deliverForwardedRequest(request, *m_scene, m_appDelegate->notifications(),
                                SceneDelegate::isForegroundActive(), m_core->logger().get());
    QQuickWindow* window = m_scene->window();
    const bool toFront =
        delivery == ForwardedDelivery::waitsForActivation || delivery == ForwardedDelivery::bringsForward;
    if (toFront && window) {
        window->show();
        window->raise();
        window->requestActivate();
    }
    // Opened again while it shows the pages it kept because the gateway could not be reached: the
    // gateway is asked again, as a pull would.
    RootViewController* controller = root();
    if (delivery == ForwardedDelivery::bringsForward && controller &&
        controller->homeViewModel()->isShowingKeptPages())
        controller->homeViewModel()->startRefresh();
}

} // namespace kivo
