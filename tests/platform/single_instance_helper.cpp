// A second program for the single-instance tests, so the hand-over is checked between two real processes.
//
//   single_instance_helper listen NAME [COUNT]
//       Prints "role primary|secondary|unavailable[: reason]". As the primary it prints one line
//       "request JSON" per request received and exits 0 after COUNT of them (default: runs until killed);
//       otherwise it exits 3 (secondary) or 4 (unavailable).
//   single_instance_helper forward NAME open URL | activity [URL] | notification JSON [ACTION] | activate
//       Exits 0 when the running instance took the request, 1 when not (the reason on stderr).
//   single_instance_helper raw SOCKET
//       Connects to the socket itself, skipping every check of its own, sends a well-formed request and
//       prints "taken" or "dropped": what a peer that is not the folder's owner would see.

#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QLocalSocket>

#include <cstdio>

using kivo::platform::ForwardedRequest;
using kivo::platform::SingleInstance;

namespace {

void say(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int usage() {
    std::fputs("usage: single_instance_helper listen NAME [COUNT] | forward NAME KIND ... | raw SOCKET\n",
               stderr);
    return 2;
}

int listen(const QStringList& args) {
    SingleInstance instance(args.value(2));
    const int count = args.size() > 3 ? args[3].toInt() : -1;
    if (!instance.listen()) {
        if (instance.role() == SingleInstance::Role::secondary) {
            say("role secondary");
            return 3;
        }
        say("role unavailable: " + instance.failureReason().toUtf8());
        return 4;
    }
    int received = 0;
    QObject::connect(&instance, &SingleInstance::requestReceived, [&](const ForwardedRequest& request) {
        say("request " + kivo::platform::encodeForwardedRequest(request));
        if (++received == count)
            QCoreApplication::exit(0);
    });
    say("role primary");
    return QCoreApplication::exec();
}

int forward(const QStringList& args) {
    ForwardedRequest request;
    const QString kind = args.value(3);
    if (kind == QLatin1String("open")) {
        request.kind = ForwardedRequest::Kind::openUrl;
        request.url = args.value(4);
    } else if (kind == QLatin1String("activity")) {
        request.kind = ForwardedRequest::Kind::continueUserActivity;
        request.url = args.value(4);
    } else if (kind == QLatin1String("notification")) {
        request.kind = ForwardedRequest::Kind::notificationResponse;
        request.notificationJson = args.value(4).toUtf8();
        request.actionIdentifier = args.value(5);
    } else if (kind == QLatin1String("activate")) {
        request.kind = ForwardedRequest::Kind::activate;
    } else {
        return usage();
    }
    SingleInstance instance(args.value(2));
    if (instance.forward(request, std::chrono::seconds(10)))
        return 0;
    std::fprintf(stderr, "not forwarded: %s\n", qPrintable(instance.failureReason()));
    return 1;
}

int raw(const QStringList& args) {
    QLocalSocket socket;
    socket.connectToServer(args.value(2));
    if (!socket.waitForConnected(10000)) {
        say("unreachable: " + socket.errorString().toUtf8());
        return 1;
    }
    ForwardedRequest request;
    request.url = QStringLiteral("weatherkivo://settings");
    const QByteArray message = kivo::platform::encodeForwardedRequest(request);
    socket.write(kivo::platform::forwardedMessageLengthPrefix(quint32(message.size())) + message);
    socket.waitForBytesWritten(10000);
    if (socket.bytesAvailable() == 0)
        socket.waitForReadyRead(10000);
    say(socket.bytesAvailable() > 0 ? "taken" : "dropped");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("listen") && args.size() >= 3)
        return listen(args);
    if (mode == QLatin1String("forward") && args.size() >= 4)
        return forward(args);
    if (mode == QLatin1String("raw") && args.size() >= 3)
        return raw(args);
    return usage();
}
