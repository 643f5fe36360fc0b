#include "kivo_apps_server.h"

#include "gateway/request_lanes.h"

#include "platform/connectivity.h"
#include "platform/tls_library.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <coroutine>
#include <deque>
#include <memory>
#include <mutex>

namespace kivo {
namespace {

Q_LOGGING_CATEGORY(lcGateway, "kivo.gateway", QtInfoMsg)

// Characters a query component carries as they are. '&', '=', '#', '%', '+', spaces and non-ASCII bytes are
// percent-encoded, and so is '?', legal in a query but mis-split by some servers (cpp-httplib among
// them) when more items follow; servers decode "%3F" to the same value.
// '+' is encoded too: servers read a bare '+' in a query as a space, so "Rio+de+Janeiro" would arrive as
// "Rio de Janeiro".
const QByteArray kQueryComponentSafe = "!$'()*,;:@/";

QByteArray encodeQuery(const QueryParameters& parameters) {
    QByteArray query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name, kQueryComponentSafe);
        query += '=';
        query += QUrl::toPercentEncoding(value, kQueryComponentSafe);
    }
    return query;
}

const QString kJsonContent = QStringLiteral("application/json");

// A header name or value with a control character (CR and LF above all) could end the header early and
// add one of the sender's choosing; tab is the one control character a value may hold.
bool isSafeHeaderText(const QString& text) {
    return std::none_of(text.begin(), text.end(),
                        [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Failures that mean the device could not use any network: a name that could not be looked up, a
// route that does not exist. Qt reports both without saying why, so the route table decides.
bool mayBeOffline(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
        return true;
    default:
        return false;
    }
}

TransportOutcome outcomeOf(QNetworkReply* reply, const std::function<bool()>& reachable) {
    TransportOutcome outcome;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        outcome.status = status.toInt();
    const auto error = reply->error();
    // Qt also reports 4xx/5xx answers as errors (codes from 200 up); only network-level codes, or a
    // failure before any status arrived, are transport failures. So is an error on an answer whose status
    // said success, and ProtocolFailure, which no status maps to: an HTTP/2 stream reset part-way through
    // the body, which Qt names after the reset's code (INTERNAL_ERROR becomes InternalServerError, most
    // others ProtocolFailure).
    const bool succeeded = outcome.status && *outcome.status >= 200 && *outcome.status < 300;
    const bool transportFailure =
        error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied || !outcome.status ||
                                            succeeded || error == QNetworkReply::ProtocolFailure);
    if (transportFailure) {
        outcome.failed = true;
        outcome.offline = mayBeOffline(error) && !(reachable ? reachable() : platform::hasDefaultRoute());
        qCDebug(lcGateway) << "transport failure" << error << reply->errorString();
    } else {
        outcome.body = reply->readAll();
    }
    return outcome;
}

TransportOutcome offlineOutcome() {
    TransportOutcome outcome;
    outcome.failed = true;
    outcome.offline = true;
    return outcome;
}

} // namespace

QString rawValue(HTTPMethod method) {
    switch (method) {
    case HTTPMethod::get:
        return QStringLiteral("GET");
    case HTTPMethod::put:
        return QStringLiteral("PUT");
    case HTTPMethod::post:
        return QStringLiteral("POST");
    case HTTPMethod::del:
        return QStringLiteral("DELETE");
    }
    return QStringLiteral("GET");
}

std::optional<HTTPMethod> httpMethodFromRawValue(const QString& raw) {
    for (HTTPMethod method : {HTTPMethod::get, HTTPMethod::put, HTTPMethod::post, HTTPMethod::del})
        if (rawValue(method) == raw)
            return method;
    return std::nullopt;
}

QString rawValue(SortCriteria) {
    return QStringLiteral("createdAt");
}

QString rawValue(SortDirection direction) {
    return direction == SortDirection::ascending ? QStringLiteral("ASC") : QStringLiteral("DESC");
}

void KivoAppsServer::setHeaderProvider(HeaderProvider provider) {
    auto replacement = provider ? std::make_shared<const HeaderProvider>(std::move(provider)) : nullptr;
    std::lock_guard lock(m_mutex);
    m_provider = std::move(replacement);
}

std::optional<HeaderMap> KivoAppsServer::providedHeaders() const {
    std::shared_ptr<const HeaderProvider> provider;
    {
        std::lock_guard lock(m_mutex);
        provider = m_provider;
    }
    if (!provider)
        return std::nullopt;
    return (*provider)();
}

std::optional<QNetworkRequest> KivoAppsServerServiceHelper::makeRequest(
    const QString& url, const std::optional<QueryParameters>& parameters, HTTPMethod method,
    const QString& contentType, std::chrono::milliseconds timeout, const std::optional<HeaderMap>& headers) {
    QUrl components(url, QUrl::StrictMode);
    if (!components.isValid() || components.isRelative() || components.host().isEmpty())
        return std::nullopt;
    if (parameters && !parameters->empty())
        components.setQuery(QString::fromLatin1(encodeQuery(*parameters)), QUrl::StrictMode);
    else
        components.setQuery(QString());
    if (!components.isValid())
        return std::nullopt;

    QNetworkRequest request(components);
    request.setAttribute(QNetworkRequest::CustomVerbAttribute, rawValue(method).toLatin1());
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    request.setRawHeader("accept", "application/json");
    request.setRawHeader("Content-Type", contentType.toUtf8());
    if (headers) {
        // Raw header names compare without case, so a provided "content-type" replaces the one above.
        for (const auto& [name, value] : *headers) {
            if (!isSafeHeaderText(name) || !isSafeHeaderText(value)) {
                qCWarning(lcGateway) << "a provided header holds a control character; nothing is sent";
                return std::nullopt;
            }
            request.setRawHeader(name.toUtf8(), value.toUtf8());
        }
    }
    return request;
}

std::optional<KivoServiceError> KivoAppsServerServiceHelper::statusError(const TransportOutcome& outcome) {
    if (outcome.status) {
        switch (*outcome.status) {
        case KivoServiceStatusCode::badRequest:
            return KivoServiceError::validationError();
        case KivoServiceStatusCode::notFound:
            return KivoServiceError::notFoundError();
        case KivoServiceStatusCode::unauthorised:
            return KivoServiceError::authorisationError();
        default:
            qCDebug(lcGateway) << "response okay";
        }
    }
    if (!outcome.failed)
        return std::nullopt;
    if (outcome.offline)
        return KivoServiceError::noInternetError();
    return std::nullopt;
}

ServiceResult<ServiceResponse> KivoAppsServerServiceHelper::asyncResult(const TransportOutcome& outcome) {
    if (outcome.failed)
        return outcome.offline ? KivoServiceError::noInternetError() : KivoServiceError::otherError();
    const QByteArray body = outcome.body.value_or(QByteArray());
    if (outcome.status) {
        switch (*outcome.status) {
        case KivoServiceStatusCode::notFound:
            return KivoServiceError::notFoundError();
        case KivoServiceStatusCode::unauthorised:
            return KivoServiceError::authorisationError();
        case KivoServiceStatusCode::badRequest:
            return KivoServiceError::validationError(body);
        default:
            qCDebug(lcGateway) << "response okay";
        }
    }
    return ServiceResponse{body, outcome.status};
}

HTTPMethod requestMethod(const QNetworkRequest& request) {
    const QString verb =
        QString::fromLatin1(request.attribute(QNetworkRequest::CustomVerbAttribute).toByteArray());
    return httpMethodFromRawValue(verb).value_or(HTTPMethod::get);
}

static_assert(KivoAppsServerAPIManager::kConnectionsPerHost == RequestLanes::kConnectionsPerHost);

namespace {

QString originOf(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host() + QLatin1Char(':') + QString::number(url.port());
}

// The place of an admitted request in its lane, given up once: when its reply finished or, at the
// latest, when this is destroyed (a request that was never sent after all). A high-priority request
// gives it up from the event loop, after its caller has carried on.
class LaneSlot {
public:
    LaneSlot(std::shared_ptr<RequestLanes> lanes, QString origin, RequestPriority priority,
             QObject* eventLoopContext)
        : m_lanes(std::move(lanes))
        , m_origin(std::move(origin))
        , m_deferred(priority == RequestPriority::high)
        , m_context(eventLoopContext) {}
    LaneSlot(const LaneSlot&) = delete;
    LaneSlot& operator=(const LaneSlot&) = delete;
    ~LaneSlot() { release(); }

    // The reply has finished: an answer over HTTP/2 frees the host from holding, then the next held
    // request may go.
    void finished(const QNetworkReply* reply) {
        if (m_lanes && reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool())
            m_lanes->setMultiplexed(m_origin, true);
        release();
    }

    void release() {
        auto lanes = std::exchange(m_lanes, nullptr);
        if (!lanes)
            return;
        if (!m_deferred || !m_context)
            return lanes->leave(m_origin);
        // Gone with the loader, this is never run; by then the client and its lanes are closed anyway.
        QTimer::singleShot(0, m_context,
                           [lanes = std::move(lanes), origin = m_origin] { lanes->leave(origin); });
    }

private:
    std::shared_ptr<RequestLanes> m_lanes;
    QString m_origin;
    bool m_deferred = false;
    QPointer<QObject> m_context;
};

// The awaited operations' wait for admission. A named awaiter (g++ 12 destroys a braced temporary
// awaited in place twice) over shared state, since the lane may wake the request before it suspends.
class AdmissionWait {
public:
    void wake(Admission admission) {
        m_admission = admission;
        if (const auto waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }

    struct Awaiter {
        std::shared_ptr<AdmissionWait> state;
        bool await_ready() const { return state->m_admission.has_value(); }
        void await_suspend(std::coroutine_handle<> handle) const { state->m_waiter = handle; }
        Admission await_resume() const { return *state->m_admission; }
    };

private:
    std::optional<Admission> m_admission;
    std::coroutine_handle<> m_waiter;
};

} // namespace

namespace {

// The TLS settings every request starts from. Reading them loads the TLS library, so it is told first to
// outlive the session's worker thread.
QSslConfiguration baseTlsConfiguration() {
    platform::keepTlsLibraryUntilExit();
    return QSslConfiguration::defaultConfiguration();
}

} // namespace

KivoAppsServerAPIManager::KivoAppsServerAPIManager(QNetworkAccessManager* urlSession,
                                                   std::shared_ptr<const platform::Connectivity> connectivity)
    : m_urlSession(urlSession)
    , m_ssl(baseTlsConfiguration())
    , m_lanes(std::make_shared<RequestLanes>()) {
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    setConnectivity(std::move(connectivity));
}

KivoAppsServerAPIManager::~KivoAppsServerAPIManager() {
    // Every held request's waiting coroutine or completion is ended here, so none is left suspended.
    m_lanes->close();
}

bool KivoAppsServerAPIManager::addTrustedCaFile(const QString& path) {
    const auto certificates =
        QSslCertificate::fromPath(path, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (certificates.isEmpty())
        return false;
    m_ssl.addCaCertificates(certificates);
    return true;
}

void KivoAppsServerAPIManager::setRequestTimeout(std::chrono::milliseconds timeout) {
    m_timeout = timeout;
}

void KivoAppsServerAPIManager::setMaximumAnswerSize(qint64 bytes) {
    m_maximumAnswerBytes = bytes;
}

void KivoAppsServerAPIManager::setConnectivity(std::shared_ptr<const platform::Connectivity> connectivity) {
    if (!connectivity)
        return setNetworkReachability({});
    m_reachable = [connectivity = std::move(connectivity)] { return connectivity->isOnline(); };
}

void KivoAppsServerAPIManager::setNetworkReachability(std::function<bool()> reachable) {
    m_reachable = reachable ? std::move(reachable) : std::function<bool()>(platform::hasDefaultRoute);
}

std::optional<QNetworkRequest>
KivoAppsServerAPIManager::buildRequest(const QString& url, const std::optional<QueryParameters>& parameters,
                                       HTTPMethod method, const QString& contentType,
                                       RequestPriority priority) const {
    auto request = KivoAppsServerServiceHelper::makeRequest(url, parameters, method, contentType, m_timeout,
                                                            m_headers ? m_headers->providedHeaders()
                                                                      : std::optional<HeaderMap>());
    if (request) {
        request->setSslConfiguration(m_ssl);
        if (priority == RequestPriority::high)
            request->setPriority(QNetworkRequest::HighPriority);
    }
    return request;
}

QNetworkReply* KivoAppsServerAPIManager::send(const QNetworkRequest& request,
                                              const std::optional<QByteArray>& body) {
    // With no network at all the platform fails a request to a remote host at once; do the same rather
    // than wait for a name lookup or connect to give up.
    if (!isLoopbackHost(request.url().host()) && !m_reachable())
        return nullptr;
    QNetworkReply* reply = nullptr;
    switch (requestMethod(request)) {
    case HTTPMethod::get:
        reply = m_urlSession->get(request);
        break;
    case HTTPMethod::put:
        reply = m_urlSession->put(request, body.value_or(QByteArray()));
        break;
    case HTTPMethod::post:
        reply = m_urlSession->post(request, body.value_or(QByteArray()));
        break;
    case HTTPMethod::del:
        reply = body ? m_urlSession->sendCustomRequest(request, "DELETE", *body)
                     : m_urlSession->deleteResource(request);
        break;
    }
    if (reply) {
        limit(reply);
        followProtocol(reply);
    }
    return reply;
}

void KivoAppsServerAPIManager::followProtocol(QNetworkReply* reply) const {
    // The TLS handshake tells what the host speaks long before any answer: HTTP/2 lets every held request
    // go at once, HTTP/1.1 (a gateway that stopped offering h2) brings the holding back.
    QObject::connect(reply, &QNetworkReply::encrypted, reply,
                     [reply, lanes = std::weak_ptr<RequestLanes>(m_lanes), origin = originOf(reply->url())] {
                         const QSslConfiguration tls = reply->sslConfiguration();
                         const auto locked = lanes.lock();
                         if (!locked || tls.nextProtocolNegotiationStatus() !=
                                            QSslConfiguration::NextProtocolNegotiationNegotiated)
                             return;
                         locked->setMultiplexed(origin, tls.nextNegotiatedProtocol() ==
                                                            QSslConfiguration::ALPNProtocolHTTP2);
                     });
}

void KivoAppsServerAPIManager::limit(QNetworkReply* reply) const {
    // Aborting finishes the reply as a failed transfer, which each operation already reports as such.
    const auto giveUp = [reply](const char* why) {
        if (!reply->isRunning())
            return;
        qCWarning(lcGateway).noquote() << "request given up:" << why;
        reply->abort();
    };
    const qint64 cap = m_maximumAnswerBytes;
    // Qt's loader thread fills the reply's buffer on its own; bounded a little above the cap, it stops
    // reading before an oversized answer can fill memory, and the progress below then passes the cap.
    reply->setReadBufferSize(cap + 64 * 1024);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, giveUp] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > cap)
            giveUp("the answer declares more bytes than any real answer has");
    });
    // The progress counts bytes as they came over the wire, which for a compressed answer are far fewer
    // than the ones held; what the reply holds is checked as well.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [cap, giveUp](qint64 received, qint64) {
        if (received > cap)
            giveUp("the answer is larger than any real answer");
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, cap, giveUp] {
        if (reply->bytesAvailable() > cap)
            giveUp("the answer is larger than any real answer");
    });
    // The transfer time-out only counts time without progress; this bounds the whole request.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [giveUp] { giveUp("no complete answer in time"); });
    deadline->start(m_timeout);
}

void KivoAppsServerAPIManager::runWithCompletion(const QString& url,
                                                 const std::optional<QueryParameters>& parameters,
                                                 HTTPMethod method, const QString& contentType,
                                                 const std::optional<QByteArray>& body,
                                                 ServiceCompletion completion, RequestPriority priority) {
    // Delivered from the event loop, like every other completion, never inside the call that started it.
    const auto deliverLater = [session = m_urlSession](ServiceCompletion completion,
                                                       std::optional<KivoServiceError> error) {
        QTimer::singleShot(0, session, [completion = std::move(completion), error] {
            if (completion)
                completion(std::nullopt, error);
        });
    };
    auto request = buildRequest(url, parameters, method, contentType, priority);
    if (!request)
        return deliverLater(std::move(completion), KivoServiceError::otherError());

    const QString origin = originOf(request->url());
    // Admission may come later, from another request's end: the lambda keeps what sending needs. It only
    // reaches this object when admitted, which never happens once the destructor has closed the lanes.
    m_lanes->enter(
        origin, priority,
        [this, deliverLater, lanes = std::weak_ptr<RequestLanes>(m_lanes), origin, priority,
         request = *request, body,
         completion = std::move(completion)](Admission admission) mutable {
            if (admission != Admission::admitted)
                return deliverLater(std::move(completion), KivoServiceError::otherError());
            const auto slot = std::make_shared<LaneSlot>(lanes.lock(), origin, priority, m_urlSession);
            QNetworkReply* reply = send(request, body);
            if (!reply) {
                slot->release();
                return deliverLater(std::move(completion),
                                    KivoAppsServerServiceHelper::statusError(offlineOutcome()));
            }
            QObject::connect(reply, &QNetworkReply::finished, reply,
                             [reply, reachable = m_reachable, slot, completion = std::move(completion)] {
                                 reply->deleteLater();
                                 slot->finished(reply);
                                 const TransportOutcome outcome = outcomeOf(reply, reachable);
                                 auto error = KivoAppsServerServiceHelper::statusError(outcome);
                                 std::optional<ServiceResponse> response;
                                 if (outcome.body)
                                     response = ServiceResponse{*outcome.body, outcome.status};
                                 if (completion)
                                     completion(std::move(response), std::move(error));
                             });
        });
}

namespace {

TransferResult transferResult(ServiceResult<ServiceResponse> result) {
    if (!result)
        return RequestError(result.error());
    return std::move(result).value();
}

} // namespace

QCoro::Task<TransferResult>
KivoAppsServerAPIManager::runAsync(QString url, std::optional<QueryParameters> parameters, HTTPMethod method,
                                   QString contentType, std::optional<QByteArray> body,
                                   CancellationToken token, RequestPriority priority) {
    if (token.isCancelled())
        co_return RequestError(Cancelled{});
    const auto request = buildRequest(url, parameters, method, contentType, priority);
    if (!request)
        co_return RequestError(KivoServiceError::otherError());

    const QString origin = originOf(request->url());
    const std::shared_ptr<RequestLanes> lanes = m_lanes;
    const auto wait = std::make_shared<AdmissionWait>();
    const std::uint64_t ticket =
        lanes->enter(origin, priority, [wait](Admission admission) { wait->wake(admission); });
    Admission admission;
    {
        // Cancelling a held request takes it out of the lane and wakes it from inside cancel().
        const CancellationRegistration whileHeld =
            token.onCancel([weak = std::weak_ptr<RequestLanes>(lanes), origin, ticket] {
                if (const auto lanes = weak.lock())
                    lanes->withdraw(origin, ticket);
            });
        AdmissionWait::Awaiter awaiter{wait};
        admission = co_await awaiter;
    }
    // Woken as closed, this object is gone or going: nothing of it may be touched.
    if (admission == Admission::closed)
        co_return RequestError(KivoServiceError::otherError());
    if (admission == Admission::withdrawn)
        co_return RequestError(Cancelled{});
    LaneSlot slot(lanes, origin, priority, m_urlSession);
    if (token.isCancelled())
        co_return RequestError(Cancelled{});

    QNetworkReply* reply = send(*request, body);
    if (!reply)
        co_return transferResult(KivoAppsServerServiceHelper::asyncResult(offlineOutcome()));
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(
        reply, [](QNetworkReply* r) { r->deleteLater(); });
    const auto reachable = m_reachable;
    // abort() finishes the reply at once, which resumes this coroutine from inside cancel(). A QPointer,
    // because the reply could in principle be gone before a late cancel() of a shared source.
    const CancellationRegistration registration = token.onCancel([guard = QPointer<QNetworkReply>(reply)] {
        if (guard && guard->isRunning())
            guard->abort();
    });
    co_await reply;
    // The connection is free: a held request goes before this one's caller carries on (for a normal
    // request; a high-priority one keeps it for its caller's next request).
    slot.finished(reply);
    // Checked on the token, not on the reply's error: a transfer time-out aborts with the same error
    // code, and must stay otherError.
    if (token.isCancelled())
        co_return RequestError(Cancelled{});
    co_return transferResult(KivoAppsServerServiceHelper::asyncResult(outcomeOf(reply, reachable)));
}

void KivoAppsServerAPIManager::get(const QString& url, const std::optional<QueryParameters>& parameters,
                                   ServiceCompletion completion, RequestPriority priority) {
    runWithCompletion(url, parameters, HTTPMethod::get, kJsonContent, std::nullopt, std::move(completion),
                      priority);
}

void KivoAppsServerAPIManager::put(const QString& url, const std::optional<QByteArray>& body,
                                   const std::optional<QueryParameters>& parameters,
                                   ServiceCompletion completion) {
    runWithCompletion(url, parameters, HTTPMethod::put, kJsonContent, body, std::move(completion));
}

void KivoAppsServerAPIManager::post(const QString& url, const std::optional<QByteArray>& body,
                                    const std::optional<QueryParameters>& parameters,
                                    const QString& contentType, ServiceCompletion completion) {
    runWithCompletion(url, parameters, HTTPMethod::post, contentType, body, std::move(completion));
}

void KivoAppsServerAPIManager::del(const QString& url, const std::optional<QByteArray>& body,
                                   const std::optional<QueryParameters>& parameters,
                                   ServiceCompletion completion) {
    runWithCompletion(url, parameters, HTTPMethod::del, kJsonContent, body, std::move(completion));
}

QCoro::Task<TransferResult> KivoAppsServerAPIManager::getAsync(QString url,
                                                               std::optional<QueryParameters> parameters,
                                                               CancellationToken token,
                                                               RequestPriority priority) {
    return runAsync(std::move(url), std::move(parameters), HTTPMethod::get, kJsonContent, std::nullopt,
                    std::move(token), priority);
}

QCoro::Task<TransferResult> KivoAppsServerAPIManager::postAsync(QString url, std::optional<QByteArray> body,
                                                                std::optional<QueryParameters> parameters,
                                                                QString contentType,
                                                                CancellationToken token) {
    return runAsync(std::move(url), std::move(parameters), HTTPMethod::post, std::move(contentType),
                    std::move(body), std::move(token), RequestPriority::normal);
}

} // namespace kivo
