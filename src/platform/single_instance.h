#pragma once
// One running application per user session. The first start listens on a local socket; a later start
// hands its request (a URL to open, a user activity to continue, a notification response, or, when it
// brings none, a request to bring the window to the front) to the first and exits.
//
// Where: the folder NAME in the user's runtime folder ($XDG_RUNTIME_DIR/NAME), holding the socket
// "instance" and the lock file "instance.lock". The folder must be a real directory (not a link) owned
// by this user with mode 0700: one this code creates is made so; one that exists otherwise is refused,
// and then nothing listens or forwards (the caller runs on its own). The socket is owner-only as well,
// and each side checks the other's user id on the connection, so a request only ever comes from, and
// goes to, the same user.
//
// Who serves: the lock file's exclusive lock, held for as long as the server lives and released by the
// kernel when the process ends however it ends. A start that takes the lock owns the name: a socket
// left behind by a process that died (no one answering) is removed and taken over. A start that cannot
// take it defers to the holder, unless the holder is ending (killed a moment ago, it holds the lock and
// its socket until its memory is released, and takes no request): then it waits, up to a few seconds,
// for the holder to go. The holder writes its process id into the lock file for this. A server that ends
// normally removes its socket, then its lock file while it still holds the lock; a start that locked the
// file just before it went finds it gone and locks the new one.
//
// Requests taken while nothing is connected to requestReceived (a first start listens before its window
// exists, so that a later start is answered at once) are held, in order, and emitted on the turn of the
// event loop after the first receiver connects; none is lost in between.
//
// The message: a 4-byte big-endian length, then that many bytes of one JSON object (at most 64 KiB;
// a longer one is refused before it is read). The server answers one byte when it has taken the request.
// A malformed message is dropped with a log line that names what was wrong, never its content: links
// carry query strings that may hold anything.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace kivo::platform {

class Logger;
class Scheduler;

struct ForwardedRequest {
    // activate: a later start that brings nothing else asks for the running window; no other member.
    enum class Kind { openUrl, continueUserActivity, notificationResponse, activate } kind = Kind::openUrl;
    QString url;                 // openUrl, continueUserActivity (empty: the activity has no web page)
    QByteArray notificationJson; // notificationResponse: the payload as JSON text
    QString actionIdentifier;    // notificationResponse: empty for a plain tap
    friend bool operator==(const ForwardedRequest&, const ForwardedRequest&) = default;
};

// The kind's text on the wire and in logs: "openUrl", "continueUserActivity", "notificationResponse",
// "activate".
QString forwardedRequestKindName(ForwardedRequest::Kind kind);

inline constexpr qsizetype kMaxForwardedMessageBytes = 64 * 1024;

// The JSON object of a request, without the length prefix. The payload travels as text so it arrives
// byte for byte as it was given.
QByteArray encodeForwardedRequest(const ForwardedRequest& request);
// Nothing for a message that is empty, longer than kMaxForwardedMessageBytes, not a JSON object, of
// another version, of an unknown kind, or with a member of the wrong type; unknown members are ignored.
// `problem`, when given, receives why, naming members and never their values.
std::optional<ForwardedRequest> decodeForwardedRequest(QByteArrayView message, QString* problem = nullptr);
// The 4-byte big-endian length prefix of a message of `size` bytes.
QByteArray forwardedMessageLengthPrefix(quint32 size);

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        undecided,   // listen() has not run
        primary,     // this process serves the name
        secondary,   // another process holds the name
        unavailable, // the runtime folder or the socket cannot be used safely; see failureReason()
    };

    // name: one path component of letters, digits, ".", "-" and "_" (e.g. "weather-kivo"); any other
    // name makes every call fail.
    explicit SingleInstance(QString name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True: this process is the first and now serves. False: another instance holds the name (role
    // secondary: forward to it), or the folder cannot be used (role unavailable: run alone). Runs once;
    // later calls repeat the first answer.
    bool listen();
    // From a second start: delivers the request and waits for the server to take it. False when no
    // instance answers within the timeout, the folder or the peer is not this user's, or the message is
    // too long. Retries the connection until the timeout, so a first start still setting up is reached.
    bool forward(const ForwardedRequest& request, std::chrono::milliseconds timeout);

    Role role() const { return m_role; }
    // One line on why the role is unavailable or why forward() failed; empty otherwise.
    QString failureReason() const { return m_failureReason; }

    // $XDG_RUNTIME_DIR/NAME (the platform's runtime location when that variable is unset).
    QString folderPath() const;
    QString socketPath() const;

    // A QtLogger unless set; set before listen().
    void setLogger(std::shared_ptr<Logger> logger);
    // A TimerScheduler unless set. A connection that has not delivered its message within the idle
    // time-out (5 s unless set) is closed, so a silent peer holds nothing for long.
    void setScheduler(std::shared_ptr<Scheduler> scheduler);
    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

signals:
    void requestReceived(const kivo::platform::ForwardedRequest& request);

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void acceptConnections();
    void deliverHeldRequests();
    void readFrom(QLocalSocket* socket);
    void drop(QLocalSocket* socket, const QString& why);
    bool fail(const QString& why);

    QString m_name;
    bool m_validName = false;
    Role m_role = Role::undecided;
    QString m_failureReason;
    int m_lockFd = -1;
    QList<ForwardedRequest> m_held;
    QLocalServer* m_server = nullptr;
    std::shared_ptr<Logger> m_logger;
    std::shared_ptr<Scheduler> m_scheduler;
    std::chrono::milliseconds m_idleTimeout{5000};
};

} // namespace kivo::platform

Q_DECLARE_METATYPE(kivo::platform::ForwardedRequest)
