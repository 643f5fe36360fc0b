#include "kivo_apps_server.h"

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
#include <memory>
#include <mutex>

namespace kivo {
namespace {

Q_LOGGING_CATEGORY(lcGateway, "kivo.gateway", QtInfoMsg)

std::mutex g_providerMutex;
// Shared so a reader can call the provider after releasing the lock while another thread replaces it.
std::shared_ptr<const KivoAppsServer::HeaderProvider> g_provider;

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
    // failure before any status arrived, are transport failures.
    const bool transportFailure =
        error != QNetworkReply::NoError && (error < QNetworkReply::ContentAccessDenied || !outcome.status);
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
    std::lock_guard lock(g_providerMutex);
    g_provider = std::move(replacement);
}

std::optional<HeaderMap> KivoAppsServer::providedHeaders() {
    std::shared_ptr<const HeaderProvider> provider;
    {
        std::lock_guard lock(g_providerMutex);
        provider = g_provider;
    }
    if (!provider)
        return std::nullopt;
    return (*provider)();
}

std::optional<QNetworkRequest>
KivoAppsServerServiceHelper::makeRequest(const QString& url, const std::optional<QueryParameters>& parameters,
                                         HTTPMethod method, const QString& contentType,
                                         std::chrono::milliseconds timeout) {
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
    if (const auto headers = KivoAppsServer::providedHeaders()) {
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
    , m_ssl(baseTlsConfiguration()) {
    m_ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
    setConnectivity(std::move(connectivity));
}

KivoAppsServerAPIManager::~KivoAppsServerAPIManager() = default;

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
                                       HTTPMethod method, const QString& contentType) const {
    auto request = KivoAppsServerServiceHelper::makeRequest(url, parameters, method, contentType, m_timeout);
    if (request)
        request->setSslConfiguration(m_ssl);
    return request;
}

QNetworkReply* KivoAppsServerAPIManager::send(const QNetworkRequest& request,
                                              const std::optional<QByteArray>& body) {
    // With no network at all the platform fails a request to a remote host at once; do the same rather
    // than wait for a name lookup or connect to give up.
    if (!isLoopbackHost(request.url().host()) && !m_reachable())
        return nullptr;
    switch (requestMethod(request)) {
    case HTTPMethod::get:
        return m_urlSession->get(request);
    case HTTPMethod::put:
        return m_urlSession->put(request, body.value_or(QByteArray()));
    case HTTPMethod::post:
        return m_urlSession->post(request, body.value_or(QByteArray()));
    case HTTPMethod::del:
        return body ? m_urlSession->sendCustomRequest(request, "DELETE", *body)
                    : m_urlSession->deleteResource(request);
    }
    return nullptr;
}

void KivoAppsServerAPIManager::runWithCompletion(const QString& url,
                                                 const std::optional<QueryParameters>& parameters,
                                                 HTTPMethod method, const QString& contentType,
                                                 const std::optional<QByteArray>& body,
                                                 ServiceCompletion completion) {
    const auto request = buildRequest(url, parameters, method, contentType);
    QNetworkReply* reply = request ? send(*request, body) : nullptr;
    if (!reply) {
        // Delivered from the event loop, like every other completion, never inside this call.
        std::optional<KivoServiceError> error =
            request ? KivoAppsServerServiceHelper::statusError(offlineOutcome())
                    : KivoServiceError::otherError();
        QTimer::singleShot(0, m_urlSession, [completion = std::move(completion), error] {
            if (completion)
                completion(std::nullopt, error);
        });
        return;
    }
    QObject::connect(reply, &QNetworkReply::finished, reply,
                     [reply, reachable = m_reachable, completion = std::move(completion)] {
                         reply->deleteLater();
                         const TransportOutcome outcome = outcomeOf(reply, reachable);
                         auto error = KivoAppsServerServiceHelper::statusError(outcome);
                         std::optional<ServiceResponse> response;
                         if (outcome.body)
                             response = ServiceResponse{*outcome.body, outcome.status};
                         if (completion)
                             completion(std::move(response), std::move(error));
                     });
}

namespace {

TransferResult transferResult(ServiceResult<ServiceResponse> result) {
    if (!result)
        return RequestError(result.error());
    return std::move(result).value();
}

} // namespace

QCoro::Task<TransferResult> KivoAppsServerAPIManager::runAsync(QString url,
                                                               std::optional<QueryParameters> parameters,
                                                               HTTPMethod method, QString contentType,
                                                               std::optional<QByteArray> body,
                                                               CancellationToken token) {
    if (token.isCancelled())
        co_return RequestError(Cancelled{});
    const auto request = buildRequest(url, parameters, method, contentType);
    if (!request)
        co_return RequestError(KivoServiceError::otherError());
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
    // Checked on the token, not on the reply's error: a transfer time-out aborts with the same error
    // code, and must stay otherError.
    if (token.isCancelled())
        co_return RequestError(Cancelled{});
    co_return transferResult(KivoAppsServerServiceHelper::asyncResult(outcomeOf(reply, reachable)));
}

void KivoAppsServerAPIManager::get(const QString& url, const std::optional<QueryParameters>& parameters,
                                   ServiceCompletion completion) {
    runWithCompletion(url, parameters, HTTPMethod::get, kJsonContent, std::nullopt, std::move(completion));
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
                                                               CancellationToken token) {
    return runAsync(std::move(url), std::move(parameters), HTTPMethod::get, kJsonContent, std::nullopt,
                    std::move(token));
}

QCoro::Task<TransferResult> KivoAppsServerAPIManager::postAsync(QString url, std::optional<QByteArray> body,
                                                                std::optional<QueryParameters> parameters,
                                                                QString contentType,
                                                                CancellationToken token) {
    return runAsync(std::move(url), std::move(parameters), HTTPMethod::post, std::move(contentType),
                    std::move(body), std::move(token));
}

} // namespace kivo
