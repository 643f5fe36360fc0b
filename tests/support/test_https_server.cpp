/*
 * Serves HTTPS on a loopback port from a background thread, and every request goes through
 * Impl::handle. That method records the request and picks a scripted answer under one mutex, which
 * the public methods also take. Scripts are keyed by method and decoded path, and a per-key
 * counter walks the list and sticks on its last entry. Held answers wait on a condition variable:
 * releaseHeld wakes them by bumping a generation number, and stop by setting stopping. Endless
 * answers poll the same flag, and stop joins the accept thread.
 */
#include "test_https_server.h"

#include "platform/tls_library.h"

#include <httplib.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>

namespace kivo::test {

QByteArray RecordedRequest::header(const QByteArray& name) const {
    const QByteArray key = name.toLower();
    for (const auto& [n, v] : headers)
        if (n == key)
            return v;
    return {};
}

// Unlike header, this tells a missing header apart from one sent with an empty value.
bool RecordedRequest::hasHeader(const QByteArray& name) const {
    const QByteArray key = name.toLower();
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return h.first == key; });
}

QList<QByteArray> RecordedRequest::headerValues(const QByteArray& name) const {
    const QByteArray key = name.toLower();
    QList<QByteArray> values;
    for (const auto& [n, v] : headers)
        if (n == key)
            values.append(v);
    return values;
}

// Pairs sort by name, then by value, so repeated names such as (a,2),(a,1) come out as
// (a,1),(a,2).
QList<QPair<QString, QString>> RecordedRequest::sortedQuery() const {
    auto sorted = query;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// Only the first occurrence of a repeated name is returned; query holds the rest.
QString RecordedRequest::queryValue(const QString& name) const {
    for (const auto& [n, v] : query)
        if (n == name)
            return v;
    return {};
}

namespace {

// The self-signed key and certificate, made once per test program: making them is the slowest part of
// starting a server, and every server of the program can present the same ones.
struct SharedCertificate {
    QTemporaryDir dir;
    QString error; // empty when both files are there

    // On any failure error is set and the files may be missing, so callers check error before
    // using either path.
    SharedCertificate() {
        if (!dir.isValid()) {
            error = QStringLiteral("cannot create a temporary folder");
            return;
        }
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::MergedChannels);
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                       "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", keyFile(), "-out",
                       certFile()});
        // MergedChannels puts openssl's diagnostics into readAll, so the error text carries them.
        // A run longer than 30 s counts as a failure.
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
            openssl.exitCode() != 0)
            error = QStringLiteral("openssl could not make a certificate: ") +
                    QString::fromLocal8Bit(openssl.readAll());
    }
    QString certFile() const { return dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return dir.filePath(QStringLiteral("key.pem")); }
};

// A function-local static is built once, on the first call and thread-safely, and lives until the
// program exits. Every server in the program therefore shares one folder and one key pair.
const SharedCertificate& sharedCertificate() {
    static const SharedCertificate certificate;
    return certificate;
}

} // namespace

struct TestHttpsServer::Impl {
    QString error;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;

    // Guards every field below. It is taken both by handle on server threads and by the public
    // methods on the test's thread; it is mutable so the const readers can lock it.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    // Counts releaseHeld calls. A held request remembers the value on arrival and waits until it
    // changes, so a release frees only requests already waiting, not ones that arrive later.
    quint64 releaseGeneration = 0;
    std::map<std::pair<QByteArray, QString>, std::vector<ScriptedResponse>> scripts;
    // How many answers each method/path key has served. It is reset when that key is scripted
    // again or all scripts are cleared.
    std::map<std::pair<QByteArray, QString>, std::size_t> used;
    ScriptedResponse fallback{404, {}, "text/plain"};
    std::vector<RecordedRequest> recorded;
    // Endless answers whose client went away; streams ended by stop are not counted.
    int abandoned = 0;

    // Must be called with mutex held. Example: a script of [503, 200] answers the first request
    // 503 and every later one 200, since indexes 0, 1, 2… are clamped to size - 1 = 1. A missing
    // or empty script gives the fallback and leaves the counter alone.
    ScriptedResponse responseFor(const QByteArray& method, const QString& path) {
        const auto key = std::make_pair(method, path);
        const auto it = scripts.find(key);
        if (it == scripts.end() || it->second.empty())
            return fallback;
        std::size_t& index = used[key];
        const ScriptedResponse& response = it->second[std::min(index, it->second.size() - 1)];
        ++index;
        return response;
    }

    void handle(const httplib::Request& req, httplib::Response& res) {
        RecordedRequest record;
        record.method = QByteArray::fromStdString(req.method);
        record.path = QString::fromStdString(req.path);
        record.target = QByteArray::fromStdString(req.target);
        record.body = QByteArray::fromStdString(req.body);
        // Parsing the raw target keeps query items in the order sent, repeated names included.
        const auto queryStart = record.target.indexOf('?');
        if (queryStart >= 0) {
            const QUrlQuery query(QString::fromUtf8(record.target.mid(queryStart + 1)));
            record.query = query.queryItems(QUrl::FullyDecoded);
        }
        for (const auto& [name, value] : req.headers)
            record.headers.append(
                {QByteArray::fromStdString(name).toLower(), QByteArray::fromStdString(value)});

        ScriptedResponse response;
        {
            // The request is recorded before any wait, so a test sees a held request in requests()
            // while it is still open.
            std::unique_lock lock(mutex);
            recorded.push_back(record);
            response = responseFor(record.method, record.path);
            if (response.hold) {
                const quint64 generation = releaseGeneration;
                // Waiting releases the mutex, so other requests and the test's own calls go on
                // while this one is held.
                wake.wait(lock, [&] { return stopping || releaseGeneration != generation; });
            }
        }

        res.status = response.status;
        if (response.endless) {
            // Not a compressible type: the server would gzip JSON for Qt (which asks for it) and hold the
            // trickle back in the compressor, writing nothing a gone client could fail.
            res.set_chunked_content_provider(
                "application/octet-stream",
                [this](std::size_t, httplib::DataSink& sink) {
                    // Each call writes one space. A failed write means the client is gone, and
                    // returning false ends the stream.
                    if (!sink.write(" ", 1))
                        return false;
                    std::unique_lock lock(mutex);
                    // Waits 5 ms between bytes. The wait returns true only when stop was
                    // requested, and returning false then ends the stream.
                    return !wake.wait_for(lock, std::chrono::milliseconds(5), [&] { return stopping; });
                },
                [this](bool success) {
                    std::lock_guard lock(mutex);
                    // Only a stream cut short by its client is counted, never one ended by stop.
                    if (!success && !stopping)
                        ++abandoned;
                });
            return;
        }
        if (response.dropConnection) {
            // Announcing 64 bytes more than the body, with a provider that fails at once, closes
            // the connection right after the headers. The client is left with a declared length it
            // never receives.
            const std::size_t announced = static_cast<std::size_t>(response.body.size()) + 64;
            res.set_content_provider(announced, response.contentType.toStdString(),
                                     [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        }
        res.set_content(response.body.toStdString(), response.contentType.toStdString());
    }
};

TestHttpsServer::TestHttpsServer()
    : d(std::make_unique<Impl>()) {
    // The server is often the test's first TLS user; the client in the same process needs the library to
    // outlive its worker thread.
    platform::keepTlsLibraryUntilExit();
    // A client that goes away mid-answer must fail the server's next write, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // A failed certificate leaves server null, so isRunning reports false and errorString gives
    // the reason.
    const SharedCertificate& certificate = sharedCertificate();
    if (!certificate.error.isEmpty()) {
        d->error = certificate.error;
        return;
    }
    const QByteArray cert = certificate.certFile().toLocal8Bit();
    const QByteArray key = certificate.keyFile().toLocal8Bit();
    d->server = std::make_unique<httplib::SSLServer>(cert.constData(), key.constData());
    if (!d->server->is_valid()) {
        d->error = QStringLiteral("the HTTPS server rejected its certificate");
        d->server.reset();
        return;
    }
    // The handler captures the raw Impl pointer. It stays valid because the destructor runs stop,
    // which joins the server thread before d is destroyed.
    const auto handler = [impl = d.get()](const httplib::Request& req, httplib::Response& res) {
        impl->handle(req, res);
    };
    // The patterns match any path, so every route of these five methods reaches handle, and
    // unscripted ones get the fallback.
    d->server->Get(".*", handler);
    d->server->Post(".*", handler);
    d->server->Put(".*", handler);
    d->server->Delete(".*", handler);
    d->server->Patch(".*", handler);
    // Lets the system choose a free port and returns it; a value of zero or less is treated as
    // failure.
    d->port = d->server->bind_to_any_port("127.0.0.1");
    if (d->port <= 0) {
        d->error = QStringLiteral("cannot bind a port on 127.0.0.1");
        d->server.reset();
        return;
    }
    // listen_after_bind blocks this thread until stop.
    d->thread = std::thread([server = d->server.get()] { server->listen_after_bind(); });
    // stop() only takes effect once the accept loop runs; wait for it so a short test cannot outrun it.
    for (int i = 0; i < 5000 && !d->server->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpsServer::~TestHttpsServer() {
    stop();
}

// True only when a server was built and its thread started; any failure in the constructor leaves
// this false.
bool TestHttpsServer::isRunning() const {
    return d->server && d->thread.joinable();
}
QString TestHttpsServer::errorString() const {
    return d->error;
}
QString TestHttpsServer::host() const {
    return QStringLiteral("127.0.0.1:%1").arg(d->port);
}
// Every server returns the same path, because all of them share one certificate.
QString TestHttpsServer::caFile() const {
    return sharedCertificate().certFile();
}

void TestHttpsServer::script(const QByteArray& method, const QString& path, ScriptedResponse response) {
    script(method, path, std::vector<ScriptedResponse>{std::move(response)});
}

// Replacing a script restarts its sequence at the first response, because the counter for that key
// is erased.
void TestHttpsServer::script(const QByteArray& method, const QString& path,
                             std::vector<ScriptedResponse> responses) {
    std::lock_guard lock(d->mutex);
    const auto key = std::make_pair(method, path);
    d->scripts[key] = std::move(responses);
    d->used.erase(key);
}

void TestHttpsServer::setFallback(ScriptedResponse response) {
    std::lock_guard lock(d->mutex);
    d->fallback = std::move(response);
}

// Also resets every counter; the fallback set with setFallback stays.
void TestHttpsServer::clearScripts() {
    std::lock_guard lock(d->mutex);
    d->scripts.clear();
    d->used.clear();
}

// Returns a copy taken under the lock, so the test can read it while requests keep arriving.
std::vector<RecordedRequest> TestHttpsServer::requests() const {
    std::lock_guard lock(d->mutex);
    return d->recorded;
}

std::vector<RecordedRequest> TestHttpsServer::requests(const QByteArray& method, const QString& path) const {
    std::lock_guard lock(d->mutex);
    std::vector<RecordedRequest> matching;
    for (const auto& r : d->recorded)
        if (r.method == method && r.path == path)
            matching.push_back(r);
    return matching;
}

void TestHttpsServer::clearRequests() {
    std::lock_guard lock(d->mutex);
    d->recorded.clear();
}

// Notifying after unlocking lets woken handlers take the mutex at once.
void TestHttpsServer::releaseHeld() {
    {
        std::lock_guard lock(d->mutex);
        ++d->releaseGeneration;
    }
    d->wake.notify_all();
}

int TestHttpsServer::abandonedResponses() const {
    std::lock_guard lock(d->mutex);
    return d->abandoned;
}

// Setting stopping first wakes held and endless answers so they return; only then is the server
// stopped and its thread joined. The flag is never reset, so anything held after a stop returns at
// once.
void TestHttpsServer::stop() {
    {
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    if (d->server)
        d->server->stop();
    if (d->thread.joinable())
        d->thread.join();
}

} // namespace kivo::test
