#include "single_instance.h"

#include "logger.h"
#include "scheduler.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaMethod>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kivo::platform {

namespace {

const QString kLogFile = QStringLiteral("single_instance");
const QString kSocketName = QStringLiteral("instance");
const QString kLockName = QStringLiteral("instance.lock");
constexpr int kVersion = 1;
constexpr char kTaken = '\x01';
// How long forward() waits between attempts while the holder of the name is still setting up.
constexpr std::chrono::milliseconds kRetryPause{20};
// How long listen() waits to see whether a socket left in the folder still answers.
constexpr std::chrono::milliseconds kProbeTimeout{1000};
// How long listen() waits for an instance that is ending to let go of the lock and the socket. A killed
// process keeps both until its memory has been released, which takes a large one a good part of a
// second.
constexpr std::chrono::milliseconds kEndingHolderWait{3000};
constexpr std::chrono::milliseconds kEndingHolderPause{10};
// Marks a connection whose message has been dealt with, so a late disconnect or time-out says nothing.
constexpr const char* kFinishedProperty = "kivoFinished";
// Marks a connection that has sent something: one that hangs up without a byte (a start checking that
// this instance answers) is no dropped request.
constexpr const char* kStartedProperty = "kivoStarted";

struct Kinds {
    ForwardedRequest::Kind kind;
    const char* name;
};
constexpr std::array kKinds{
    Kinds{ForwardedRequest::Kind::openUrl, "openUrl"},
    Kinds{ForwardedRequest::Kind::continueUserActivity, "continueUserActivity"},
    Kinds{ForwardedRequest::Kind::notificationResponse, "notificationResponse"},
    Kinds{ForwardedRequest::Kind::activate, "activate"},
};

const QString kVersionKey = QStringLiteral("version");
const QString kKindKey = QStringLiteral("kind");
const QString kUrlKey = QStringLiteral("url");
const QString kNotificationKey = QStringLiteral("notification");
const QString kActionKey = QStringLiteral("action");

bool isValidName(const QString& name) {
    if (name.isEmpty() || name.size() > 64 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                             (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        if (!allowed)
            return false;
    }
    return true;
}

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A descriptor closed when it goes out of scope unless released.
class Fd {
public:
    explicit Fd(int fd = -1)
        : m_fd(fd) {}
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(Fd&& other) noexcept
        : m_fd(other.release()) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Opens the private folder (creating it when asked) and checks it is this user's own 0700 directory.
// Only a folder this call creates is given its mode: one made by someone else, or loosened later, is
// refused rather than repaired, since whoever could change it may already have placed a socket in it.
Fd openPrivateFolder(const QString& path, bool create, QString* why) {
    const QByteArray native = QFile::encodeName(path);
    if (create) {
        if (::mkdir(native.constData(), 0700) == 0) {
            // The umask can only take bits away; the owner needs all three.
            ::chmod(native.constData(), 0700);
        } else if (errno != EEXIST) {
            *why = QStringLiteral("cannot create the folder %1: %2").arg(path, errnoText());
            return Fd();
        }
    }
    Fd folder(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0) {
        *why = errno == ENOENT
                   ? QStringLiteral("the folder %1 does not exist").arg(path)
                   : QStringLiteral("the folder %1 is not a plain directory: %2").arg(path, errnoText());
        return Fd();
    }
    struct stat info {};
    if (::fstat(folder.get(), &info) != 0) {
        *why = QStringLiteral("cannot inspect the folder %1: %2").arg(path, errnoText());
        return Fd();
    }
    if (info.st_uid != ::geteuid()) {
        *why = QStringLiteral("the folder %1 belongs to another user (uid %2)").arg(path).arg(info.st_uid);
        return Fd();
    }
    if ((info.st_mode & 07777) != 0700) {
        *why = QStringLiteral("the folder %1 has mode %2, not 0700")
                   .arg(path, QString::number(info.st_mode & 07777, 8).rightJustified(4, u'0'));
        return Fd();
    }
    return folder;
}

// The user id of the process at the other end of a connected local socket, or nothing.
std::optional<uid_t> peerUid(qintptr descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

// Whether some process holds the lock file's lock, i.e. an instance is alive. An open-file-description
// lock can be asked about without being taken, so probing never gets in the way of a starting instance.
bool someoneHoldsLock(int folderFd) {
    Fd lock(::openat(folderFd, QFile::encodeName(kLockName).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (lock.get() < 0)
        return false;
    struct flock query {};
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    if (::fcntl(lock.get(), F_OFD_GETLK, &query) != 0)
        return true; // cannot tell: let the connection attempt decide
    return query.l_type != F_UNLCK;
}

// The process id the holder of the lock wrote into it; nothing when there is none.
std::optional<pid_t> lockHolderPid(int lockFd) {
    char text[32] = {};
    const ssize_t size = ::pread(lockFd, text, sizeof text - 1, 0);
    if (size <= 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong pid = QByteArray(text, size).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || pid == qlonglong(::getpid()))
        return std::nullopt;
    return pid_t(pid);
}

// The process is on its way out: a zombie, or its main thread exiting (PF_EXITING in the flags of
// /proc/PID/stat). Such a process still holds its files, the lock and the listening socket among them,
// until its threads have ended, and it answers no request.
bool isEnding(pid_t pid) {
    // A holder this process cannot see (another pid namespace) is taken to be running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // "PID (NAME) STATE PPID PGRP SESSION TTY TPGID FLAGS ...": the name may hold anything but ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
    if (fields.size() < 7)
        return false;
    constexpr qulonglong kExiting = 0x4; // PF_EXITING
    const char state = fields[0].isEmpty() ? '?' : fields[0][0];
    return state == 'Z' || state == 'X' || (fields[6].toULongLong() & kExiting) != 0;
}

bool someoneAnswers(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    return probe.waitForConnected(int(kProbeTimeout.count()));
}

// A wait in milliseconds as Qt's blocking calls take it: -1 for no deadline, never more than an int.
int waitMs(const QDeadlineTimer& deadline) {
    if (deadline.isForever())
        return -1;
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, std::numeric_limits<int>::max()));
}

} // namespace

QString forwardedRequestKindName(ForwardedRequest::Kind kind) {
    for (const Kinds& entry : kKinds) {
        if (entry.kind == kind)
            return QString::fromLatin1(entry.name);
    }
    return QString();
}

QByteArray encodeForwardedRequest(const ForwardedRequest& request) {
    QJsonObject object{{kVersionKey, kVersion}, {kKindKey, forwardedRequestKindName(request.kind)}};
    switch (request.kind) {
    case ForwardedRequest::Kind::openUrl:
    case ForwardedRequest::Kind::continueUserActivity:
        if (!request.url.isEmpty())
            object.insert(kUrlKey, request.url);
        break;
    case ForwardedRequest::Kind::notificationResponse:
        object.insert(kNotificationKey, QString::fromUtf8(request.notificationJson));
        if (!request.actionIdentifier.isEmpty())
            object.insert(kActionKey, request.actionIdentifier);
        break;
    case ForwardedRequest::Kind::activate:
        break;
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ForwardedRequest> decodeForwardedRequest(QByteArrayView message, QString* problem) {
    QString ignored;
    QString& why = problem ? *problem : ignored;
    if (message.isEmpty()) {
        why = QStringLiteral("empty message");
        return std::nullopt;
    }
    if (message.size() > kMaxForwardedMessageBytes) {
        why = QStringLiteral("message of %1 bytes is over the limit").arg(message.size());
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(message.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        why = QStringLiteral("not JSON (%1 at offset %2)").arg(error.errorString()).arg(error.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        why = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();

    // Every known member has one type whatever the kind; null counts as absent.
    std::optional<QString> texts[4];
    const QString* const textKeys[4] = {&kKindKey, &kUrlKey, &kNotificationKey, &kActionKey};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue value = object.value(*textKeys[i]);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString()) {
            why = QStringLiteral("member \"%1\" is not text").arg(*textKeys[i]);
            return std::nullopt;
        }
        texts[i] = value.toString();
    }
    const QJsonValue version = object.value(kVersionKey);
    if (!version.isDouble() || version.toDouble() != kVersion) {
        why = QStringLiteral("member \"version\" is missing or not %1").arg(kVersion);
        return std::nullopt;
    }
    const auto& [kindText, url, notification, action] = texts;
    if (!kindText) {
        why = QStringLiteral("member \"kind\" is missing");
        return std::nullopt;
    }
    ForwardedRequest request;
    const QString kindName = *kindText;
    const auto kind = std::find_if(kKinds.begin(), kKinds.end(), [&kindName](const Kinds& entry) {
        return kindName == QLatin1String(entry.name);
    });
    if (kind == kKinds.end()) {
        why = QStringLiteral("unknown kind");
        return std::nullopt;
    }
    request.kind = kind->kind;
    switch (request.kind) {
    case ForwardedRequest::Kind::openUrl:
        if (!url || url->isEmpty()) {
            why = QStringLiteral("member \"url\" is missing");
            return std::nullopt;
        }
        request.url = *url;
        break;
    case ForwardedRequest::Kind::continueUserActivity:
        request.url = url.value_or(QString());
        break;
    case ForwardedRequest::Kind::notificationResponse:
        if (!notification) {
            why = QStringLiteral("member \"notification\" is missing");
            return std::nullopt;
        }
        request.notificationJson = notification->toUtf8();
        request.actionIdentifier = action.value_or(QString());
        break;
    case ForwardedRequest::Kind::activate:
        break;
    }
    return request;
}

QByteArray forwardedMessageLengthPrefix(quint32 size) {
    QByteArray prefix(4, Qt::Uninitialized);
    qToBigEndian(size, prefix.data());
    return prefix;
}

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
    , m_validName(isValidName(m_name))
    , m_logger(std::make_shared<QtLogger>())
    , m_scheduler(std::make_shared<TimerScheduler>()) {
    qRegisterMetaType<ForwardedRequest>();
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock, so whoever takes the name next finds nothing of ours left.
    if (m_server)
        m_server->close(); // removes the socket file
    if (m_lockFd >= 0) {
        // Removed while still locked, and only if the name still holds our file: see listen().
        const QByteArray lockPath = QFile::encodeName(folderPath() + u'/' + kLockName);
        struct stat locked {};
        struct stat named {};
        if (::fstat(m_lockFd, &locked) == 0 && ::lstat(lockPath.constData(), &named) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino)
            ::unlink(lockPath.constData());
        ::close(m_lockFd);
    }
}

void SingleInstance::setLogger(std::shared_ptr<Logger> logger) {
    if (logger)
        m_logger = std::move(logger);
}

void SingleInstance::setScheduler(std::shared_ptr<Scheduler> scheduler) {
    if (scheduler)
        m_scheduler = std::move(scheduler);
}

QString SingleInstance::folderPath() const {
    QString root = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return root + u'/' + m_name;
}

QString SingleInstance::socketPath() const {
    return folderPath() + u'/' + kSocketName;
}

bool SingleInstance::fail(const QString& why) {
    m_role = Role::unavailable;
    m_failureReason = why;
    m_logger->log(kLogFile, QStringLiteral("listen"),
                  QStringLiteral("not serving as the single instance: %1").arg(why), LogLevel::warning);
    return false;
}

bool SingleInstance::listen() {
    if (m_role != Role::undecided)
        return m_role == Role::primary;
    if (!m_validName)
        return fail(QStringLiteral("the instance name is not a plain file name"));
    QString why;
    const Fd folder = openPrivateFolder(folderPath(), true, &why);
    if (folder.get() < 0)
        return fail(why);

    const QByteArray lockName = QFile::encodeName(kLockName);
    // An instance killed a moment ago holds the lock and its socket until the kernel has taken its memory
    // back, and a request forwarded to it is never taken: a start right after a kill waits for it to go
    // instead of deferring to it. The holder's process id is in the lock file.
    std::optional<pid_t> holder;
    const QDeadlineTimer endingDeadline(kEndingHolderWait);
    const auto waitForEndingHolder = [&] {
        if (!holder || !isEnding(*holder) || endingDeadline.hasExpired())
            return false;
        QThread::msleep(ulong(kEndingHolderPause.count()));
        return true;
    };
    int lockedFd = -1;
    // A server that ends removes its lock file while holding the lock: a file locked just after that is
    // no longer the name's, and the lock is taken again on the file the name now holds.
    for (int attempt = 0;; ++attempt) {
        Fd opened(
            ::openat(folder.get(), lockName.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
        // The umask may have left the owner without write permission, which the next start needs.
        if (opened.get() < 0 || ::fchmod(opened.get(), 0600) != 0)
            return fail(QStringLiteral("cannot open the lock file: %1").arg(errnoText()));
        // An open-file-description lock: tied to this descriptor alone (which children do not inherit),
        // and released by the kernel when the process ends.
        struct flock exclusive {};
        exclusive.l_type = F_WRLCK;
        exclusive.l_whence = SEEK_SET;
        holder = lockHolderPid(opened.get());
        while (::fcntl(opened.get(), F_OFD_SETLK, &exclusive) != 0) {
            if (errno != EAGAIN && errno != EACCES)
                return fail(QStringLiteral("cannot lock the lock file: %1").arg(errnoText()));
            if (!waitForEndingHolder()) {
                m_role = Role::secondary;
                return false;
            }
        }
        struct stat locked {};
        struct stat named {};
        const bool current =
            ::fstat(opened.get(), &locked) == 0 &&
            ::fstatat(folder.get(), lockName.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
        if (current) {
            lockedFd = opened.release();
            break;
        }
        if (attempt == 2)
            return fail(QStringLiteral("the lock file keeps being replaced"));
    }
    Fd lock(lockedFd);

    // Who holds the lock, for a start that finds it held (see above): written at once, so one killed from
    // here on is known; the lock works without it.
    const QByteArray pid = QByteArray::number(qlonglong(::getpid())) + '\n';
    if (::ftruncate(lock.get(), 0) != 0 || ::pwrite(lock.get(), pid.constData(), size_t(pid.size()), 0) < 0)
        m_logger->log(kLogFile, QStringLiteral("listen"),
                      QStringLiteral("cannot write the process id into the lock file: %1").arg(errnoText()),
                      LogLevel::warning);

    // Holding the lock, a socket still there was normally left by an instance that has ended. One that
    // answers belongs to an instance whose lock file was removed under it: that one still serves. The
    // instance that held the lock may still be ending, its socket not yet closed.
    while (someoneAnswers(socketPath())) {
        if (!waitForEndingHolder()) {
            m_role = Role::secondary;
            return false;
        }
    }
    const QByteArray socketName = QFile::encodeName(kSocketName);
    if (::unlinkat(folder.get(), socketName.constData(), 0) == 0)
        m_logger->log(kLogFile, QStringLiteral("listen"),
                      QStringLiteral("took over the socket of an instance that is no longer running"));
    else if (errno != ENOENT)
        return fail(QStringLiteral("cannot remove the old socket: %1").arg(errnoText()));

    // Bound in place, without the access options' set-up in a temporary folder (which a strict umask
    // makes unusable): inside the private folder no one else reaches the socket before its mode is set.
    auto server = std::make_unique<QLocalServer>(this);
    if (!server->listen(socketPath()))
        return fail(QStringLiteral("cannot listen: %1").arg(server->errorString()));
    struct stat info {};
    if (::fstatat(folder.get(), socketName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        server->close();
        return fail(QStringLiteral("the socket is not the one just made"));
    }
    // Whatever the umask left: connecting needs the owner's write permission, and no one else may have it.
    if (::chmod(QFile::encodeName(socketPath()).constData(), 0600) != 0) {
        server->close();
        return fail(QStringLiteral("cannot make the socket owner-only: %1").arg(errnoText()));
    }

    m_server = server.release();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    m_lockFd = lock.release();
    m_role = Role::primary;
    return true;
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const std::optional<uid_t> uid = peerUid(socket->socketDescriptor());
        if (!uid || *uid != ::geteuid()) {
            drop(socket, uid ? QStringLiteral("a connection from another user (uid %1)").arg(*uid)
                             : QStringLiteral("a connection whose user is unknown"));
            continue;
        }
        // Qt stops reading from the peer once this much is buffered; a longer message is refused by its
        // length before that matters.
        socket->setReadBufferSize(4 + kMaxForwardedMessageBytes);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            if (socket->property(kFinishedProperty).toBool())
                return;
            if (socket->property(kStartedProperty).toBool())
                drop(socket, QStringLiteral("an incomplete request (the sender hung up)"));
            else
                socket->setProperty(kFinishedProperty, true);
        });
        m_scheduler->schedule(m_idleTimeout, socket, [this, socket] {
            if (!socket->property(kFinishedProperty).toBool())
                drop(socket, QStringLiteral("an incomplete request (nothing more within %1 ms)")
                                 .arg(m_idleTimeout.count()));
        });
        readFrom(socket);
    }
}

void SingleInstance::readFrom(QLocalSocket* socket) {
    if (socket->property(kFinishedProperty).toBool())
        return;
    if (socket->bytesAvailable() > 0)
        socket->setProperty(kStartedProperty, true);
    if (socket->bytesAvailable() < 4)
        return;
    const QByteArray prefix = socket->peek(4);
    const quint32 size = qFromBigEndian<quint32>(prefix.constData());
    if (size == 0 || size > quint32(kMaxForwardedMessageBytes)) {
        drop(socket, QStringLiteral("a request announcing %1 bytes (1 to %2 allowed)")
                         .arg(size)
                         .arg(kMaxForwardedMessageBytes));
        return;
    }
    if (socket->bytesAvailable() < 4 + qint64(size))
        return;
    socket->skip(4);
    const QByteArray message = socket->read(size);
    QString problem;
    const std::optional<ForwardedRequest> request = decodeForwardedRequest(message, &problem);
    if (!request) {
        drop(socket, QStringLiteral("a malformed request: %1").arg(problem));
        return;
    }
    socket->setProperty(kFinishedProperty, true);
    socket->write(&kTaken, 1);
    socket->flush();
    socket->disconnectFromServer();
    m_logger->log(
        kLogFile, QStringLiteral("readFrom"),
        QStringLiteral("received a forwarded %1 request").arg(forwardedRequestKindName(request->kind)));
    m_held.append(*request);
    // Last: a receiver may do anything, even end this object.
    deliverHeldRequests();
}

void SingleInstance::deliverHeldRequests() {
    if (!isSignalConnected(QMetaMethod::fromSignal(&SingleInstance::requestReceived)))
        return;
    const QPointer<SingleInstance> self(this);
    while (self && !m_held.isEmpty())
        emit requestReceived(m_held.takeFirst());
}

void SingleInstance::connectNotify(const QMetaMethod& signal) {
    // After the connecting code has done its part, as a request arriving then would be.
    if (signal == QMetaMethod::fromSignal(&SingleInstance::requestReceived) && !m_held.isEmpty())
        QMetaObject::invokeMethod(this, &SingleInstance::deliverHeldRequests, Qt::QueuedConnection);
}

void SingleInstance::drop(QLocalSocket* socket, const QString& why) {
    socket->setProperty(kFinishedProperty, true);
    m_logger->log(kLogFile, QStringLiteral("drop"), QStringLiteral("dropped %1").arg(why), LogLevel::warning);
    socket->abort();
    socket->deleteLater();
}

bool SingleInstance::forward(const ForwardedRequest& request, std::chrono::milliseconds timeout) {
    const auto failForward = [this](const QString& why) {
        m_failureReason = why;
        m_logger->log(kLogFile, QStringLiteral("forward"), QStringLiteral("not forwarded: %1").arg(why),
                      LogLevel::warning);
        return false;
    };
    m_failureReason.clear();
    if (!m_validName)
        return failForward(QStringLiteral("the instance name is not a plain file name"));
    const QByteArray message = encodeForwardedRequest(request);
    if (message.size() > kMaxForwardedMessageBytes)
        return failForward(
            QStringLiteral("the request is longer than %1 bytes").arg(kMaxForwardedMessageBytes));
    QString why;
    const Fd folder = openPrivateFolder(folderPath(), false, &why);
    if (folder.get() < 0)
        return failForward(why);

    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(waitMs(deadline)))
            break;
        const QLocalSocket::LocalSocketError error = socket.error();
        const QString errorText = socket.errorString();
        socket.abort();
        // No socket, or one no one listens on: a holder of the lock is still setting up; without one,
        // there is nobody to wait for.
        const bool notYetListening =
            error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError;
        if (notYetListening && !someoneHoldsLock(folder.get()))
            return failForward(QStringLiteral("no instance is running"));
        if (!notYetListening || deadline.hasExpired())
            return failForward(QStringLiteral("no instance answered: %1").arg(errorText));
        const int left = waitMs(deadline);
        QThread::msleep(ulong(left < 0 ? kRetryPause.count() : std::min<qint64>(kRetryPause.count(), left)));
    }
    const std::optional<uid_t> uid = peerUid(socket.socketDescriptor());
    if (!uid || *uid != ::geteuid())
        return failForward(QStringLiteral("the listening process is not this user's"));

    socket.write(forwardedMessageLengthPrefix(quint32(message.size())) + message);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(waitMs(deadline)))
            return failForward(QStringLiteral("the running instance did not take the request"));
    }
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(waitMs(deadline)) && socket.bytesAvailable() < 1)
            return failForward(QStringLiteral("the running instance did not take the request"));
    }
    char answer = 0;
    socket.getChar(&answer);
    if (answer != kTaken)
        return failForward(QStringLiteral("the running instance did not take the request"));
    return true;
}

} // namespace kivo::platform
