/*
 * makeWeatherClient rejects unusable settings, then builds one API manager with the given headers
 * and the optional CA file. It fills in the preferences, endpoint and language before making the
 * first weather facade, because makeWeatherService reads api, preferences and endpoint from the
 * client.
 */
#include "weather_client.h"

#include "gateway/language_code_helper.h"
#include "platform/connectivity.h"
#include "platform/vendor_id.h"

namespace kivo {

std::shared_ptr<WeatherAPIManager> WeatherClient::makeWeatherService() const {
    // Each call wraps the shared api in a new WeatherServices, so facades share only the API
    // manager and the preferences.
    return std::make_shared<WeatherAPIManager>(std::make_shared<WeatherServices>(api), preferences, endpoint,
                                               platform::vendorID);
}

std::optional<WeatherClient> makeWeatherClient(const GatewaySettings& settings,
                                               QNetworkAccessManager* urlSession,
                                               std::shared_ptr<const platform::Connectivity> connectivity,
                                               std::shared_ptr<const KivoAppsServer> headers,
                                               QString* problem) {
    const auto fail = [&](const QString& why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // A settings problem is reported before anything is built.
    if (const auto why = settings.problem())
        return fail(*why);
    WeatherClient client;
    client.api = std::make_shared<KivoAppsServerAPIManager>(urlSession, std::move(connectivity));
    client.api->setHeaders(std::move(headers));
    if (settings.caFile && !client.api->addTrustedCaFile(*settings.caFile))
        return fail(QStringLiteral("no certificate could be read from ") + *settings.caFile);
    client.preferences = KeyValueStorage::standard();
    client.endpoint = settings.endpoint();
    // value_or evaluates its argument first, so the locale's code is computed even when a language
    // is set.
    client.language = settings.language.value_or(LanguageCodeHelper().languageCode());
    client.weather = client.makeWeatherService();
    return client;
}

} // namespace kivo
