/*
 * Drives the client that talks to the gateway (KivoAppsServerAPIManager) against a local HTTPS
 * test server and checks what callers get back. The checks cover status and transport-failure
 * mapping for both the completion and the awaited operations, outgoing headers and query strings,
 * cancellation, and how requests queue per host. init builds a fresh server, a recording loader, a
 * client that trusts the server's CA, and a header holder for every test function, and cleanup
 * tears them down in reverse. Each test scripts answers on the server, starts requests through
 * complete, await or startGet, then compares what the caller received with what the server and the
 * recording loader saw. The queueing tests first fill every connection place with held requests,
 * then watch the order in which later requests reach the loader.
 */
#include "gateway_test_support.h"
#include "platform/connectivity.h"

#include <QTcpServer>
#include <QtTest>
#include <atomic>
#include <thread>

#include <qcoro/qcorotask.h>

using namespace kivo;
using namespace kivo::test;

// QTest data columns need their types known to the meta-type system; statusMapping_data stores
// optional errors in its columns.
Q_DECLARE_METATYPE(std::optional<KivoServiceError>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// The path scripted on the server in most tests and used by url() when no other path is given.
const QString kPath = QStringLiteral("/v1/thing");

// The loader the client sends through, noting every request handed to it (path and priority), in order,
// and the most of its replies unfinished at one time.
class RecordingSession final : public QNetworkAccessManager {
public:
    // Recorded when the client asks the loader for a reply. It therefore shows the order in which
    // requests left the client's own queue, and a request still waiting inside the client is
    // absent.
    QStringList sentPaths;
    // Kept parallel to sentPaths, one entry per created reply, so the last entries of both
    // describe the same request.
    QList<QNetworkRequest::Priority> sentPriorities;
    // Replies created and not yet finished; it drops back when each reply emits finished.
    int running = 0;
    // The highest value running ever reached, compared with kConnectionsPerHost to show the client
    // never exceeded its share.
    int mostRunning = 0;

protected:
    // Every request QNetworkAccessManager sends passes through this virtual, whatever the verb, so
    // recording here catches every method the client uses.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override {
        sentPaths << request.url().path();
        sentPriorities << request.priority();
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        // Counted after the base class has created the reply, so the new one is part of the peak;
        // four started before any finished give mostRunning 4.
        mostRunning = std::max(mostRunning, ++running);
        // The loader is the connection's context, so the decrement stops being delivered once the
        // loader is destroyed.
        connect(reply, &QNetworkReply::finished, this, [this] { --running; });
        return reply;
    }
};

// A request started through the awaited or the callback operation, with its outcome once it ended.
struct Started {
    // Set only for requests started through the awaited operation. Whether it is null is how
    // done(), ok() and error() tell the two kinds apart.
    std::shared_ptr<std::optional<TransferResult>> awaited;
    // Always allocated, even for awaited requests. The callback captures this pointer by value, so
    // it can still write the outcome after the Started has been copied into a vector.
    std::shared_ptr<std::optional<Completed>> completed = std::make_shared<std::optional<Completed>>();

    // An awaited request is done once its task has produced a value; a callback request is done
    // once the callback has stored a Completed.
    bool done() const { return awaited ? awaited->has_value() : completed->has_value(); }
    bool ok() const {
        // For the callback kind, success needs no error and also a body. A transport failure
        // leaves both empty, so it counts as a failure even though no error is reported.
        return awaited ? (*awaited)->ok() : !(*completed)->error && (*completed)->body.has_value();
    }
    // Only meaningful once done() is true, because both branches dereference the stored outcome.
    std::optional<KivoServiceError> error() const {
        // For the awaited kind, serviceError gives nullopt for a cancellation, so a cancelled
        // request reads the same as a successful one here.
        if (awaited)
            return (*awaited)->ok() ? std::nullopt : serviceError((*awaited)->error());
        return (*completed)->error;
    }
};

} // namespace

// One server, loader, client and header holder per test function, built in init and destroyed in
// cleanup.
class KivoAppsServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpsServer> server;
    // Owned by the test rather than the client, which is only given a raw pointer; cleanup
    // therefore resets api before the session.
    std::unique_ptr<RecordingSession> session;
    std::unique_ptr<KivoAppsServerAPIManager> api;
    // Kept by the test so a provider can be installed or replaced after the client already holds
    // the same object.
    std::shared_ptr<KivoAppsServer> headers;

    // Uses the test server's host and port, so every request built from it reaches the scripted
    // server.
    QString url(const QString& path = kPath) const {
        return QStringLiteral("https://") + server->host() + path;
    }

    // Runs the event loop until the task ends. awaitTask throws std::runtime_error when it gives
    // up, as awaitTaskGivingUpLeavesNothingDangling relies on.
    TransferResult await(QCoro::Task<TransferResult> task) { return awaitTask(std::move(task)); }

    // Starts a GET through the awaited operation (`awaited`) or the callback one, without waiting.
    Started startGet(bool awaited, const QString& path, RequestPriority priority = RequestPriority::normal,
                     CancellationToken token = {}) {
        Started started;
        if (awaited) {
            // startTask begins the coroutine without waiting; the returned shared optional is
            // filled when the task ends.
            started.awaited = startTask(api->getAsync(url(path), std::nullopt, std::move(token), priority));
        } else {
            // The callback is given the same priority as the awaited path so the queueing tests
            // can mix both kinds.
            api->get(
                url(path), std::nullopt,
                [out = started.completed](std::optional<ServiceResponse> response,
                                          std::optional<KivoServiceError> error) {
                    // The outcome is built locally and moved in whole, so done() only turns true
                    // after body, status and error are all set.
                    Completed done;
                    ++done.calls;
                    if (response) {
                        done.body = response->body;
                        done.status = response->status;
                    }
                    done.error = std::move(error);
                    *out = std::move(done);
                },
                priority);
        }
        return started;
    }

    // Fills `places` of the places the client gives requests to the test server (all by default) with
    // normal requests the server holds until releaseHeld(); returns once the server has them all.
    std::vector<Started> occupyEveryPlace(bool awaited,
                                          int places = KivoAppsServerAPIManager::kConnectionsPerHost) {
        // A held answer is not sent until releaseHeld, so each /busy request keeps its connection
        // place occupied.
        server->script("GET", "/busy", ScriptedResponse(200, "busy").held());
        std::vector<Started> busy;
        for (int i = 0; i < places; ++i)
            busy.push_back(startGet(awaited, "/busy"));
        // Waiting for the server, and not only for the loader, shows the requests really hold
        // connections. On a timeout the test only warns and lets its own checks fail.
        if (!spinUntil([&] { return int(server->requests("GET", "/busy").size()) == places; }))
            qWarning("the server did not receive every held request");
        return busy;
    }

    // True for an empty list; used to wait for every request of a group.
    static bool allDone(const std::vector<Started>& started) {
        return std::all_of(started.begin(), started.end(), [](const Started& s) { return s.done(); });
    }

private slots:
    void init() {
        server = std::make_unique<TestHttpsServer>();
        // Stops the test function at once, with the server's reason, if the server could not
        // start.
        QVERIFY2(server->isRunning(), qPrintable(server->errorString()));
        session = std::make_unique<RecordingSession>();
        api = std::make_unique<KivoAppsServerAPIManager>(session.get());
        // Without this the client would not accept the server's certificate. The untrusted row of
        // transportFailures builds a second client that skips this call.
        QVERIFY(api->addTrustedCaFile(server->caFile()));
        // Reachability is forced on so that no test depends on the network of the machine running
        // it.
        api->setNetworkReachability([] { return true; });
        headers = std::make_shared<KivoAppsServer>();
        // The same holder stays reachable through headers, so tests can change its provider later.
        api->setHeaders(headers);
    }

    // The client goes first because it uses the loader. Clearing the connection cache closes
    // kept-alive connections before the server they point to is destroyed.
    void cleanup() {
        api.reset();
        session->clearConnectionCache();
        session.reset();
        server.reset();
    }

    void statusMapping_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // The completion and the awaited operation can map the same status differently, hence two
        // expected-error columns.
        QTest::addColumn<std::optional<KivoServiceError>>("completionError");
        QTest::addColumn<std::optional<KivoServiceError>>("asyncError");

        using E = KivoServiceError;
        const std::optional<E> none;
        QTest::newRow("200") << 200 << QByteArray(R"({"a":1})") << none << none;
        QTest::newRow("200 empty") << 200 << QByteArray() << none << none;
        // A 500, a 503 and a 403 reach both kinds as a success carrying the status and body; only
        // 400, 401 and 404 are mapped to errors.
        QTest::newRow("500 html is a success here") << 500 << QByteArray("<html>oops</html>") << none << none;
        QTest::newRow("503") << 503 << QByteArray("busy") << none << none;
        QTest::newRow("403 is not mapped") << 403 << QByteArray("no") << none << none;
        // Only the awaited kind keeps the 400 body inside its validation error; the completion
        // gets a validationError with no body.
        QTest::newRow("400") << 400 << QByteArray(R"({"field":"code"})")
                             << std::optional(E::validationError())
                             << std::optional(E::validationError(QByteArray(R"({"field":"code"})")));
        QTest::newRow("401") << 401 << QByteArray("auth") << std::optional(E::authorisationError())
                             << std::optional(E::authorisationError());
        QTest::newRow("404") << 404 << QByteArray("nf") << std::optional(E::notFoundError())
                             << std::optional(E::notFoundError());
    }
    void statusMapping() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(std::optional<KivoServiceError>, completionError);
        QFETCH(std::optional<KivoServiceError>, asyncError);
        server->script("GET", kPath, ScriptedResponse(status, body));

        // complete runs the event loop until the completion fires, recording how often and whether
        // it fired synchronously.
        const Completed got = complete([&](auto done) { api->get(url(), std::nullopt, done); });
        QCOMPARE(got.calls, 1);
        // The completion must arrive later from the event loop, never inside the call to get.
        QVERIFY(!got.calledInsideTheCall);
        QCOMPARE(got.error, completionError);
        QCOMPARE(got.body,
                 std::optional<QByteArray>(body)); // the completion gets the body whatever the status
        // When the status is mapped to an error, the completion's status is not compared.
        if (!completionError)
            QCOMPARE(got.status, std::optional(status)); // ... and the status it came with

        const auto result = await(api->getAsync(url(), std::nullopt));
        // For the awaited kind an error row means the whole result failed; otherwise body and
        // status come back unchanged.
        if (asyncError) {
            QVERIFY(!result.ok());
            QCOMPARE(serviceError(result.error()), *asyncError);
        } else {
            QVERIFY(result.ok());
            QCOMPARE(result.value().body, body);
            QCOMPARE(result.value().status, std::optional(status));
        }

        // post and postAsync map like get and getAsync.
        server->script("POST", kPath, ScriptedResponse(status, body));
        const Completed posted = complete(
            [&](auto done) { api->post(url(), QByteArray("{}"), std::nullopt, "application/json", done); });
        QCOMPARE(posted.error, completionError);
        const auto postResult =
            await(api->postAsync(url(), QByteArray("{}"), std::nullopt, "application/json"));
        // Only success or failure is compared for postAsync, not the error value itself.
        QCOMPARE(postResult.ok(), !asyncError.has_value());
    }

    // Failures of the transfer itself: the completion operations report nothing at all, the awaited
    // ones otherError; none of them is the offline error.
    void transportFailures_data() {
        QTest::addColumn<QString>("failure");
        // Each row names a branch of the set-up below; every one must end in the same results for
        // both kinds.
        QTest::newRow("time-out") << "time-out";
        QTest::newRow("dropped connection") << "dropped";
        QTest::newRow("refused connection") << "refused";
        QTest::newRow("untrusted certificate") << "untrusted";
        QTest::newRow("answer trickling past the deadline") << "trickle";
        QTest::newRow("answer above the size cap") << "oversized";
    }
    void transportFailures() {
        QFETCH(QString, failure);
        QString target = url();
        if (failure == "time-out") {
            // A 150 ms time-out against an answer the server holds, so only the time-out can end
            // the request.
            api->setRequestTimeout(std::chrono::milliseconds(150));
            server->script("GET", kPath, ScriptedResponse(200, "late").held());
        } else if (failure == "dropped") {
            // The server sends part of the answer and then drops the connection.
            server->script("GET", kPath, ScriptedResponse(200, "cut").dropped());
        } else if (failure == "refused") {
            // Listening and then closing leaves a loopback port on which nothing listens, so the
            // connection attempt is refused.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            target = QStringLiteral("https://127.0.0.1:%1/v1/thing").arg(closed.serverPort());
            closed.close();
            // Even a device without a route reaches loopback: a refusal is never "offline".
            api->setNetworkReachability([] { return false; });
        } else if (failure == "trickle") {
            // Never idle for the time-out, so only the deadline from sending ends it.
            api->setRequestTimeout(std::chrono::milliseconds(300));
            // An answer with no end, so the request can finish only when its deadline passes.
            server->script("GET", kPath, ScriptedResponse(200).endlessly());
        } else if (failure == "oversized") {
            // A 1 KB cap against a 64 KB body, so the answer crosses the cap while it arrives.
            api->setMaximumAnswerSize(1024);
            server->script("GET", kPath, ScriptedResponse(200, QByteArray(64 * 1024, ' ')));
        } else if (failure == "untrusted") {
            // A new client that was never given the server's CA, so the TLS handshake fails. It
            // also has no header holder.
            api = std::make_unique<KivoAppsServerAPIManager>(session.get());
            api->setNetworkReachability([] { return true; });
            server->script("GET", kPath, ScriptedResponse(200, "secret"));
        }

        const Completed got = complete([&](auto done) { api->get(target, std::nullopt, done); });
        // Exactly one call, even for the failures that abort a reply already receiving data.
        QCOMPARE(got.calls, 1);
        QVERIFY(!got.calledInsideTheCall);
        QCOMPARE(got.error, std::nullopt);
        QCOMPARE(got.body, std::nullopt);

        // A token that is never cancelled changes nothing: a time-out aborts the reply too, and stays
        // otherError rather than a cancellation.
        const auto result = await(api->getAsync(target, std::nullopt, CancellationSource().token()));
        // The awaited kind reports the failure as otherError in every row.
        QVERIFY(!result.ok());
        QCOMPARE(serviceError(result.error()), KivoServiceError::otherError());
        // Releases the answer held by the time-out row so cleanup can close the server; the other
        // rows hold nothing.
        server->releaseHeld();
    }

    void offlineDeviceGetsNoInternetErrorFromBothKinds() {
        api->setNetworkReachability([] { return false; });
        // .invalid is a reserved name that never resolves. The offline error must therefore come
        // from the reachability check and not from the network.
        const QString remote = QStringLiteral("https://gateway.invalid/v1/thing");
        const Completed got = complete([&](auto done) { api->get(remote, std::nullopt, done); });
        QCOMPARE(got.calls, 1);
        QVERIFY(!got.calledInsideTheCall);
        QCOMPARE(got.error, KivoServiceError::noInternetError());
        QCOMPARE(got.body, std::nullopt);
        // del is covered too, with no body.
        const Completed deleted =
            complete([&](auto done) { api->del(remote, std::nullopt, std::nullopt, done); });
        QCOMPARE(deleted.error, KivoServiceError::noInternetError());

        const auto result = await(api->getAsync(remote, std::nullopt));
        QVERIFY(!result.ok());
        QCOMPARE(serviceError(result.error()), KivoServiceError::noInternetError());
    }

    void unformableUrlIsOtherError_data() {
        QTest::addColumn<QString>("url");
        // Each row is a string from which no absolute URL can be formed, so nothing may be sent.
        QTest::newRow("empty") << "";
        QTest::newRow("relative") << "v1/thing";
        // The port is out of the valid range of 0 to 65535.
        QTest::newRow("bad port") << "https://host:99999999/x";
        QTest::newRow("space in host") << "https://bad host/x";
    }
    void unformableUrlIsOtherError() {
        QFETCH(QString, url);
        const Completed got = complete([&](auto done) { api->get(url, std::nullopt, done); });
        QCOMPARE(got.calls, 1);
        QVERIFY(!got.calledInsideTheCall);
        QCOMPARE(got.error, KivoServiceError::otherError());
        QCOMPARE(got.body, std::nullopt);
        const auto result = await(api->getAsync(url, std::nullopt));
        QVERIFY(!result.ok());
        QCOMPARE(serviceError(result.error()), KivoServiceError::otherError());
        // Neither kind reached the server for any of these URLs.
        QVERIFY(server->requests().empty());
    }

    void headersWithoutProvider() {
        server->script("GET", kPath, ScriptedResponse(200, "{}"));
        complete([&](auto done) { api->get(url(), std::nullopt, done); });
        const auto requests = server->requests();
        QCOMPARE(requests.size(), 1u);
        // With no provider, only the client's defaults go out: JSON accept and content-type, even
        // on a GET without a body.
        QCOMPARE(requests[0].header("accept"), QByteArray("application/json"));
        QCOMPARE(requests[0].header("content-type"), QByteArray("application/json"));
        QVERIFY(!requests[0].hasHeader("kivo-user-id"));
        QVERIFY(!requests[0].hasHeader("x-schema-version"));
    }

    void providerHeadersAreAppliedLastAndReadPerRequest() {
        int calls = 0;
        // The provider counts its calls and puts the count into the user id. That shows it is
        // asked again for each request rather than cached.
        headers->setHeaderProvider([&calls]() -> std::optional<HeaderMap> {
            ++calls;
            // It also sets content-type and Accept in a different case from the client's own, to
            // check that names match regardless of case and the provider's value wins.
            return HeaderMap{{"X-Schema-Version", "2"},
                             {"Kivo-User-Id", QStringLiteral("user-%1").arg(calls)},
                             {"content-type", "application/x-provider"},
                             {"Accept", "text/plain"}};
        });
        server->script("POST", kPath, ScriptedResponse(200, "{}"));
        // Both kinds of post pass text/csv, which the provider's content type must replace.
        complete([&](auto done) { api->post(url(), QByteArray("x"), std::nullopt, "text/csv", done); });
        QVERIFY(await(api->postAsync(url(), QByteArray("y"), std::nullopt, "text/csv")).ok());

        const auto requests = server->requests();
        QCOMPARE(requests.size(), 2u);
        // One provider call per request, for the completion and the awaited kind alike.
        QCOMPARE(calls, 2);
        for (int i = 0; i < 2; ++i) {
            const auto& r = requests[i];
            // A single value shows the header was replaced, not sent a second time alongside the
            // caller's.
            QCOMPARE(r.headerValues("content-type"), QList<QByteArray>{"application/x-provider"});
            QCOMPARE(r.headerValues("accept"), QList<QByteArray>{"text/plain"});
            QCOMPARE(r.header("x-schema-version"), QByteArray("2"));
            QCOMPARE(r.header("kivo-user-id"), QByteArray("user-") + QByteArray::number(i + 1));
        }

        // A provider that answers nothing adds nothing; removing it stops the calls.
        headers->setHeaderProvider([&calls]() -> std::optional<HeaderMap> {
            ++calls;
            return std::nullopt;
        });
        // Cleared so that index 0 below is the request made next.
        server->clearRequests();
        complete([&](auto done) { api->post(url(), QByteArray("x"), std::nullopt, "text/csv", done); });
        // With the provider answering nullopt, the caller's own content type goes out.
        QCOMPARE(server->requests()[0].header("content-type"), QByteArray("text/csv"));
        QCOMPARE(calls, 3);
        // An empty function removes the provider; the count stays at three after the next request.
        headers->setHeaderProvider({});
        complete([&](auto done) { api->post(url(), QByteArray("x"), std::nullopt, "text/csv", done); });
        QCOMPARE(calls, 3);
    }

    // A provided value that could end its header and start another is refused before anything is sent.
    void providerValuesWithControlCharactersSendNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        // Each row puts a control character into either the value or, in the last row, the name of
        // a provided header.
        QTest::newRow("CR LF in a value") << "Kivo-User-Id" << QStringLiteral("u\r\nX-Evil: 1");
        QTest::newRow("LF alone") << "Kivo-App-Id" << QStringLiteral("a\nX-Evil: 1");
        QTest::newRow("CR alone") << "Kivo-User-Id" << QStringLiteral("u\rX");
        // QChar(0) is appended, so the NUL really sits inside the value.
        QTest::newRow("NUL") << "Kivo-User-Id"
                             << QString(QStringLiteral("u") + QChar(0) + QStringLiteral("x"));
        QTest::newRow("escape") << "Kivo-User-Id" << QStringLiteral("u\x1bx");
        QTest::newRow("CR LF in a name") << QStringLiteral("X-A\r\nX-Evil") << "1";
    }
    void providerValuesWithControlCharactersSendNothing() {
        QFETCH(QString, name);
        QFETCH(QString, value);
        // Captured by value because the provider is called later, while each request is built.
        headers->setHeaderProvider([name, value]() -> std::optional<HeaderMap> {
            return HeaderMap{{"X-Schema-Version", "2"}, {name, value}};
        });
        // A fallback answers any request, so a request that got through would succeed and be
        // recorded.
        server->setFallback(ScriptedResponse(200, "{}"));
        const Completed got = complete([&](auto done) { api->get(url(), std::nullopt, done); });
        QCOMPARE(got.calls, 1);
        QVERIFY(!got.calledInsideTheCall);
        // Unlike a transport failure, the completion here gets otherError.
        QCOMPARE(got.error, std::optional(KivoServiceError::otherError()));
        QVERIFY(!got.body);
        const auto result = await(api->getAsync(url(), std::nullopt));
        QVERIFY(!result.ok());
        QCOMPARE(serviceError(result.error()), KivoServiceError::otherError());
        // Nothing reached the server from either kind.
        QVERIFY(server->requests().empty());
    }

    void providerValueWithATabIsSent() {
        headers->setHeaderProvider([]() -> std::optional<HeaderMap> {
            // HTTP allows a horizontal tab inside a field value, so this control character must
            // not be refused like the others.
            return HeaderMap{{"Kivo-User-Id", "a\tb"}};
        });
        server->setFallback(ScriptedResponse(200, "{}"));
        QVERIFY(await(api->getAsync(url(), std::nullopt)).ok());
        QCOMPARE(server->requests().size(), 1u);
    }

    // Start-up may install or replace the provider while requests are being built on other threads.
    void providerCanBeReplacedWhileRequestsAreBuilt() {
        std::atomic<bool> stop = false;
        // The writer installs a new provider on every turn and removes it on every third, racing
        // the request building below.
        std::thread writer([&] {
            for (int i = 0; !stop; ++i) {
                const QString user = QStringLiteral("user-%1").arg(i);
                headers->setHeaderProvider([user]() -> std::optional<HeaderMap> {
                    return HeaderMap{{"Kivo-User-Id", user}};
                });
                if (i % 3 == 0)
                    headers->setHeaderProvider({});
            }
        });
        // Requests are built straight through the helper, reading the provider each time, with no
        // server involved.
        for (int i = 0; i < 20000; ++i) {
            const auto request = KivoAppsServerServiceHelper::makeRequest(
                "https://gateway.test/x", std::nullopt, HTTPMethod::get, "application/json",
                kDefaultRequestTimeout, headers->providedHeaders());
            QVERIFY(request.has_value());
            // Empty when the provider read had been removed; otherwise it must be a whole value
            // written by the writer.
            const QByteArray user = request->rawHeader("Kivo-User-Id");
            if (!user.isEmpty())
                QVERIFY(user.startsWith("user-"));
        }
        // Stopped before joining, so the writer's loop ends.
        stop = true;
        writer.join();
        headers->setHeaderProvider({});
        // Once the race is over, removing the provider leaves nothing to provide.
        QVERIFY(!headers->providedHeaders());
    }

    void queryEncoding_data() {
        QTest::addColumn<QueryParameters>("parameters");
        QTest::addColumn<QByteArray>("expectedTarget");
        QTest::newRow("none") << QueryParameters{} << QByteArray("/v1/thing");
        QTest::newRow("empty value stays an item")
            << QueryParameters{{"idfv", ""}, {"provider", "accuweather"}}
            << QByteArray("/v1/thing?idfv=&provider=accuweather");
        // The expected target lists k before latLong even though the row gives them the other way
        // round. ':', '/' and '@' pass unencoded.
        QTest::newRow("query-legal characters pass")
            << QueryParameters{{"latLong", "37.7749:-122.4194"}, {"k", "a/b@c"}}
            << QByteArray("/v1/thing?k=a/b@c&latLong=37.7749:-122.4194");
        QTest::newRow("plus is encoded, never read as a space")
            << QueryParameters{{"keyword", "Rio+de+Janeiro"}}
            << QByteArray("/v1/thing?keyword=Rio%2Bde%2BJaneiro");
        // '%' itself is encoded, so an existing escape in a value is never read as one.
        QTest::newRow("plus among the other delimiters")
            << QueryParameters{{"keyword", "a+b&c#d=e%f"}}
            << QByteArray("/v1/thing?keyword=a%2Bb%26c%23d%3De%25f");
        QTest::newRow("question mark is encoded")
            << QueryParameters{{"k", "why?"}, {"l", "1"}} << QByteArray("/v1/thing?k=why%3F&l=1");
        QTest::newRow("delimiters and spaces are encoded")
            << QueryParameters{{"keyword", "a&b=c#d e%"}}
            << QByteArray("/v1/thing?keyword=a%26b%3Dc%23d%20e%25");
        // ü goes out as its two UTF-8 bytes, each percent-encoded.
        QTest::newRow("non-ASCII as UTF-8") << QueryParameters{{"keyword", QStringLiteral("Zürich")}}
                                            << QByteArray("/v1/thing?keyword=Z%C3%BCrich");
    }
    void queryEncoding() {
        QFETCH(QueryParameters, parameters);
        QFETCH(QByteArray, expectedTarget);
        server->script("GET", kPath, ScriptedResponse(200, "{}"));
        QVERIFY(await(api->getAsync(url(), parameters)).ok());
        const auto requests = server->requests();
        QCOMPARE(requests.size(), 1u);
        // The raw target line, so exact encoding and order are checked.
        QCOMPARE(requests[0].target, expectedTarget);
        // sortedQuery decodes what arrived. Comparing it with the parameters checks that encoding
        // round-trips the exact names and values.
        QList<QPair<QString, QString>> expected;
        for (const auto& [name, value] : parameters)
            expected.append({name, value});
        QCOMPARE(requests[0].sortedQuery(), expected);
    }

    void methodsAndBodies() {
        server->setFallback(ScriptedResponse(200, "ok"));
        complete([&](auto done) { api->put(url(), QByteArray("put-body"), std::nullopt, done); });
        complete([&](auto done) { api->del(url(), std::nullopt, std::nullopt, done); });
        complete([&](auto done) { api->del(url(), QByteArray("del-body"), std::nullopt, done); });
        // A post given no body still goes out as POST, with an empty body.
        complete([&](auto done) { api->post(url(), std::nullopt, std::nullopt, "application/json", done); });
        const auto requests = server->requests();
        QCOMPARE(requests.size(), 4u);
        QCOMPARE(requests[0].method, QByteArray("PUT"));
        QCOMPARE(requests[0].body, QByteArray("put-body"));
        // The PUT carries the JSON content type, though put was given none.
        QCOMPARE(requests[0].header("content-type"), QByteArray("application/json"));
        QCOMPARE(requests[1].method, QByteArray("DELETE"));
        // A delete without a body arrives with an empty one.
        QCOMPARE(requests[1].body, QByteArray());
        QCOMPARE(requests[2].method, QByteArray("DELETE"));
        QCOMPARE(requests[2].body, QByteArray("del-body"));
        QCOMPARE(requests[3].method, QByteArray("POST"));
        QCOMPARE(requests[3].body, QByteArray());
    }

    void concurrentRequestsCompleteIndependently() {
        // /slow is held at the server, so it cannot finish until something releases it.
        server->script("GET", "/slow", ScriptedResponse(200, "slow").held());
        server->script("GET", "/fast", ScriptedResponse(200, "fast"));
        std::vector<QByteArray> order;
        QEventLoop loop;
        // The slow completion ends the loop, so the loop returns only once both answers have
        // arrived or the 30 s limit passes.
        api->get(url("/slow"), std::nullopt, [&](auto body, auto) {
            order.push_back(body ? body->body : QByteArray("-"));
            loop.quit();
        });
        // The slow request must be held at the server before the fast answer releases it.
        QTRY_VERIFY_WITH_TIMEOUT(!server->requests("GET", "/slow").empty(), 30000);
        // The fast completion releases the held answer, so "fast" is recorded first. If the slow
        // request blocked the fast one, nothing would release it and the loop would end at the
        // limit.
        api->get(url("/fast"), std::nullopt, [&](auto body, auto) {
            order.push_back(body ? body->body : QByteArray("-"));
            server->releaseHeld();
        });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        // The order of the completions, not the order in which the requests were made.
        QCOMPARE(order, (std::vector<QByteArray>{"fast", "slow"}));
    }

    // The request carries its method, and sending goes by it (methodsAndBodies shows what arrives).
    void requestCarriesItsMethod_data() {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("verb");
        QTest::newRow("GET") << int(HTTPMethod::get) << QByteArray("GET");
        QTest::newRow("PUT") << int(HTTPMethod::put) << QByteArray("PUT");
        QTest::newRow("POST") << int(HTTPMethod::post) << QByteArray("POST");
        QTest::newRow("DELETE") << int(HTTPMethod::del) << QByteArray("DELETE");
    }
    void requestCarriesItsMethod() {
        QFETCH(int, method);
        QFETCH(QByteArray, verb);
        // Builds the request without sending it.
        const auto request = KivoAppsServerServiceHelper::makeRequest("https://gateway.test/x", std::nullopt,
                                                                      HTTPMethod(method), "application/json");
        QVERIFY(request);
        // Every method, GET included, is carried in the custom-verb attribute.
        QCOMPARE(request->attribute(QNetworkRequest::CustomVerbAttribute).toByteArray(), verb);
        // requestMethod reads that attribute back into the enum.
        QCOMPARE(int(requestMethod(*request)), method);
    }

    // A cancelled token: the request is not sent, or its reply is aborted (the server sees the connection
    // go away mid-answer), and the result is Cancelled, not a KivoServiceError.
    void cancellation_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("when");
        // Six rows: each method at three moments of the request's life.
        for (const char* method : {"GET", "POST"}) {
            QTest::addRow("%s before sending", method) << QByteArray(method) << "before";
            QTest::addRow("%s waiting for the status", method) << QByteArray(method) << "held";
            QTest::addRow("%s in the middle of the body", method) << QByteArray(method) << "body";
        }
    }
    void cancellation() {
        QFETCH(QByteArray, method);
        QFETCH(QString, when);
        CancellationSource source;
        // Already cancelled before the task starts.
        if (when == "before")
            source.cancel();
        else if (when == "held")
            server->script(method, kPath, ScriptedResponse(200, "late").held());
        else
            server->script(method, kPath, ScriptedResponse(200, "[").endlessly());

        const auto result = startTask(method == "GET" ? api->getAsync(url(), std::nullopt, source.token())
                                                      : api->postAsync(url(), QByteArray("{}"), std::nullopt,
                                                                       "application/json", source.token()));
        // The cancel is sent only once the server has the request and no result exists yet, so it
        // hits a running reply.
        if (when != "before") {
            QVERIFY(spinUntil([&] { return server->requests().size() == 1; }));
            QVERIFY(!result->has_value());
            source.cancel();
        }
        QVERIFY(spinUntil([&] { return result->has_value(); }));
        QVERIFY(!(*result)->ok());
        QVERIFY(isCancelled((*result)->error()));
        // A cancellation is not a KivoServiceError at all.
        QCOMPARE(serviceError((*result)->error()), std::nullopt);
        QCOMPARE(describe((*result)->error()), QStringLiteral("cancelled"));
        if (when == "before")
            QVERIFY(server->requests().empty());
        if (when == "body")
            QVERIFY(spinUntil([&] { return server->abandonedResponses() == 1; }));
        // Frees the held answer of the held rows before cleanup.
        server->releaseHeld();
    }

    // Cancelling after the answer changes nothing; one source cancels every request given its token.
    void cancellationAfterTheAnswerAndForSeveralRequests() {
        // The first request is answered in full before its source is cancelled.
        server->script("GET", kPath, ScriptedResponse(200, "done"));
        CancellationSource first;
        const auto answered = await(api->getAsync(url(), std::nullopt, first.token()));
        first.cancel();
        QVERIFY(answered.ok());
        QCOMPARE(answered.value().body, QByteArray("done"));

        server->script("GET", "/a", ScriptedResponse(200, "[").endlessly());
        server->script("GET", "/b", ScriptedResponse(200, "late").held());
        CancellationSource both;
        const auto a = startTask(api->getAsync(url("/a"), std::nullopt, both.token()));
        const auto b = startTask(api->getAsync(url("/b"), std::nullopt, both.token()));
        // Three requests in all: the answered one plus /a and /b.
        QVERIFY(spinUntil([&] { return server->requests().size() == 3; }));
        both.cancel();
        QVERIFY(spinUntil([&] { return a->has_value() && b->has_value(); }));
        // Cancelling one source ended both tasks.
        QVERIFY(isCancelled((*a)->error()) && isCancelled((*b)->error()));
        // Only /a was sending a body and /b was held, so exactly one response was abandoned.
        QVERIFY(spinUntil([&] { return server->abandonedResponses() == 1; }));
        server->releaseHeld();
    }

    // The injected connectivity is asked afresh for every request.
    void manualConnectivityDrivesTheOfflineTest() {
        // Starts offline; the client reads this object, and it is flipped below without rebuilding
        // the client.
        auto connectivity = std::make_shared<platform::ManualConnectivity>(false);
        api->setConnectivity(connectivity);
        // Limits how long the online request below can take.
        api->setRequestTimeout(std::chrono::milliseconds(2000));
        const QString remote = QStringLiteral("https://gateway.invalid/v1/thing");
        QCOMPARE(complete([&](auto done) { api->get(remote, std::nullopt, done); }).error,
                 KivoServiceError::noInternetError());
        QCOMPARE(serviceError(await(api->getAsync(remote, std::nullopt)).error()),
                 KivoServiceError::noInternetError());

        // Online again: the name that cannot be looked up is an ordinary transport failure.
        connectivity->setOnline(true);
        // Back online, the completion reports nothing and the awaited kind otherError, as with any
        // transport failure.
        const Completed online = complete([&](auto done) { api->get(remote, std::nullopt, done); });
        QCOMPARE(online.error, std::nullopt);
        QCOMPARE(serviceError(await(api->getAsync(remote, std::nullopt)).error()),
                 KivoServiceError::otherError());
    }

    // When awaitTask gives up, the task it leaves running must not reach back into its stack frame.
    void awaitTaskGivingUpLeavesNothingDangling() {
        server->script("GET", kPath, ScriptedResponse(200, "late").held());
        // Counts finished signals from the loader while the abandoned task runs on.
        int finishedReplies = 0;
        const QObject counting;
        // counting is the connection's context, so the connection is dropped when this function
        // returns and cannot touch finishedReplies afterwards.
        connect(session.get(), &QNetworkAccessManager::finished, &counting, [&] { ++finishedReplies; });
        bool threw = false;
        try {
            // A 100 ms limit against a held answer makes awaitTask give up and throw while the
            // request still runs.
            awaitTask(api->getAsync(url(), std::nullopt), 100);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        QVERIFY(threw);
        // Released only once held: a release before the request arrives would not apply to it.
        QVERIFY(spinUntil([&] { return server->requests().size() == 1; }));
        server->releaseHeld();
        // The abandoned coroutine resumes within the reply's finished signal, before this sees the count.
        QVERIFY(spinUntil([&] { return finishedReplies == 1; }));
    }

    // Both kinds of operation share one queue per host: rows say which kind fills the places and which
    // kind waits.
    void queueing_data() {
        QTest::addColumn<bool>("busyAwaited");
        QTest::addColumn<bool>("waitingAwaited");
        // The rows cover each pairing of the two operation kinds for the busy and the waiting
        // requests.
        QTest::newRow("awaited behind awaited") << true << true;
        QTest::newRow("callbacks behind callbacks") << false << false;
        QTest::newRow("callbacks behind awaited") << true << false;
        QTest::newRow("awaited behind callbacks") << false << true;
    }

    // Normal requests beyond the client's share wait, untouched by the network stack, and go in the order
    // they were made as earlier ones finish.
    void heldRequestsGoInOrderAsPlacesFree_data() { queueing_data(); }
    void heldRequestsGoInOrderAsPlacesFree() {
        QFETCH(bool, busyAwaited);
        QFETCH(bool, waitingAwaited);
        server->setFallback(ScriptedResponse(200, "{}"));
        // Every place now holds an unanswered request.
        const std::vector<Started> busy = occupyEveryPlace(busyAwaited);
        // Seven waiting requests, so several must queue behind the full places.
        const QStringList queued{"/q1", "/q2", "/q3", "/q4", "/q5", "/q6", "/q7"};
        std::vector<Started> waiting;
        for (const QString& path : queued)
            waiting.push_back(startGet(waitingAwaited, path));
        const QStringList busyPaths(KivoAppsServerAPIManager::kConnectionsPerHost, QStringLiteral("/busy"));
        // Only the held requests have reached the loader; the seven wait inside the client.
        QCOMPARE(session->sentPaths, busyPaths);

        server->releaseHeld();
        QVERIFY(spinUntil([&] { return allDone(busy) && allDone(waiting); }));
        for (const Started& s : busy)
            QVERIFY(s.ok());
        for (const Started& s : waiting)
            QVERIFY(s.ok());
        // After release, the waiting requests reached the loader in the order they were made.
        QCOMPARE(session->sentPaths, busyPaths + queued);
        // The per-host limit was reached but never exceeded.
        QCOMPARE(session->mostRunning, KivoAppsServerAPIManager::kConnectionsPerHost);
        // No normal request was marked high priority.
        QVERIFY(!session->sentPriorities.contains(QNetworkRequest::HighPriority));
    }

    // A high-priority request is handed to the network stack at once, marked for it, ahead of normal
    // requests made before it.
    void highPriorityRequestOvertakesHeldOnes_data() { queueing_data(); }
    void highPriorityRequestOvertakesHeldOnes() {
        QFETCH(bool, busyAwaited);
        QFETCH(bool, waitingAwaited);
        server->setFallback(ScriptedResponse(200, "{}"));
        const std::vector<Started> busy = occupyEveryPlace(busyAwaited);
        const Started normal = startGet(waitingAwaited, "/normal");
        // The normal request is made first and the urgent one second, both while every place is
        // busy.
        const Started urgent = startGet(waitingAwaited, "/urgent", RequestPriority::high);
        // The urgent request reached the loader at once, carrying high priority, despite the full
        // places.
        QCOMPARE(session->sentPaths.last(), QStringLiteral("/urgent"));
        QCOMPARE(session->sentPriorities.last(), QNetworkRequest::HighPriority);
        // The normal one is still waiting inside the client.
        QVERIFY(!session->sentPaths.contains(QStringLiteral("/normal")));

        server->releaseHeld();
        QVERIFY(spinUntil([&] { return allDone(busy) && normal.done() && urgent.done(); }));
        QVERIFY(normal.ok() && urgent.ok());
        // After release the urgent one came before the normal one.
        QCOMPARE(session->sentPaths.mid(KivoAppsServerAPIManager::kConnectionsPerHost),
                 (QStringList{"/urgent", "/normal"}));
        // The last request sent, the normal one, kept normal priority.
        QCOMPARE(session->sentPriorities.last(), QNetworkRequest::NormalPriority);
    }

    // A chain of high-priority requests, each started from the previous one's completion, keeps its
    // connection: a normal request waiting for a place gets it only when the chain has ended. The chain
    // is answered while every other connection is still busy.
    void highPriorityChainKeepsItsConnection_data() { queueing_data(); }
    void highPriorityChainKeepsItsConnection() {
        QFETCH(bool, busyAwaited);
        QFETCH(bool, waitingAwaited);
        server->setFallback(ScriptedResponse(200, "{}"));
        // One place is left free for the chain.
        const std::vector<Started> busy =
            occupyEveryPlace(busyAwaited, KivoAppsServerAPIManager::kConnectionsPerHost - 1);
        // Shared so each link can append its path after the lambda that made it has returned.
        auto chain = std::make_shared<QStringList>();
        // link starts a coroutine that awaits one get and then records its path. The coroutine
        // lambda captures nothing and takes everything as parameters, because a lambda's captures
        // do not live inside its coroutine frame.
        const auto link = [this, chain](const QString& path, RequestPriority priority) {
            return [](KivoAppsServerAPIManager& api, QString url, RequestPriority priority,
                      std::shared_ptr<QStringList> chain, QString path) -> QCoro::Task<bool> {
                const TransferResult result = co_await api.getAsync(url, std::nullopt, {}, priority);
                *chain << path;
                co_return result.ok();
            }(*api, url(path), priority, chain, path);
        };
        // The chain's coroutine takes link by value for the same reason.
        const auto wholeChain = startTask([](decltype(link) link) -> QCoro::Task<bool> {
            const bool first = co_await link("/first", RequestPriority::high);
            // The waiting normal request is made while the first link is under way.
            const bool second = co_await link("/second", RequestPriority::high);
            const bool third = co_await link("/third", RequestPriority::high);
            // True only if all three links succeeded.
            co_return first&& second&& third;
        }(link));
        // Made after startTask returned, with the first link already handed over.
        const Started waiting = startGet(waitingAwaited, "/waiting");
        QVERIFY(spinUntil([&] { return wholeChain->has_value(); }));
        QVERIFY(**wholeChain);
        // Each link finished before the next started, in order.
        QCOMPARE(*chain, (QStringList{"/first", "/second", "/third"}));
        // The other places are still held, so the whole chain ran on the single free place.
        QVERIFY(!allDone(busy));
        // Only once the chain has ended does the normal request get that place.
        QVERIFY(spinUntil([&] { return waiting.done(); }));
        QVERIFY(waiting.ok());
        // The loader saw the three links in a row, then /waiting, after the held requests.
        QCOMPARE(session->sentPaths.mid(KivoAppsServerAPIManager::kConnectionsPerHost - 1),
                 (QStringList{"/first", "/second", "/third", "/waiting"}));

        server->releaseHeld();
        // Waits for the held requests so cleanup does not race them.
        QVERIFY(spinUntil([&] { return allDone(busy); }));
    }

    // A held request whose caller gives up ends at once with Cancelled and is never sent; the queue
    // behind it keeps its order.
    void cancellingAHeldRequestSendsNothing_data() {
        // The index of the held request whose source is cancelled.
        QTest::addColumn<int>("cancelled");
        QTest::newRow("first held") << 0;
        QTest::newRow("middle held") << 1;
        QTest::newRow("last held") << 2;
    }
    void cancellingAHeldRequestSendsNothing() {
        QFETCH(int, cancelled);
        server->setFallback(ScriptedResponse(200, "{}"));
        // Every place is busy, so the three requests below all wait inside the client.
        const std::vector<Started> busy = occupyEveryPlace(true);
        const QStringList paths{"/h0", "/h1", "/h2"};
        // One source per request, so cancelling one leaves the others running.
        std::vector<CancellationSource> sources(3);
        std::vector<Started> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(startGet(true, paths[i], RequestPriority::normal, sources[i].token()));

        sources[std::size_t(cancelled)].cancel();
        // Resumed from inside cancel(), with no answer needed from anywhere.
        const Started& gone = held[std::size_t(cancelled)];
        // Done straight after cancel(), while every place is still busy.
        QVERIFY(gone.done());
        QVERIFY(isCancelled((*gone.awaited)->error()));

        server->releaseHeld();
        QVERIFY(spinUntil([&] { return allDone(busy) && allDone(held); }));
        QStringList expected = paths;
        // The other two keep their relative order.
        expected.removeAt(cancelled);
        // They reached the loader in that order once places freed.
        QCOMPARE(session->sentPaths.mid(KivoAppsServerAPIManager::kConnectionsPerHost), expected);
        // The cancelled path never reached the server.
        QVERIFY(server->requests("GET", paths[cancelled]).empty());
        for (int i = 0; i < 3; ++i)
            if (i != cancelled)
                QVERIFY(held[std::size_t(i)].ok());
    }

    // The client going away ends what it still holds (never sent, otherError), while the requests already
    // on the wire finish as usual. Under LeakSanitizer this also shows that no waiting coroutine is left.
    void destroyingTheClientEndsHeldRequests_data() {
        QTest::addColumn<bool>("busyAwaited");
        QTest::newRow("awaited on the wire") << true;
        QTest::newRow("callbacks on the wire") << false;
    }
    void destroyingTheClientEndsHeldRequests() {
        QFETCH(bool, busyAwaited);
        server->setFallback(ScriptedResponse(200, "{}"));
        // Every place is busy, so the two requests below are still held by the client.
        const std::vector<Started> busy = occupyEveryPlace(busyAwaited);
        const Started awaited = startGet(true, "/awaited");
        const Started callback = startGet(false, "/callback");

        // The client is destroyed while both held requests wait inside it.
        api.reset();
        // The awaited one has already ended by the time reset returns.
        QVERIFY(awaited.done());
        QCOMPARE(awaited.error(), std::optional(KivoServiceError::otherError()));
        // A completion is never called inside the call that ends it, the destructor included.
        QVERIFY(!callback.done());
        // The completion arrives later, from the event loop.
        QVERIFY(spinUntil([&] { return callback.done(); }));
        QCOMPARE(callback.error(), std::optional(KivoServiceError::otherError()));
        // No body came with the otherError.
        QVERIFY(!(*callback.completed)->body);

        server->releaseHeld();
        // The requests already on the wire still complete normally without the client.
        QVERIFY(spinUntil([&] { return allDone(busy); }));
        for (const Started& s : busy)
            QVERIFY(s.ok());
        // Only the held /busy requests ever reached the loader.
        QCOMPARE(session->sentPaths,
                 QStringList(KivoAppsServerAPIManager::kConnectionsPerHost, QStringLiteral("/busy")));
    }

    // Offline sends nothing: a request that was admitted and could not go hands its place straight on.
    void offlineRequestsDoNotKeepTheirPlace() {
        api->setNetworkReachability([] { return false; });
        const QString remote = QStringLiteral("https://gateway.invalid/v1/thing");
        std::vector<TransferResult> results;
        // Twice the per-host limit. If an offline request kept its place, the later ones here
        // would never be admitted.
        for (int i = 0; i < 2 * KivoAppsServerAPIManager::kConnectionsPerHost; ++i)
            results.push_back(await(api->getAsync(remote, std::nullopt)));
        for (const TransferResult& result : results)
            QCOMPARE(serviceError(result.error()), KivoServiceError::noInternetError());
        // Nothing reached the loader while offline.
        QVERIFY(session->sentPaths.isEmpty());
        api->setNetworkReachability([] { return true; });
        server->script("GET", kPath, ScriptedResponse(200, "{}"));
        // Back online, a request still gets a place, so none of the offline ones held on to
        // theirs.
        QVERIFY(await(api->getAsync(url(), std::nullopt)).ok());
    }

    void rawValues() {
        QCOMPARE(rawValue(HTTPMethod::get), "GET");
        QCOMPARE(rawValue(HTTPMethod::del), "DELETE");
        QCOMPARE(httpMethodFromRawValue("PUT"), std::optional(HTTPMethod::put));
        QCOMPARE(httpMethodFromRawValue("POST"), std::optional(HTTPMethod::post));
        // Parsing is case-sensitive: "get" is not GET.
        QCOMPARE(httpMethodFromRawValue("get"), std::nullopt);
        // PATCH is not one of the enum's methods.
        QCOMPARE(httpMethodFromRawValue("PATCH"), std::nullopt);
        QCOMPARE(rawValue(SortCriteria::creationDate), "createdAt");
        QCOMPARE(rawValue(SortDirection::ascending), "ASC");
        QCOMPARE(rawValue(SortDirection::descending), "DESC");
    }

    void caFileWithoutCertificatesIsRejected() {
        // A missing file is refused.
        QVERIFY(!api->addTrustedCaFile(QStringLiteral("/nonexistent/ca.pem")));
        // The test expects the file or directory named by KIVO_FIXTURES to contain no certificate.
        QVERIFY(!api->addTrustedCaFile(QStringLiteral(KIVO_FIXTURES)));
    }
};

// Runs the tests with a non-GUI application object.
QTEST_GUILESS_MAIN(KivoAppsServerTest)
#include "kivo_apps_server_test.moc"
