// kivo-weather: the application people run. Reads the command line, launches the application core, makes
// the window through the scene delegate, and runs the event loop; see launch_options.h for the options.

#include "app_delegate.h"
#include "app_theme_manager.h"
#include "desktop_links.h"
#include "home_composition.h"
#include "launch_options.h"
#include "root_view_controller.h"
#include "scene_delegate.h"
#include "screenshot.h"

#include "platform/data_directory.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Kivo_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_PresentPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_HomeModelPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_AppPlugin)

using namespace kivo;

namespace {

int fail(const QString& message, int code = 2) {
    std::fprintf(stderr, "kivo-weather: %s\n", qPrintable(message));
    return code;
}

SceneConnectionOptions connectionOptions(const LaunchOptions& options) {
    SceneConnectionOptions scene;
    if (options.notificationResponse)
        scene.notificationResponse =
            NotificationResponse{options.actionIdentifier, *options.notificationResponse};
    if (options.userActivity)
        scene.userActivityWebpageUrls.append(*options.userActivity);
    if (options.url)
        scene.urls.append(*options.url);
    return scene;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("WeatherKivo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Weather Kivo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("weather-kivo"));

    const LaunchOptionsResult parsed = parseLaunchOptions(QGuiApplication::arguments());
    if (parsed.help) {
        std::fputs(qPrintable(launchUsage()), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty())
        return fail(parsed.error + QStringLiteral("\n") + launchUsage());
    const LaunchOptions& options = parsed.options;
    if (options.dataDirectory)
        platform::setDataDirectory(*options.dataDirectory);

    // ---- Single-instance hand-over ------------------------------------------------------------------
    // The first kivo-weather listens for later starts; a later start forwards its URL, user activity or
    // notification response to the first and exits 0 here, before any store is opened.
    // ---------------------------------------------------------------------------------------------------

    // The link destinations inside the application reach the root controller once it exists.
    auto root = std::make_shared<QPointer<RootViewController>>();
    AppCore::Parts parts;
    parts.settings = options.app;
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
    QString problem;
    std::unique_ptr<AppCore> core = AppCore::create(std::move(parts), &problem);
    if (!core)
        return fail(problem);
    AppDelegate appDelegate(std::move(core));
    appDelegate.didFinishLaunching();
    AppCore& appCore = appDelegate.core();

    std::unique_ptr<HomeComposition> composition = HomeComposition::create(
        {options.app.gateway, options.location}, appCore.analytics().get(), appCore.scheduler(), &problem);
    if (!composition)
        return fail(problem);

    SceneDelegate::Parts sceneParts;
    sceneParts.core = &appCore;
    sceneParts.skipWelcome = options.noWelcome;
    sceneParts.windowSize = options.size;
    sceneParts.makeRootViewController = [&composition, &appCore, root] {
        auto controller =
            std::make_unique<RootViewController>(std::move(composition), appCore.scheduler(),
                                                 LaunchOverlayController::steadyClock(), appCore.logger());
        *root = controller.get();
        return controller;
    };
    SceneDelegate scene(std::move(sceneParts));
    if (!scene.willConnect(connectionOptions(options)))
        return fail(QStringLiteral("the window could not be created"), 1);

    if (options.openScreen) {
        const QString name = *options.openScreen;
        const auto open = [&scene, name] {
            if (scene.rootViewController())
                scene.rootViewController()->openScreen(name);
        };
        if (scene.onboarding()->applicationUiInstalled())
            QTimer::singleShot(0, &scene, open);
        else
            QObject::connect(scene.onboarding(), &OnboardingContainer::applicationUiInstalledChanged, &scene,
                             open, Qt::SingleShotConnection);
    }

    std::unique_ptr<ScreenshotTaker> screenshot;
    if (options.screenshot) {
        screenshot = std::make_unique<ScreenshotTaker>(
            ScreenshotTaker::Request{*options.screenshot, options.afterLoad}, scene.window(),
            scene.rootViewController(), scene.onboarding(), [](int code) { QCoreApplication::exit(code); });
        screenshot->start();
    }
    return QGuiApplication::exec();
}
