#pragma once
// A scripted HTTPS server on 127.0.0.1 for tests that exercise the real network client. It listens on a
// free port with a self-signed certificate generated once per test program (openssl CLI, temporary folder),
// answers each route from a script (status, body, held or dropped connection) and records every
// request with its headers, query and body.
//
//   kivo::test::TestHttpsServer server;
//   QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
//   server.script("GET", "/v1/weather/location/info", kivo::test::ScriptedResponse(200, json));
//   ... point the client at server.host() and trust server.caFile() ...
//   QCOMPARE(server.requests().size(), 1);

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace kivo::test {

struct ScriptedResponse {
    ScriptedResponse(int status = 200, QByteArray body = {}, QByteArray contentType = "application/json")
        : status(status)
        , body(std::move(body))
        , contentType(std::move(contentType)) {}

    int status;
    QByteArray body;
    QByteArray contentType;
    // Never answer: the request stays open until releaseHeld() or the server stops. For time-out tests.
    bool hold = false;
    // Send the status line and headers, then close the connection before the announced body.
    bool dropConnection = false;
    // Send the status line and headers (as application/octet-stream, chunked), then a byte of body every
    // few milliseconds, never finishing, until the client goes away (counted by abandonedResponses()) or
    // the server stops. For tests of a client that gives up mid-answer.
    bool endless = false;

    // Chainable variations: ScriptedResponse(200, body).dropped(), ScriptedResponse().held().
    ScriptedResponse held() const {
        auto r = *this;
        r.hold = true;
        return r;
    }
    ScriptedResponse dropped() const {
        auto r = *this;
        r.dropConnection = true;
        return r;
    }
    ScriptedResponse endlessly() const {
        auto r = *this;
        r.endless = true;
        return r;
    }
};

struct RecordedRequest {
    QByteArray method;
    QString path;                                 // decoded path, without the query
    QByteArray target;                            // the request target exactly as sent (path and query)
    QList<QPair<QString, QString>> query;         // decoded query items in the order sent
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case, in the order received
    QByteArray body;

    // The first value of a header (name compared without case), or a null QByteArray.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    // Every value of a header, in order.
    QList<QByteArray> headerValues(const QByteArray& name) const;
    // The query as a sorted name → value list, for comparisons that ignore order.
    QList<QPair<QString, QString>> sortedQuery() const;
    QString queryValue(const QString& name) const;
};

class TestHttpsServer {
public:
    TestHttpsServer();
    ~TestHttpsServer(); // stops the server
    TestHttpsServer(const TestHttpsServer&) = delete;
    TestHttpsServer& operator=(const TestHttpsServer&) = delete;

    bool isRunning() const;
    QString errorString() const;

    QString host() const;   // "127.0.0.1:PORT"
    QString caFile() const; // the server's certificate (PEM), to add to the client's trusted CAs

    // Answers for METHOD PATH (PATH without query). Responses are used in order; the last one repeats.
    void script(const QByteArray& method, const QString& path, ScriptedResponse response);
    void script(const QByteArray& method, const QString& path, std::vector<ScriptedResponse> responses);
    // The answer for requests no script matches; 404 with an empty body unless set.
    void setFallback(ScriptedResponse response);
    void clearScripts();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(const QByteArray& method, const QString& path) const;
    void clearRequests();

    // Lets every held request finish (they answer with their scripted status and body).
    void releaseHeld();
    // How many endless answers lost their client: the connection went away while the server wrote.
    int abandonedResponses() const;
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kivo::test
