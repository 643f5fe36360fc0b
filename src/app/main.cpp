// kivo-weather: the application people run. Reads the command line, hands a later start's request to the
// running instance, launches the application (Application::launch shows the start-up in order), and runs
// the event loop; see launch_options.h for the options.

#include "app_qml_modules.h"
#include "app_theme_manager.h"
#include "application.h"
#include "forwarded_requests.h"
#include "launch_options.h"
#include "launch_report.h"
#include "root_view_controller.h"
#include "scene_delegate.h"
#include "screenshot.h"

#include "platform/data_directory.h"
#include "platform/quit_signals.h"
#include "platform/single_instance.h"

#include "kivo_version.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

using namespace kivo;
using namespace std::chrono_literals;

namespace {

int fail(const QString& message, int code = 2) {
    std::fprintf(stderr, "kivo-weather: %s\n", qPrintable(message));
    return code;
}

// The options that take their value as the next argument, so it is not taken for a URL.
QStringList valueOptionNames() {
    return appSettingNames() + QStringList{"data-dir",      "position",
                                           "nmea",          "location-permission",
                                           "user-activity", "notification-response",
                                           "action",        "screenshot",
                                           "size",          "open"};
}

} // namespace

int main(int argc, char* argv[]) {
    // The start the opt-in launch reports measure from; lives as long as the process.
    static QElapsedTimer sinceStart;
    sinceStart.start();

    // Read before the GUI exists, so --help and --version answer where there is no display.
    QStringList commandLine;
    for (int i = 0; i < argc; ++i)
        commandLine.append(QString::fromLocal8Bit(argv[i]));
    LaunchOptionsResult parsed = parseLaunchOptions(commandLine);
    if (parsed.help) {
        std::fputs(qPrintable(launchUsage()), stdout);
        return 0;
    }
    if (parsed.version) {
        std::fputs(versionLine("kivo-weather").c_str(), stdout);
        return 0;
    }

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("WeatherKivo"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Weather Kivo"));
    // The installed desktop entry's id, which Wayland compositors match windows to.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));

    // Qt takes its own options (-platform, -style, ...) off the line: read without them what they upset.
    if (!parsed.error.isEmpty())
        parsed = parseLaunchOptions(QGuiApplication::arguments());
    if (!parsed.error.isEmpty())
        return fail(parsed.error + QStringLiteral("\n") + launchUsage());
    const LaunchOptions& options = parsed.options;
    if (options.dataDirectory)
        platform::setDataDirectory(*options.dataDirectory);

    const auto forwardable = parseForwardableArguments(QGuiApplication::arguments(), valueOptionNames());
    if (!forwardable)
        return fail(forwardable.error());
    const std::optional<platform::ForwardedRequest>& request = *forwardable;

    // ---- Single-instance hand-over ------------------------------------------------------------------
    // The first kivo-weather of the user's session serves later starts; a later start hands its URL,
    // user activity or notification response to it, or with none asks it to bring its window to the
    // front, and exits before any store is opened. Screenshot mode draws a window of its own for a
    // picture and never takes part.
    platform::SingleInstance instance(QStringLiteral("weather-kivo"));
    if (!options.screenshot && !instance.listen() &&
        instance.role() == platform::SingleInstance::Role::secondary) {
        if (!instance.forward(laterStartRequest(request), 10s))
            return fail(QStringLiteral("the running kivo-weather did not take the request: ") +
                            instance.failureReason(),
                        1);
        if (!request)
            std::fputs("kivo-weather is already running: its window is brought to the front\n", stderr);
        return 0;
    }
    // ---------------------------------------------------------------------------------------------------

    // From here SIGTERM and SIGINT end the program through its event loop, with its clean-up; one during
    // the rest of the start-up takes effect once the loop runs.
    platform::QuitSignals quitSignals;

    QString problem;
    const std::unique_ptr<Application> application = Application::launch(
        options, request ? sceneConnectionOptions(*request) : SceneConnectionOptions{}, {}, &problem);
    if (!application)
        return fail(problem, 1);
    // A later start's request arrives as the window's own event; in the background it waits for the
    // window's activation, so the window is brought forward.
    application->serve(instance);
    SceneDelegate& scene = application->scene();

    if (options.openScreen) {
        const QString name = *options.openScreen;
        // A detail sheet shows its page as it is when opened, and the overlay would hide any screen: open
        // once the overlay has gone, which is after the first load.
        const auto open = [&scene, name] {
            RootViewController* root = scene.rootViewController();
            if (!root)
                return;
            LaunchOverlayController* overlay = root->launchOverlay();
            if (overlay->hasFinished())
                root->openScreen(name);
            else
                QObject::connect(
                    overlay, &LaunchOverlayController::finishedChanged, root,
                    [root, name] { root->openScreen(name); }, Qt::SingleShotConnection);
        };
        if (scene.onboarding()->applicationUiInstalled())
            QTimer::singleShot(0, &scene, open);
        else
            QObject::connect(scene.onboarding(), &OnboardingContainer::applicationUiInstalledChanged, &scene,
                             open, Qt::SingleShotConnection);
    }

    reportFirstWeatherFrameIfAsked(
        scene.window(), [&scene] { return scene.rootViewController(); }, sinceStart);
    reportTimerEventsIfAsked(scene.window());
    reportHomeIfAsked(scene.window(), [&scene] { return scene.rootViewController(); });
    reportBackgroundClipIfAsked(scene.window());

    std::unique_ptr<ScreenshotTaker> screenshot;
    if (options.screenshot) {
        // A detail sheet tells when its slide is over; the other screens slide in within the settle time.
        const QString sheet = ScreenshotTaker::sheetFor(options.openScreen.value_or(QString()));
        screenshot = std::make_unique<ScreenshotTaker>(
            ScreenshotTaker::Request{*options.screenshot, options.afterLoad, sheet,
                                     options.openScreen && sheet.isEmpty() ? std::chrono::milliseconds(600)
                                                                           : std::chrono::milliseconds(0)},
            scene.window(), scene.rootViewController(), scene.onboarding(),
            [](int code) { QCoreApplication::exit(code); });
        screenshot->start();
    }
    quitSignals.quitEventLoop();
    return QGuiApplication::exec();
}
