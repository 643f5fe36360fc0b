#pragma once
// The gateway client's interface: one call is one HTTPS request with the fixed header set, reported as
// the answer (body and status) or a KivoServiceError. It knows nothing about weather.

#include "gateway/cancellation.h"
#include "gateway/kivo_service_error.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

namespace kivo {

// Query parameters, name → value. The gateway accepts them in any order.
using QueryParameters = std::map<QString, QString>;

// An answer as it arrived: the body exactly as sent and the HTTP status it came with. Statuses other than
// 400, 401 and 404 are not errors at this layer; whoever decodes the body decides what it means.
struct ServiceResponse {
    QByteArray body;
    std::optional<int> status; // absent for an answer that is not HTTP

    // The body is the answer asked for, not an error page or error document: a 2xx status (or none).
    bool isSuccess() const { return !status || (*status >= 200 && *status < 300); }
    bool operator==(const ServiceResponse&) const = default;
};

// The awaited operations' answer: the response, or the gateway's error or the caller's cancellation (the
// client decodes nothing, so never a JsonError).
using TransferResult = Expected<ServiceResponse, RequestError>;

// How urgently a request wants a connection. The client keeps one of the connections it may open to a
// host free for `high` requests: the chain of the page the user is looking at must not queue behind the
// first requests of every other page. `normal` requests wait in the client's own queue while the others
// use their share; `high` ones are sent at once, ahead of anything the network stack still has queued.
enum class RequestPriority { normal, high };

// Completion of the callback operations: the answer (absent when no whole HTTP answer came) and the
// error, if any. Called once, always after the call that started the request has returned.
using ServiceCompletion =
    std::function<void(std::optional<ServiceResponse> response, std::optional<KivoServiceError> error)>;

class KivoAppsServerServiceProtocol {
public:
    virtual ~KivoAppsServerServiceProtocol() = default;

    virtual void get(const QString& url, const std::optional<QueryParameters>& parameters,
                     ServiceCompletion completion, RequestPriority priority = RequestPriority::normal) = 0;
    virtual void put(const QString& url, const std::optional<QByteArray>& body,
                     const std::optional<QueryParameters>& parameters, ServiceCompletion completion) = 0;
    virtual void post(const QString& url, const std::optional<QByteArray>& body,
                      const std::optional<QueryParameters>& parameters, const QString& contentType,
                      ServiceCompletion completion) = 0;
    virtual void del(const QString& url, const std::optional<QByteArray>& body,
                     const std::optional<QueryParameters>& parameters, ServiceCompletion completion) = 0;

    // The awaited operations. Arguments are taken by value: they must outlive the caller's frame. Once
    // `token` is cancelled the request is aborted (or never sent, also while it waits for a connection)
    // and the result is Cancelled; otherwise the error is a KivoServiceError.
    virtual QCoro::Task<TransferResult> getAsync(QString url, std::optional<QueryParameters> parameters,
                                                 CancellationToken token = {},
                                                 RequestPriority priority = RequestPriority::normal) = 0;
    virtual QCoro::Task<TransferResult> postAsync(QString url, std::optional<QByteArray> body,
                                                  std::optional<QueryParameters> parameters,
                                                  QString contentType, CancellationToken token = {}) = 0;
};

} // namespace kivo
