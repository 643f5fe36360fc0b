/*
 * Builds the weather and location requests sent through the gateway client and turns their answers
 * into documents or errors. Every URL hangs off one prefix made from the endpoint's host and API
 * key. Forecasts and search go through getDocument on the awaited path, which passes on
 * cancellation and gateway errors and reports bad bodies as JsonError. The info request wraps the
 * callback get in a one-shot continuation so it can be awaited. Location lookup, listing, saving
 * and deleting answer through completions passed through guardedBy with a context object. An
 * answer whose status is outside 2xx is never taken as a document.
 */
#include "weather_api_manager.h"

#include "gateway/kivo_apps_server.h"
#include "platform/locale_facts.h"

#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <mutex>

namespace kivo {
namespace {

// Sent as the provider parameter of location requests, and upper-cased as the codeType of forecast
// requests.
const QString kProvider = QStringLiteral("accuweather");
const QString kJson = QStringLiteral("application/json");

template <class T> JsonResult<T> decodeBody(const QByteArray& body) {
    // The view takes its length from the QByteArray's size, so the whole body is decoded, embedded
    // zero bytes included.
    return decodeJson<T>(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

// Every field of the documents is optional, so an error document ({"error":…,"message":…}) that came
// with a 5xx would decode as an empty one. A body that came with a status outside 2xx is therefore
// never the document, exactly like a body that does not decode.
template <class T> JsonResult<T> decodeAnswer(const ServiceResponse& response) {
    // status is always present here, because isSuccess() is true when it is absent. For example, a
    // 503 becomes a JsonError whose message names status 503, so describe() reports it as a
    // decoding error.
    if (!response.isSuccess())
        return JsonError{{},
                         "HTTP status " + std::to_string(*response.status) + " does not carry the document"};
    return decodeBody<T>(response.body);
}

// The completion operations' answer as a document; nothing when it is missing, an error answer or
// undecodable (the callers report corruptedDataError).
template <class T> std::optional<T> documentOf(const std::optional<ServiceResponse>& response) {
    // An absent response, an error status and a failed decode all give nothing, so callers cannot
    // tell them apart.
    return response ? decodeAnswer<T>(*response).toOptional() : std::nullopt;
}

// Save and delete do not read the body, but an error answer has saved or deleted nothing.
bool isAccepted(const std::optional<ServiceResponse>& response,
                const std::optional<KivoServiceError>& error) {
    // An error, a missing answer or any status outside 2xx all count as not accepted.
    return !error && response && response->isSuccess();
}

// Turns the info request's completion into an awaitable value. The gateway client promises one
// completion, but the holder is one-shot anyway: a second completion finds it spent and does nothing.
class InfoContinuation {
public:
    // Stores the first result under the lock and takes the waiting handle out. The coroutine is
    // resumed only after the lock is released, so the resumed code can touch this holder again
    // without deadlocking on m_mutex.
    void resume(ServiceResult<WeatherDataDTO> result) {
        std::coroutine_handle<> waiter;
        {
            std::lock_guard lock(m_mutex);
            if (m_result)
                return;
            m_result.emplace(std::move(result));
            waiter = std::exchange(m_waiter, {});
        }
        // With no waiter, resume came before the coroutine suspended; the coroutine then picks up
        // the result in await_ready or await_suspend.
        if (waiter)
            waiter.resume();
    }

    struct Awaiter {
        std::shared_ptr<InfoContinuation> state;
        bool await_ready() const {
            std::lock_guard lock(state->m_mutex);
            return state->m_result.has_value();
        }
        // Checked again under the lock: a result that landed between await_ready and here makes it
        // return false, so the coroutine goes on without suspending and no wakeup is lost.
        bool await_suspend(std::coroutine_handle<> handle) const {
            std::lock_guard lock(state->m_mutex);
            if (state->m_result)
                return false;
            state->m_waiter = handle;
            return true;
        }
        // Moves the stored result out. This is valid because await_resume runs only once m_result
        // is set.
        ServiceResult<WeatherDataDTO> await_resume() const { return std::move(*state->m_result); }
    };

private:
    std::mutex m_mutex;
    std::optional<ServiceResult<WeatherDataDTO>> m_result;
    std::coroutine_handle<> m_waiter;
};

// An absent language adds no parameter at all, not an empty one.
void addLanguage(QueryParameters& parameters, const std::optional<QString>& language) {
    if (language)
        parameters[QStringLiteral("language")] = *language;
}

// Rejects ids that could not stay a single path segment: percent-encoding leaves "." and ".." as
// they are, where they would change the path, and an empty id would leave a bare trailing slash.
bool isSingleSegment(const QString& id) {
    return !id.isEmpty() && id != QLatin1String(".") && id != QLatin1String("..");
}

} // namespace

// The prefix ends in "/v1/", and every URL below is that prefix plus a path. m_locationBase is
// built from m_prefix, so m_prefix must be declared before it in the class.
WeatherAPIManager::WeatherAPIManager(std::shared_ptr<WeatherServicesDataSourcable> services,
                                     std::shared_ptr<KeyValueStorageProtocol> storage,
                                     GatewayEndpoint endpoint, VendorIdProvider vendorId)
    : m_services(std::move(services))
    , m_storage(std::move(storage))
    , m_vendorId(std::move(vendorId))
    , m_prefix(QStringLiteral("https://") + endpoint.host + QStringLiteral("/aa_service=server7/aa_apikey=") +
               endpoint.apiKey + QStringLiteral("/v1/"))
    , m_locationBase(m_prefix + QStringLiteral("weather/location")) {}

// The stored unit choice wins when there is storage; without storage, the locale's measurement
// system decides. The result is the text "true" or "false" for the metric parameter.
QString WeatherAPIManager::metricText() const {
    const bool metric = m_storage ? m_storage->unitSystem() == DeviceUnitSystem::metric
                                  : platform::localeFacts().usesMetricSystem;
    return metric ? QStringLiteral("true") : QStringLiteral("false");
}

QueryParameters WeatherAPIManager::locationParameters() const {
    // Without a vendor id provider, idfv is still sent, with an empty value.
    return {{QStringLiteral("idfv"), m_vendorId ? m_vendorId() : QString()},
            {QStringLiteral("provider"), kProvider}};
}

QCoro::Task<ServiceResult<WeatherDataDTO>>
WeatherAPIManager::weatherInformation(QString code, WeatherDataType type, std::optional<QString> language,
                                      RequestPriority priority) {
    auto parameters = locationParameters();
    // A specific location is looked up by the provider's own code; any other type is looked up by
    // country code.
    parameters[QStringLiteral("codeType")] = type == WeatherDataType::specificLocation
                                                 ? QStringLiteral("provider")
                                                 : QStringLiteral("countryCode");
    parameters[QStringLiteral("code")] = code;
    addLanguage(parameters, language);

    // Shared between the completion and this frame, so whichever finishes last keeps it alive.
    auto continuation = std::make_shared<InfoContinuation>();
    m_services->apiManager().get(
        m_locationBase + QStringLiteral("/info"), parameters,
        [continuation](std::optional<ServiceResponse> response, std::optional<KivoServiceError> error) {
            // A gateway error is passed on as it is; a missing, non-2xx or undecodable answer
            // becomes corruptedDataError.
            if (error)
                return continuation->resume(std::move(*error));
            auto decoded = documentOf<WeatherDataDTO>(response);
            if (!decoded)
                return continuation->resume(KivoServiceError::corruptedDataError());
            continuation->resume(std::move(*decoded));
        },
        priority);
    // A named awaiter: g++ 12 destroys a braced temporary awaited in place twice.
    InfoContinuation::Awaiter awaiter{continuation};
    auto result = co_await awaiter;
    co_return result;
}

template <class T>
QCoro::Task<DocumentResult<T>> WeatherAPIManager::getDocument(QString url, QueryParameters parameters,
                                                              CancellationToken token,
                                                              RequestPriority priority) {
    auto request =
        m_services->apiManager().getAsync(std::move(url), std::move(parameters), std::move(token), priority);
    const auto response = co_await std::move(request);
    // A gateway error, or Cancelled once the token fired, is passed on unchanged.
    if (!response)
        co_return RequestError(response.error());
    // A status outside 2xx or an undecodable body ends here as the JsonError. For example, 404
    // already arrived above as notFoundError, while a 500 with an error document lands here.
    auto decoded = decodeAnswer<T>(response.value());
    if (!decoded)
        co_return RequestError(decoded.error());
    co_return std::move(decoded).value();
}

QueryParameters WeatherAPIManager::forecastParameters(const QString& code, const QString& countName,
                                                      int count,
                                                      const std::optional<QString>& language) const {
    // Forecast requests carry idfv and codeType but no provider parameter. The count goes under
    // the name given, e.g. days=5 for the daily forecast.
    QueryParameters parameters{
        {QStringLiteral("idfv"), m_vendorId ? m_vendorId() : QString()},
        {QStringLiteral("codeType"), kProvider.toUpper()},
        {QStringLiteral("code"), code},
        {countName, QString::number(count)},
        {QStringLiteral("metric"), metricText()},
    };
    addLanguage(parameters, language);
    return parameters;
}

QCoro::Task<DocumentResult<DailyItemForecast>>
WeatherAPIManager::dailyForecast(QString code, int days, std::optional<QString> language,
                                 RequestPriority priority) {
    // No cancellation token is passed, so a forecast request runs to its end once started.
    return getDocument<DailyItemForecast>(m_prefix + QStringLiteral("weather/forecast/daily"),
                                          forecastParameters(code, QStringLiteral("days"), days, language),
                                          {}, priority);
}

QCoro::Task<DocumentResult<HourlyItemForecast>>
WeatherAPIManager::hourlyForecast(QString code, int hours, std::optional<QString> language,
                                  RequestPriority priority) {
    return getDocument<HourlyItemForecast>(m_prefix + QStringLiteral("weather/forecast/hourly"),
                                           forecastParameters(code, QStringLiteral("hours"), hours, language),
                                           {}, priority);
}

// Only search takes a token, so an outdated search can be cancelled. It always uses normal
// priority.
QCoro::Task<DocumentResult<LocationList>> WeatherAPIManager::searchLocations(QString keyword,
                                                                             CancellationToken token) {
    auto parameters = locationParameters();
    parameters[QStringLiteral("keyword")] = keyword;
    return getDocument<LocationList>(m_locationBase + QStringLiteral("/search"), std::move(parameters),
                                     std::move(token));
}

void WeatherAPIManager::locationForCoordinates(const QString& latitude, const QString& longitude,
                                               const QObject* context, LocationCompletion completion) {
    // The guarded completion is the one captured below; an empty one makes the callback return
    // without doing anything.
    completion = guardedBy(context, std::move(completion));
    auto parameters = locationParameters();
    // Each coordinate goes through coarseCoordinateText, and the two are joined with a colon into
    // one latLong value.
    parameters[QStringLiteral("latLong")] =
        coarseCoordinateText(latitude) + QLatin1Char(':') + coarseCoordinateText(longitude);
    m_services->apiManager().get(m_locationBase + QStringLiteral("/coordinates/search"), parameters,
                                 [completion = std::move(completion)](std::optional<ServiceResponse> response,
                                                                      std::optional<KivoServiceError> error) {
                                     if (!completion)
                                         return;
                                     if (error)
                                         return completion(std::nullopt, std::move(error));
                                     auto decoded = documentOf<Location>(response);
                                     if (!decoded)
                                         return completion(std::nullopt,
                                                           KivoServiceError::corruptedDataError());
                                     completion(std::move(decoded), std::nullopt);
                                 });
}

void WeatherAPIManager::savedLocations(int page, const QObject* context, LocationListCompletion completion) {
    completion = guardedBy(context, std::move(completion));
    auto parameters = locationParameters();
    // Pages hold kSavedLocationsPageSize entries each, newest first by creation date.
    parameters[QStringLiteral("page")] = QString::number(page);
    parameters[QStringLiteral("pageSize")] = QString::number(kSavedLocationsPageSize);
    parameters[QStringLiteral("sortDirection")] = rawValue(SortDirection::descending);
    parameters[QStringLiteral("sortBy")] = rawValue(SortCriteria::creationDate);
    m_services->apiManager().get(m_locationBase, parameters,
                                 [completion = std::move(completion)](std::optional<ServiceResponse> response,
                                                                      std::optional<KivoServiceError> error) {
                                     if (!completion)
                                         return;
                                     if (error)
                                         return completion(std::move(*error));
                                     // A gateway that could not be reached or failed itself (5xx) is
                                     // not a broken document: the pages shown from the device's copy
                                     // depend on telling the two apart.
                                     if (!response || (response->status && *response->status >= 500))
                                         return completion(KivoServiceError::otherError());
                                     // Absent answers and 5xx were handled above, so a status such
                                     // as 403 ends here and is reported as corruptedDataError.
                                     auto decoded = documentOf<LocationList>(response);
                                     if (!decoded)
                                         return completion(KivoServiceError::corruptedDataError());
                                     completion(std::move(*decoded));
                                 });
}

void WeatherAPIManager::addLocation(const Location& location, const QObject* context,
                                    SuccessCompletion completion) {
    // Reuses saveLocation, drops the returned body and reports only whether the gateway accepted
    // the location.
    saveLocation(location, context,
                 [completion = std::move(completion)](bool success, const std::optional<QByteArray>&) {
                     if (completion)
                         completion(success);
                 });
}

void WeatherAPIManager::saveLocation(const Location& location, const QObject* context,
                                     SaveCompletion completion) {
    completion = guardedBy(context, std::move(completion));
    // The location is sent as a JSON body, with the same idfv and provider query as the lookups.
    const std::string json = encodeJson(location);
    m_services->apiManager().post(
        m_locationBase, QByteArray::fromStdString(json), locationParameters(), kJson,
        [completion = std::move(completion)](std::optional<ServiceResponse> response,
                                             std::optional<KivoServiceError> error) {
            if (!completion)
                return;
            const bool accepted = isAccepted(response, error);
            // The body is handed on whenever an answer arrived, accepted or not, so the caller can
            // read what the gateway sent back.
            completion(accepted, response ? std::optional(response->body) : std::nullopt);
        });
}

// Gives the location URL with the id as one encoded path segment, or nothing for ids that cannot
// be one. For example, "a/b" becomes ".../location/a%2Fb".
std::optional<QString> WeatherAPIManager::deleteUrl(const QString& id) const {
    if (!isSingleSegment(id))
        return std::nullopt;
    // Every byte outside the unreserved set is encoded, so "/", "?", "#" and "%" stay inside the segment.
    return m_locationBase + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(id));
}

void WeatherAPIManager::deleteLocation(const QString& id, const QObject* context,
                                       SuccessCompletion completion) {
    completion = guardedBy(context, std::move(completion));
    const auto url = deleteUrl(id);
    // An unusable id never reaches the gateway and reports false.
    if (!url) {
        // Reported from the event loop like every answer, never inside this call, and dropped with the
        // context like every answer.
        QTimer::singleShot(0, context, [completion = std::move(completion)] {
            if (completion)
                completion(false);
        });
        return;
    }
    // The delete request carries no body: the id travels in the path, and the usual location
    // parameters go in the query.
    m_services->apiManager().del(*url, std::nullopt, locationParameters(),
                                 [completion = std::move(completion)](std::optional<ServiceResponse> response,
                                                                      std::optional<KivoServiceError> error) {
                                     if (completion)
                                         completion(isAccepted(response, error));
                                 });
}

} // namespace kivo
