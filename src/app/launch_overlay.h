#pragma once
// When the launch overlay that covers the home screen goes away. It is shown when the root view loads and
// stays at least 0.5 s from the start of its timing; after that it goes as soon as the home view model
// reports any of: the first weather load completed, the no-internet state, the locations alert. Once
// gone it never returns, and at most one dismissal is ever scheduled, however many reports arrive.
//
// Time comes from the injected clock and the delay runs on the injected scheduler, so the rule is checked
// on virtual time; the scheduled dismissal holds this object through its context and does nothing once
// it is gone.

#include "platform/scheduler.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kivo {

class LaunchOverlayController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root controller owns the launch overlay")
    Q_PROPERTY(bool visible READ isVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool finished READ hasFinished NOTIFY finishedChanged)

public:
    // A monotonic "now"; only differences are used.
    using Clock = std::function<std::chrono::milliseconds()>;
    static constexpr std::chrono::milliseconds kMinimumShown{500};

    // The steady clock of the process.
    static Clock steadyClock();

    LaunchOverlayController(std::shared_ptr<platform::Scheduler> scheduler, Clock clock,
                            QObject* parent = nullptr);

    bool isVisible() const { return m_visible; }
    bool hasFinished() const { return m_hasFinishedLaunchOverlay; }
    bool hasMountedHome() const { return m_hasMountedHome; }
    bool isDismissalPending() const { return m_pendingOverlayDismissal.has_value(); }
    std::optional<std::chrono::milliseconds> shownAt() const { return m_launchOverlayShownAt; }

    // The overlay is put over the root view (before the home screen is mounted).
    void show();
    // The home screen is in place: reports can dismiss the overlay from now on.
    void setHomeMounted();
    // The timing starts: the overlay is shown (again) and stamped now, then the flags are looked at.
    // Nothing once the overlay has finished.
    void startTiming();
    // The view model's three flags, latest value of each; every report runs the dismissal check.
    void updateFlags(bool hasCompletedInitialWeatherLoad, bool shouldShowNoInternetView,
                     bool showLocationsViewAlert);

signals:
    void visibleChanged();
    void finishedChanged();
    // The overlay went away for good.
    void dismissed();

private:
    void dismissalCheck();
    void scheduleDismissal();
    void dismiss(quint64 generation);
    void setVisible(bool visible);

    std::shared_ptr<platform::Scheduler> m_scheduler;
    Clock m_clock;
    bool m_visible = false;
    bool m_hasMountedHome = false;
    bool m_hasFinishedLaunchOverlay = false;
    std::optional<std::chrono::milliseconds> m_launchOverlayShownAt;
    // The generation of the one scheduled dismissal, while it waits.
    std::optional<quint64> m_pendingOverlayDismissal;
    quint64 m_generation = 0;
    bool m_hasCompletedInitialWeatherLoad = false;
    bool m_shouldShowNoInternetView = false;
    bool m_showLocationsViewAlert = false;
};

} // namespace kivo
