/*
 * Implements the window's root controller. The constructor relays the location prompt's and
 * authorization's changes as its own notify signals, and sends the view model's app-settings
 * request to the location-setting screen. viewDidLoad drives the launch overlay once, from showing
 * it to starting its timing. Screen requests pass through open, which opens the settings flow
 * before the window hears of the screen. The location getters read the composition's optional
 * location parts and report false when a part is absent.
 */
#include "root_view_controller.h"

#include "analytics/analytics_service.h"
#include "platform/location_authorization.h"
#include "platform/logger.h"

namespace kivo {

RootViewController::RootViewController(std::unique_ptr<HomeComposition> composition,
                                       std::shared_ptr<platform::Scheduler> scheduler,
                                       LaunchOverlayController::Clock clock,
                                       std::shared_ptr<platform::Logger> logger, QObject* parent)
    : QObject(parent)
    , m_composition(std::move(composition))
    , m_logger(logger ? std::move(logger) : std::make_shared<platform::QtLogger>())
    , m_overlay(std::move(scheduler), std::move(clock)) {
    // The body dereferences the composition at once, through location() and homeViewModel(), so a
    // null one cannot be carried further.
    Q_ASSERT(m_composition);
    // Prompt and authorization are optional: without one, no connection is made and its getter
    // reports false.
    if (const auto& prompt = m_composition->location().prompt)
        connect(prompt.get(), &platform::SettingLocationPrompt::questionAsked, this,
                &RootViewController::locationQuestionOpenChanged);
    if (const auto& authorization = m_composition->location().authorization)
        connect(authorization.get(), &platform::LocationAuthorization::changed, this,
                &RootViewController::locationUseChanged);
    // The app's own settings page stands in for the system's: it opens on the location setting, which is
    // what the user is sent there for.
    connect(homeViewModel(), &home::HomeViewModel::openAppSettingsRequested, this,
            [this] { open(Screen(Screen::LocationSetting)); });
}

RootViewController::~RootViewController() = default;

void RootViewController::viewDidLoad() {
    // Without this guard a second call would show the overlay again and connect the three flag
    // signals twice, so every change would report twice.
    if (m_viewLoaded)
        return;
    m_viewLoaded = true;
    m_overlay.show();
    followFlags();
    m_hasMountedHome = true;
    emit hasMountedHomeChanged();
    // The overlay hears that home is mounted only after it holds the flags' current values; its
    // timing starts last.
    m_overlay.setHomeMounted();
    m_overlay.startTiming();
}

void RootViewController::followFlags() {
    home::HomeViewModel* vm = homeViewModel();
    const auto report = [this, vm] {
        // Each call passes all three current flags, so a change to any one of them reports the
        // full set.
        m_overlay.updateFlags(vm->hasCompletedInitialWeatherLoad(), vm->shouldShowNoInternetView(),
                              vm->showLocationsViewAlert());
    };
    // The overlay is the connection context, so these connections end with it.
    connect(vm, &home::HomeViewModel::hasCompletedInitialWeatherLoadChanged, &m_overlay, report);
    connect(vm, &home::HomeViewModel::shouldShowNoInternetViewChanged, &m_overlay, report);
    connect(vm, &home::HomeViewModel::showLocationsViewAlertChanged, &m_overlay, report);
    // The latest value of each is known from the start, as a combined subscription delivers it.
    report();
}

void RootViewController::openScreen(const QString& name) {
    const std::optional<Screen> screen = Screen::fromLinkName(name);
    if (!screen) {
        // The log keeps at most 40 characters of the unknown name.
        m_logger->log(QStringLiteral("RootViewController"), QStringLiteral("opening a screen by name"),
                      QStringLiteral("no screen is called ") + name.left(40));
        return;
    }
    open(*screen);
}

void RootViewController::open(const Screen& screen) {
    // Opening settings first means screenRequested handlers already see settingsOpen as true.
    if (screen.opensSettings())
        setSettingsOpen(true);
    emit screenRequested(screen);
}

void RootViewController::setSettingsOpen(bool open) {
    // An unchanged value emits nothing.
    if (m_settingsOpen == open)
        return;
    m_settingsOpen = open;
    emit settingsOpenChanged();
}

bool RootViewController::showPlace(const QString& code) {
    home::FavouriteLocationsModel* pages = homeViewModel()->favouriteLocationsModel();
    // This is a linear scan in which the first matching row wins. If two pages share a code, the
    // earlier page is shown; with no match, the active tab stays as it was.
    for (int row = 0; row < pages->count(); ++row) {
        if (pages->get(row).value(QStringLiteral("code")).toString() == code) {
            homeViewModel()->setActiveTabIndex(row);
            return true;
        }
    }
    return false;
}

bool RootViewController::locationQuestionOpen() const {
    const auto& prompt = m_composition->location().prompt;
    return prompt && prompt->hasOpenQuestion();
}

void RootViewController::answerLocationQuestion(bool granted) {
    if (const auto& prompt = m_composition->location().prompt)
        prompt->answer(granted);
    // This is emitted even without a prompt, so QML reads the question state again, which is then
    // false.
    emit locationQuestionOpenChanged();
}

bool RootViewController::locationUse() const {
    const auto& authorization = m_composition->location().authorization;
    if (!authorization)
        return false;
    const auto status = authorization->status();
    // Any other status counts as off.
    return status == platform::LocationAuthorizationStatus::authorizedWhenInUse ||
           status == platform::LocationAuthorizationStatus::authorizedAlways;
}

void RootViewController::setLocationUse(bool on) {
    // Without an authorization nothing changes and no locationUseChanged follows.
    if (const auto& authorization = m_composition->location().authorization)
        authorization->setStatus(on ? platform::LocationAuthorizationStatus::authorizedWhenInUse
                                    : platform::LocationAuthorizationStatus::denied);
}

void RootViewController::assistantTapped() {
    // Without an analytics service the tap is not logged.
    if (AnalyticsProtocol* analytics = m_composition->analytics())
        analytics->logEvent(AnalyticsEventName::settingsTapKivoAI);
}

} // namespace kivo
