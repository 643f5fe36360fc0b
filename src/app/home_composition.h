#pragma once
// Everything the one home view model works with, built once from the launch settings and kept for its
// life: the process's loader, the gateway client with two weather facades (one for weather, one for
// places), the weather and current-location repositories over their SQLite caches in the data directory,
// the location manager over the platform location service the settings choose, and the system clock.
// The services it shares with the rest of the application (analytics, the scheduler, the connectivity
// monitor, the gateway headers) are handed in by the composition root. The view model goes first when the
// composition is destroyed, so no collaborator disappears under it.

#include "weather_client.h"

#include "home/home_view_model.h"
#include "location/location_manager.h"
#include "platform/connectivity.h"
#include "platform/location_setup.h"
#include "platform/scheduler.h"

#include <QNetworkAccessManager>

#include <memory>

namespace kivo {

class AnalyticsProtocol;

class HomeComposition {
public:
    struct Settings {
        GatewaySettings gateway;
        platform::LocationSettings location;
    };
    // All required; analytics must outlive the composition.
    struct Services {
        AnalyticsProtocol* analytics = nullptr;
        std::shared_ptr<platform::Scheduler> scheduler;
        std::shared_ptr<platform::Connectivity> connectivity;
        std::shared_ptr<const KivoAppsServer> gatewayHeaders;
    };

    // Fails, with a one-line reason and nothing built, when a gateway or location setting cannot be used.
    static std::unique_ptr<HomeComposition> create(const Settings& settings, Services services,
                                                   QString* problem = nullptr);
    ~HomeComposition();
    HomeComposition(const HomeComposition&) = delete;
    HomeComposition& operator=(const HomeComposition&) = delete;

    home::HomeViewModel& viewModel() const { return *m_viewModel; }
    const WeatherClient& client() const { return m_client; }
    const platform::LocationStack& location() const { return m_location; }
    platform::Connectivity& connectivity() const { return *m_connectivity; }
    // The analytics the composition was built with (null when none); screens outside the view model
    // send their events through it.
    AnalyticsProtocol* analytics() const { return m_analytics; }

private:
    HomeComposition() = default;

    QNetworkAccessManager m_urlSession;
    AnalyticsProtocol* m_analytics = nullptr;
    std::shared_ptr<platform::Connectivity> m_connectivity;
    std::shared_ptr<platform::Scheduler> m_scheduler;
    WeatherClient m_client;
    platform::LocationStack m_location;
    std::unique_ptr<LocationManager> m_locationManager;
    std::unique_ptr<home::HomeViewModel> m_viewModel;
};

} // namespace kivo
