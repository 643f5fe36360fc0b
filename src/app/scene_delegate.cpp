#include "scene_delegate.h"

#include "about.h"
#include "app_theme_manager.h"

#include <QGuiApplication>

namespace kivo {

namespace {
const QUrl kMainQml(QStringLiteral("qrc:/qt-project.org/imports/Kivo/App/Main.qml"));
}

SceneDelegate::SceneDelegate(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts)) {
    Q_ASSERT(m_parts.core);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            sceneDidBecomeActive();
    });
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

bool SceneDelegate::willConnect(const SceneConnectionOptions& options) {
    AppCore& core = *m_parts.core;
    // The screens do not exist yet: a launch link only waits.
    core.links().sceneWillConnect(options);

    m_rootViewController = m_parts.makeRootViewController ? m_parts.makeRootViewController() : nullptr;
    core.sharedFrameworks().kivoManager()->setRootViewController(m_rootViewController.get());

    m_onboarding = std::make_unique<OnboardingContainer>(
        core.profiles(),
        m_parts.analyticsClient ? m_parts.analyticsClient : &platform::AnalyticsClient::shared(),
        m_parts.skipWelcome);

    // The application UI is installed before the window's QML is built: the root view loads, its launch
    // overlay's timing starts and the home screen is mounted as part of the window, so the overlay's
    // minimum time runs while the QML compiles and the first frame is drawn, not after them.
    QPointer<SceneDelegate> self(this);
    m_onboarding->setApplicationUiCallback([self, logger = core.logger()]() -> QObject* {
        if (!self || !self->m_rootViewController) {
            logger->log(QStringLiteral("SceneDelegate"), QStringLiteral("scene(_:willConnectTo:options:)"),
                        QStringLiteral("No root view controller found"));
            return nullptr;
        }
        return self->m_rootViewController.get();
    });
    m_onboarding->setInstall([](QObject* ui) {
        if (auto* root = qobject_cast<RootViewController*>(ui))
            root->viewDidLoad();
    });
    m_onboarding->setReadyCallback([self] {
        if (self)
            self->m_parts.core->links().interfaceReady();
    });
    m_onboarding->start();
    // What the view model has asked for so far (the device's position, then the saved places) starts
    // now and travels while the window is built. Each answer posts the next step; the short budget
    // covers that chain and never waits for anything.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);

    QVariantMap properties{
        {QStringLiteral("controller"),
         QVariant::fromValue(static_cast<QObject*>(m_rootViewController.get()))},
        {QStringLiteral("onboarding"), QVariant::fromValue(static_cast<QObject*>(m_onboarding.get()))},
        {QStringLiteral("about"), aboutInformation(core.settings().gateway.endpoint().host)},
        {QStringLiteral("width"), m_parts.windowSize.width()},
        {QStringLiteral("height"), m_parts.windowSize.height()},
    };
    m_engine.setInitialProperties(properties);
    m_engine.load(kMainQml);
    const auto roots = m_engine.rootObjects();
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
    if (!m_window) {
        core.logger()->log(QStringLiteral("SceneDelegate"), QStringLiteral("scene(_:willConnectTo:options:)"),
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
    m_parts.core->links().sceneDidBecomeActive();
}

void SceneDelegate::continueUserActivity(const std::optional<QUrl>& webpageUrl) {
    m_parts.core->links().sceneContinueUserActivity(webpageUrl);
}

void SceneDelegate::openUrls(const QList<QUrl>& urls) {
    m_parts.core->links().sceneOpenUrls(urls);
}

} // namespace kivo
