#pragma once
// The gateway client as every program of the project builds it from the gateway settings: one
// KivoAppsServerAPIManager over the process's loader (with the extra trusted CA, when given), the
// standard preferences, and the weather endpoints over them. The app and kivo-tool share it, so both send
// the same requests the same way.

#include "gateway/gateway_settings.h"
#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"
#include "repo/key_value_storage.h"

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace kivo {

namespace platform {
class Connectivity;
}

struct WeatherClient {
    std::shared_ptr<KivoAppsServerAPIManager> api;
    std::shared_ptr<KeyValueStorage> preferences;
    std::shared_ptr<WeatherAPIManager> weather;
    GatewayEndpoint endpoint;
    // The language of the weather requests: the setting, else the device locale's.
    QString language;

    // Another weather facade over the same client and preferences (the home view model takes one for
    // weather and one for places).
    std::shared_ptr<WeatherAPIManager> makeWeatherService() const;
};

// Fails, with a one-line reason, when a setting cannot be used or the CA file yields no certificate.
// `urlSession` must outlive the client. Every request carries the headers `headers` provides (none when
// null). The preferences are the standard store of the data directory.
std::optional<WeatherClient> makeWeatherClient(const GatewaySettings& settings,
                                               QNetworkAccessManager* urlSession,
                                               std::shared_ptr<const platform::Connectivity> connectivity,
                                               std::shared_ptr<const KivoAppsServer> headers,
                                               QString* problem = nullptr);

} // namespace kivo
