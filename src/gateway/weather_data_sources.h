#pragma once
// What the repositories and the home logic ask of the weather endpoints. WeatherAPIManager is the one
// production implementation; tests substitute their own.

#include "gateway/cancellation.h"
#include "gateway/kivo_apps_server_service.h"
#include "gateway/kivo_service_error.h"
#include "model/json.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace kivo {

// The kind of code the snapshot request sends: a provider's place code, or a country code.
enum class WeatherDataType { defaultLocation, specificLocation };

class WeatherDataSourcable {
public:
    virtual ~WeatherDataSourcable() = default;

    // Arguments are taken by value: they must outlive the caller's frame. `priority` is handed to the
    // gateway client with each request (the page on screen asks with RequestPriority::high).
    virtual QCoro::Task<ServiceResult<WeatherDataDTO>>
    weatherInformation(QString code, WeatherDataType type, std::optional<QString> language,
                       RequestPriority priority = RequestPriority::normal) = 0;
    virtual QCoro::Task<DocumentResult<DailyItemForecast>>
    dailyForecast(QString code, int days, std::optional<QString> language,
                  RequestPriority priority = RequestPriority::normal) = 0;
    virtual QCoro::Task<DocumentResult<HourlyItemForecast>>
    hourlyForecast(QString code, int hours, std::optional<QString> language,
                   RequestPriority priority = RequestPriority::normal) = 0;
};

using LocationCompletion =
    std::function<void(std::optional<Location> location, std::optional<KivoServiceError> error)>;
using LocationListCompletion = std::function<void(ServiceResult<LocationList> result)>;
using SuccessCompletion = std::function<void(bool success)>;

// Qt's convention for a completion with a context object: once `context` is destroyed the completion is
// dropped, never called. A null context drops nothing (for owners that outlive every answer, such as a
// command-line tool, or that guard their own state). The context must live on the thread the answer
// arrives on: the gateway client's thread, the main thread.
template <class... Args>
std::function<void(Args...)> guardedBy(const QObject* context, std::function<void(Args...)> completion) {
    if (!context)
        return completion;
    return [guard = QPointer<const QObject>(context), completion = std::move(completion)](Args... args) {
        if (guard && completion)
            completion(std::forward<Args>(args)...);
    };
}

class LocationDataSourcable {
public:
    virtual ~LocationDataSourcable() = default;

    // A cancelled token aborts the request; the result is then Cancelled.
    virtual QCoro::Task<DocumentResult<LocationList>> searchLocations(QString keyword,
                                                                      CancellationToken token = {}) = 0;
    // latitude and longitude are decimal texts (coordinateText() makes them from numbers).
    // Completions are called once, never inside the call itself, and not at all once `context` is
    // destroyed (see guardedBy).
    virtual void locationForCoordinates(const QString& latitude, const QString& longitude,
                                        const QObject* context, LocationCompletion completion) = 0;
    virtual void savedLocations(int page, const QObject* context, LocationListCompletion completion) = 0;
    virtual void addLocation(const Location& location, const QObject* context,
                             SuccessCompletion completion) = 0;
    virtual void deleteLocation(const QString& id, const QObject* context, SuccessCompletion completion) = 0;
};

// The shortest decimal text that reads back as the same double ("37.7749", "-122.4194").
QString coordinateText(double degrees);
// A coordinate text as the gateway receives it: rounded to two decimals (about a kilometre, as coarse as
// the position the app asks the platform for), so the device's exact spot never leaves it. A text that is
// not a finite number is passed on as it is, for the gateway to refuse.
QString coarseCoordinateText(const QString& degrees);

} // namespace kivo
