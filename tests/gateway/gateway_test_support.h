#pragma once
// Helpers for the gateway tests: a client that trusts the test server, and synchronous wrappers that run
// the event loop until a completion or task is done (with a generous safety limit, never a sleep).

#include "gateway/kivo_apps_server.h"
#include "support/await_task.h"
#include "support/test_https_server.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace kivo::test {

// Runs the event loop until `done` is called; returns whether it was called before the safety limit.
template <class Start> bool runUntilDone(Start start) {
    QEventLoop loop;
    bool finished = false;
    start([&] {
        finished = true;
        loop.quit();
    });
    if (!finished) {
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return finished;
}

struct Completed {
    int calls = 0;
    bool calledInsideTheCall = false;
    std::optional<QByteArray> body;
    std::optional<int> status;
    std::optional<KivoServiceError> error;
};

// Starts a completion operation and waits for its completion.
template <class Operation> Completed complete(Operation operation) {
    Completed result;
    bool inside = true;
    runUntilDone([&](auto done) {
        operation([&, done](std::optional<ServiceResponse> response, std::optional<KivoServiceError> error) {
            ++result.calls;
            result.calledInsideTheCall = inside;
            if (response) {
                result.body = response->body;
                result.status = response->status;
            }
            result.error = std::move(error);
            done();
        });
        inside = false;
    });
    return result;
}

} // namespace kivo::test
