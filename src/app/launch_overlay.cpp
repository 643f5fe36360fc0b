/*
 * Decides when the launch overlay goes: mount state and flags feed dismissalCheck, which asks
 * scheduleDismissal for one dismissal, and the scheduled dismiss finishes the overlay for good.
 */
#include "launch_overlay.h"

namespace kivo {

LaunchOverlayController::Clock LaunchOverlayController::steadyClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

// A null scheduler or clock falls back to a timer scheduler and the steady clock.
LaunchOverlayController::LaunchOverlayController(std::shared_ptr<platform::Scheduler> scheduler, Clock clock,
                                                 QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler ? std::move(scheduler) : std::make_shared<platform::TimerScheduler>())
    , m_clock(clock ? std::move(clock) : steadyClock()) {}

void LaunchOverlayController::setVisible(bool visible) {
    // Signals only on an actual change.
    if (m_visible == visible)
        return;
    m_visible = visible;
    emit visibleChanged();
}

void LaunchOverlayController::show() {
    if (!m_hasFinishedLaunchOverlay)
        setVisible(true);
}

void LaunchOverlayController::setHomeMounted() {
    m_hasMountedHome = true;
    dismissalCheck();
}

void LaunchOverlayController::startTiming() {
    if (m_hasFinishedLaunchOverlay)
        return;
    setVisible(true);
    m_launchOverlayShownAt = m_clock();
    dismissalCheck();
}

void LaunchOverlayController::updateFlags(bool hasCompletedInitialWeatherLoad, bool shouldShowNoInternetView,
                                          bool showLocationsViewAlert) {
    // The flags are kept even before the home screen is mounted, so setHomeMounted's own check
    // sees them.
    m_hasCompletedInitialWeatherLoad = hasCompletedInitialWeatherLoad;
    m_shouldShowNoInternetView = shouldShowNoInternetView;
    m_showLocationsViewAlert = showLocationsViewAlert;
    dismissalCheck();
}

void LaunchOverlayController::dismissalCheck() {
    if (!m_hasMountedHome || m_hasFinishedLaunchOverlay)
        return;
    if (m_hasCompletedInitialWeatherLoad || m_shouldShowNoInternetView || m_showLocationsViewAlert)
        scheduleDismissal();
}

void LaunchOverlayController::scheduleDismissal() {
    // Once a dismissal waits, later reports and a restamp by startTiming do not move it.
    if (m_pendingOverlayDismissal)
        return;
    // Without a timing stamp the full 0.5 s is waited. Stamped at 1000 ms and checked at 1200 ms,
    // the delay is 300 ms; checked at 1700 ms it is 0.
    const std::chrono::milliseconds elapsed =
        m_launchOverlayShownAt ? m_clock() - *m_launchOverlayShownAt : std::chrono::milliseconds(0);
    const quint64 generation = ++m_generation;
    m_pendingOverlayDismissal = generation;
    m_scheduler->schedule(std::max(kMinimumShown - elapsed, std::chrono::milliseconds(0)), this,
                          [this, generation] { dismiss(generation); });
}

void LaunchOverlayController::dismiss(quint64 generation) {
    // A call for any generation other than the waiting one does nothing.
    if (m_pendingOverlayDismissal != generation)
        return;
    m_pendingOverlayDismissal.reset();
    setVisible(false);
    m_hasFinishedLaunchOverlay = true;
    emit finishedChanged();
    emit dismissed();
}

} // namespace kivo
