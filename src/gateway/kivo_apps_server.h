#pragma once
// The gateway client: builds one HTTPS request per call with the fixed header set, sends it through the
// process's QNetworkAccessManager and maps the outcome to a body or a KivoServiceError. No retries and
// nothing about weather; its only queue keeps a connection to each host free for urgent requests.

#include "gateway/kivo_apps_server_service.h"

#include <QNetworkRequest>
#include <QSslConfiguration>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace kivo::platform {
class Connectivity;
}

namespace kivo {

enum class HTTPMethod { get, put, post, del };
QString rawValue(HTTPMethod method);                                  // "GET", "PUT", "POST", "DELETE"
std::optional<HTTPMethod> httpMethodFromRawValue(const QString& raw); // exact texts only

enum class SortCriteria { creationDate };
QString rawValue(SortCriteria criteria); // "createdAt"
enum class SortDirection { ascending, descending };
QString rawValue(SortDirection direction); // "ASC", "DESC"

namespace KivoServiceStatusCode {
inline constexpr int success = 200;
inline constexpr int badRequest = 400;
inline constexpr int unauthorised = 401;
inline constexpr int notFound = 404;
} // namespace KivoServiceStatusCode

using HeaderMap = std::map<QString, QString>;

// The gateway's request headers. The application makes one and hands it to its gateway client and to
// the set-up that learns the user (which installs the provider); tools and tests make their own. The
// provider is called once for every request built, on the thread that builds it, so its values are always
// current. Setting and reading are thread-safe.
class KivoAppsServer {
public:
    using HeaderProvider = std::function<std::optional<HeaderMap>()>;

    // An empty function removes the provider.
    void setHeaderProvider(HeaderProvider provider);
    // The provider's headers for a request being built now; nothing when no provider is installed.
    std::optional<HeaderMap> providedHeaders() const;

private:
    mutable std::mutex m_mutex;
    // Shared so a reader can call the provider after releasing the lock while another thread replaces it.
    std::shared_ptr<const HeaderProvider> m_provider;
};

inline constexpr std::chrono::milliseconds kDefaultRequestTimeout{60'000};
// Far above the largest real answer (an hourly forecast of 120 hours is under 100 KB): anything bigger is
// a fault or an attack, and holding it would take the app's memory and stall its thread while decoding.
inline constexpr qint64 kDefaultMaximumAnswerBytes = 8 * 1024 * 1024;

// What a transport failure meant, once the reply has finished.
struct TransportOutcome {
    std::optional<int> status;      // the HTTP status, when an answer arrived
    std::optional<QByteArray> body; // the complete body of an answer that arrived whole
    bool failed = false;            // the transfer failed (no answer, or the answer was cut off)
    bool offline = false;           // ... because the device has no network
};

class KivoAppsServerServiceHelper {
public:
    KivoAppsServerServiceHelper() = delete;

    // The request for an absolute URL with the parameters as query, the method (as the request's
    // CustomVerbAttribute, which send() goes by), "accept" and "Content-Type" and then the given
    // headers (which win on a repeated name). Nothing when the URL does not parse or is not absolute, or
    // when a provided header name or value holds a control character other than tab (it could end the
    // header and start another).
    static std::optional<QNetworkRequest>
    makeRequest(const QString& url, const std::optional<QueryParameters>& parameters, HTTPMethod method,
                const QString& contentType, std::chrono::milliseconds timeout = kDefaultRequestTimeout,
                const std::optional<HeaderMap>& headers = std::nullopt);

    // The completion operations' mapping: 400/401/404 first, then an offline failure; other transport
    // failures report no error (the caller finds no body).
    static std::optional<KivoServiceError> statusError(const TransportOutcome& outcome);
    // The awaited operations' mapping: transport failure → noInternetError or otherError, then
    // 404/401/400 (carrying the body), else the body.
    static ServiceResult<ServiceResponse> asyncResult(const TransportOutcome& outcome);
};

// The method a request from makeRequest carries; GET for one that carries none.
HTTPMethod requestMethod(const QNetworkRequest& request);

class RequestLanes;

class KivoAppsServerAPIManager : public KivoAppsServerServiceProtocol {
public:
    // Normal requests to a host that speaks HTTP/1.1 are held in the client's lanes (RequestLanes) while
    // this many are under way. A high-priority request is never held (see RequestPriority), and a
    // finished one keeps its place until the event loop turns, so the next request of the same chain,
    // started from its completion, finds that connection free. A host whose TLS handshake chose HTTP/2
    // multiplexes every request on one connection, and nothing is held for it.
    static constexpr int kConnectionsPerHost = 6;

    // urlSession is the process's loader and must outlive this object; requests run on its thread and
    // completions are delivered there, from its event loop. Without a connectivity the offline test
    // reads the route table itself (platform::hasDefaultRoute).
    explicit KivoAppsServerAPIManager(QNetworkAccessManager* urlSession,
                                      std::shared_ptr<const platform::Connectivity> connectivity = nullptr);
    // Requests still held are never sent: awaited ones end with otherError before this returns, and
    // completions are called with otherError from the loader's event loop. Requests already sent finish
    // as usual.
    ~KivoAppsServerAPIManager() override;

    // Certificates are always verified; this adds the PEM certificates of a file to the trusted ones
    // (for a gateway with its own CA). Returns false, changing nothing, when the file yields none.
    bool addTrustedCaFile(const QString& path);
    // Each request fails after this long without progress, and also this long after it was sent however
    // it progresses (an answer trickling in would otherwise keep its connection for ever); 60 seconds
    // unless changed.
    void setRequestTimeout(std::chrono::milliseconds timeout);
    // An answer that declares or delivers more body bytes than this is aborted as it arrives and fails
    // like a broken transfer; 8 MB unless changed.
    void setMaximumAnswerSize(qint64 bytes);
    // The offline test: a request to a remote host is not sent, and a failure to reach it is reported as
    // noInternetError, while connectivity->isOnline() is false (asked afresh each time). Null restores
    // platform::hasDefaultRoute.
    void setConnectivity(std::shared_ptr<const platform::Connectivity> connectivity);
    // The same test as a plain function, for tests and tools; an empty one restores the default.
    void setNetworkReachability(std::function<bool()> reachable);
    // Where every request's provided headers come from; none (no provided headers) until set.
    void setHeaders(std::shared_ptr<const KivoAppsServer> headers) { m_headers = std::move(headers); }

    QNetworkAccessManager* urlSession() const { return m_urlSession; }

    void get(const QString& url, const std::optional<QueryParameters>& parameters,
             ServiceCompletion completion, RequestPriority priority = RequestPriority::normal) override;
    void put(const QString& url, const std::optional<QByteArray>& body,
             const std::optional<QueryParameters>& parameters, ServiceCompletion completion) override;
    void post(const QString& url, const std::optional<QByteArray>& body,
              const std::optional<QueryParameters>& parameters, const QString& contentType,
              ServiceCompletion completion) override;
    void del(const QString& url, const std::optional<QByteArray>& body,
             const std::optional<QueryParameters>& parameters, ServiceCompletion completion) override;

    QCoro::Task<TransferResult> getAsync(QString url, std::optional<QueryParameters> parameters,
                                         CancellationToken token = {},
                                         RequestPriority priority = RequestPriority::normal) override;
    QCoro::Task<TransferResult> postAsync(QString url, std::optional<QByteArray> body,
                                          std::optional<QueryParameters> parameters, QString contentType,
                                          CancellationToken token = {}) override;

private:
    std::optional<QNetworkRequest> buildRequest(const QString& url,
                                                const std::optional<QueryParameters>& parameters,
                                                HTTPMethod method, const QString& contentType,
                                                RequestPriority priority) const;
    QNetworkReply* send(const QNetworkRequest& request, const std::optional<QByteArray>& body);
    void limit(QNetworkReply* reply) const;
    void followProtocol(QNetworkReply* reply) const;
    void runWithCompletion(const QString& url, const std::optional<QueryParameters>& parameters,
                           HTTPMethod method, const QString& contentType,
                           const std::optional<QByteArray>& body, ServiceCompletion completion,
                           RequestPriority priority = RequestPriority::normal);
    QCoro::Task<TransferResult> runAsync(QString url, std::optional<QueryParameters> parameters,
                                         HTTPMethod method, QString contentType,
                                         std::optional<QByteArray> body, CancellationToken token,
                                         RequestPriority priority);

    QNetworkAccessManager* m_urlSession;
    QSslConfiguration m_ssl;
    std::chrono::milliseconds m_timeout = kDefaultRequestTimeout;
    qint64 m_maximumAnswerBytes = kDefaultMaximumAnswerBytes;
    std::function<bool()> m_reachable;
    std::shared_ptr<const KivoAppsServer> m_headers;
    // Shared with the requests under way, which hand their connection on when they finish, even after
    // this object is gone.
    std::shared_ptr<RequestLanes> m_lanes;
};

} // namespace kivo
