#pragma once
// The application's facade over the gateway client: the gateway's URL layout and, for each of the eight
// requests, its parameters, operation and answer document. Keeps nothing between calls.

#include "gateway/kivo_apps_server_service.h"
#include "gateway/weather_data_sources.h"
#include "model/preferences.h"

#include <functional>
#include <memory>

namespace kivo {

class WeatherServicesDataSourcable {
public:
    virtual ~WeatherServicesDataSourcable() = default;
    virtual KivoAppsServerServiceProtocol& apiManager() const = 0;
};

class WeatherServices final : public WeatherServicesDataSourcable {
public:
    explicit WeatherServices(std::shared_ptr<KivoAppsServerServiceProtocol> apiManager)
        : m_apiManager(std::move(apiManager)) {}
    KivoAppsServerServiceProtocol& apiManager() const override { return *m_apiManager; }

private:
    std::shared_ptr<KivoAppsServerServiceProtocol> m_apiManager;
};

// Where the gateway is and the key its URLs carry (settings; see gateway_settings.h).
struct GatewayEndpoint {
    QString host;   // "HOST" or "HOST:PORT"
    QString apiKey; // 24 upper-case letters and digits
};

inline constexpr int kSavedLocationsPageSize = 8;

class WeatherAPIManager final : public WeatherDataSourcable, public LocationDataSourcable {
public:
    using VendorIdProvider = std::function<QString()>;

    // storage is read for the unit system only; without one, the device default decides. vendorId is
    // asked once per request (production: platform::vendorID).
    WeatherAPIManager(std::shared_ptr<WeatherServicesDataSourcable> services,
                      std::shared_ptr<KeyValueStorageProtocol> storage, GatewayEndpoint endpoint,
                      VendorIdProvider vendorId);

    // "https://HOST/aa_service=server7/aa_apikey=KEY/v1/"
    const QString& prefix() const { return m_prefix; }
    // prefix() + "weather/location"
    const QString& locationBase() const { return m_locationBase; }

    QCoro::Task<ServiceResult<WeatherDataDTO>>
    weatherInformation(QString code, WeatherDataType type, std::optional<QString> language,
                       RequestPriority priority = RequestPriority::normal) override;
    QCoro::Task<DocumentResult<DailyItemForecast>>
    dailyForecast(QString code, int days, std::optional<QString> language,
                  RequestPriority priority = RequestPriority::normal) override;
    QCoro::Task<DocumentResult<HourlyItemForecast>>
    hourlyForecast(QString code, int hours, std::optional<QString> language,
                   RequestPriority priority = RequestPriority::normal) override;

    QCoro::Task<DocumentResult<LocationList>> searchLocations(QString keyword,
                                                              CancellationToken token = {}) override;
    void locationForCoordinates(const QString& latitude, const QString& longitude, const QObject* context,
                                LocationCompletion completion) override;
    void savedLocations(int page, const QObject* context, LocationListCompletion completion) override;
    void addLocation(const Location& location, const QObject* context, SuccessCompletion completion) override;
    // addLocation that also hands over the gateway's answer, for callers that show it: a full list is
    // still a success here (the gateway answers it with 200 and says so in the body).
    using SaveCompletion = std::function<void(bool success, const std::optional<QByteArray>& answer)>;
    void saveLocation(const Location& location, const QObject* context, SaveCompletion completion);
    // The id goes into the URL as one percent-encoded path segment; an id that cannot be one (empty, "."
    // or "..") sends nothing and reports failure.
    void deleteLocation(const QString& id, const QObject* context, SuccessCompletion completion) override;

    // The delete URL for an id, or nothing when the id cannot be a single path segment.
    std::optional<QString> deleteUrl(const QString& id) const;

private:
    QueryParameters locationParameters() const;
    QString metricText() const;
    // The daily and hourly requests' parameters; `countName` is "days" or "hours".
    QueryParameters forecastParameters(const QString& code, const QString& countName, int count,
                                       const std::optional<QString>& language) const;
    template <class T>
    QCoro::Task<DocumentResult<T>> getDocument(QString url, QueryParameters parameters,
                                               CancellationToken token = {},
                                               RequestPriority priority = RequestPriority::normal);

    std::shared_ptr<WeatherServicesDataSourcable> m_services;
    std::shared_ptr<KeyValueStorageProtocol> m_storage;
    VendorIdProvider m_vendorId;
    QString m_prefix;
    QString m_locationBase;
};

} // namespace kivo
