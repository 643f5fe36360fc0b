#include "scene_delegate.h"

#include "about.h"
#include "app_theme_manager.h"

#include <QGuiApplication>

namespace kivo {

namespace {
const QUrl kMainQml(QStringLiteral("qrc:/qt-project.org/imports/Kivo/App/Main.qml"));
const QString kLogFile = QStringLiteral("SceneDelegate");
} // namespace

SceneDelegate::SceneDelegate(AppCore& core, OnboardingContainer& onboarding, QObject* parent)
    : QObject(parent)
    , m_core(core)
    , m_onboarding(onboarding) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            sceneDidBecomeActive();
    });
    connect(&m_onboarding, &OnboardingContainer::applicationUiRequested, this,
            &SceneDelegate::installApplicationUi);
    connect(&m_onboarding, &OnboardingContainer::applicationUiReady, this,
            [this] { m_core.links().interfaceReady(); });
}

SceneDelegate::~SceneDelegate() {
    // The window goes before the controller it shows.
    const auto roots = m_engine.rootObjects();
    for (QObject* root : roots)
        delete root;
}

bool SceneDelegate::isForegroundActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void SceneDelegate::captureLaunchLink(const SceneConnectionOptions& options) {
    m_core.links().sceneWillConnect(options);
}

void SceneDelegate::setRootViewController(std::unique_ptr<RootViewController> controller) {
    m_rootViewController = std::move(controller);
}

void SceneDelegate::startOnboarding() {
    // The application UI is installed before the window's QML is built: the root view loads, its launch
    // overlay's timing starts and the home screen is mounted as part of the window, so the overlay's
    // minimum time runs while the QML compiles and the first frame is drawn, not after them.
    m_onboarding.start();
    // What the view model has asked for so far (the device's position, then the saved places) starts
    // now and travels while the window is built. Each answer posts the next step; the short budget
    // covers that chain and never waits for anything.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
}

void SceneDelegate::installApplicationUi() {
    if (!m_rootViewController) {
        m_core.logger()->log(kLogFile, QStringLiteral("connecting the window"),
                             QStringLiteral("No root view controller found"));
        return;
    }
    m_rootViewController->viewDidLoad();
}

bool SceneDelegate::createWindow(QSize size) {
    QVariantMap properties{
        {QStringLiteral("controller"),
         QVariant::fromValue(static_cast<QObject*>(m_rootViewController.get()))},
        {QStringLiteral("onboarding"), QVariant::fromValue(static_cast<QObject*>(&m_onboarding))},
        {QStringLiteral("about"), aboutInformation(m_core.settings().gateway.endpoint().host)},
        {QStringLiteral("width"), size.width()},
        {QStringLiteral("height"), size.height()},
    };
    m_engine.setInitialProperties(properties);
    m_engine.load(kMainQml);
    const auto roots = m_engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        m_core.logger()->log(kLogFile, QStringLiteral("connecting the window"),
                             QStringLiteral("the window could not be created"), platform::LogLevel::error);
        return false;
    }
    m_window->setProperty("tint", design::AppThemeManager::shared().blue());
    applyTint();
    connect(&design::AppThemeManager::shared(), &design::AppThemeManager::themeChanged, this,
            &SceneDelegate::applyTint);

    m_window->show();
    m_window->requestActivate();
    return true;
}

void SceneDelegate::applyTint() {
    if (m_window)
        m_window->setProperty("tint", design::AppThemeManager::shared().color(design::AppThemeManager::Tint));
}

void SceneDelegate::sceneDidBecomeActive() {
    m_core.links().sceneDidBecomeActive();
}

void SceneDelegate::continueUserActivity(const std::optional<QUrl>& webpageUrl) {
    m_core.links().sceneContinueUserActivity(webpageUrl);
}

void SceneDelegate::openUrls(const QList<QUrl>& urls) {
    m_core.links().sceneOpenUrls(urls);
}

} // namespace kivo
