#include "connectivity.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kivo::platform {
namespace {

Q_LOGGING_CATEGORY(lcConnectivity, "kivo.connectivity", QtInfoMsg)

bool isHexZero(QByteArrayView field) {
    return !field.isEmpty() && std::all_of(field.begin(), field.end(), [](char c) { return c == '0'; });
}

} // namespace

bool hasDefaultRoute() {
    QFile v4(QStringLiteral("/proc/net/route"));
    QFile v6(QStringLiteral("/proc/net/ipv6_route"));
    // Both are opened: a machine may have either table.
    const bool v4Open = v4.open(QIODevice::ReadOnly);
    const bool v6Open = v6.open(QIODevice::ReadOnly);
    if (!v4Open && !v6Open) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            qCWarning(lcConnectivity) << "no route table can be read; the device counts as online";
        return true;
    }
    if (v4Open) {
        // "Iface Destination Gateway Flags RefCnt Use Metric Mask ..." in hex; a default route has
        // destination and mask 0 and is up (flag 0x1).
        v4.readLine();
        while (!v4.atEnd()) {
            const QList<QByteArray> f = v4.readLine().simplified().split(' ');
            if (f.size() < 8)
                continue;
            bool ok = false;
            const uint flags = f[3].toUInt(&ok, 16);
            if (ok && (flags & 0x1) && isHexZero(f[1]) && isHexZero(f[7]) && f[0] != "lo")
                return true;
        }
    }
    if (v6Open) {
        // "dest plen src splen nexthop metric refcnt use flags iface"; the kernel's catch-all reject
        // entry on lo (flag 0x200) is not a route.
        while (!v6.atEnd()) {
            const QList<QByteArray> f = v6.readLine().simplified().split(' ');
            if (f.size() < 10)
                continue;
            bool ok = false;
            const uint flags = f[8].toUInt(&ok, 16);
            if (ok && (flags & 0x1) && !(flags & 0x200) && isHexZero(f[0]) && isHexZero(f[1]) && f[9] != "lo")
                return true;
        }
    }
    return false;
}

// Lives on the "Monitor" thread: listens to the kernel (or polls) and reports every answer that differs
// from the one before.
class RouteMonitor : public QObject {
    Q_OBJECT
public:
    RouteMonitor(std::function<bool()> check, RouteConnectivity::Options options, std::atomic<bool>& watching)
        : m_check(std::move(check))
        , m_options(std::move(options))
        , m_watching(watching) {}
    ~RouteMonitor() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    void start() {
        m_last = m_check();
        if (!(m_options.useRouteSocket && openRouteSocket())) {
            m_poll = new QTimer(this);
            connect(m_poll, &QTimer::timeout, this, &RouteMonitor::recheck);
            m_poll->start(m_options.pollInterval);
        }
        emit evaluated(m_last);
    }

    void recheck() {
        const bool online = m_check();
        if (online == m_last)
            return;
        m_last = online;
        emit evaluated(online);
    }

signals:
    void evaluated(bool online);

private:
    bool openRouteSocket() {
        const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
        if (fd < 0) {
            qCInfo(lcConnectivity) << "no route socket, polling:" << strerror(errno);
            return false;
        }
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        // Routes, and the addresses and links whose loss takes routes with it without a route message.
        address.nl_groups =
            RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            qCInfo(lcConnectivity) << "route socket refused, polling:" << strerror(errno);
            ::close(fd);
            return false;
        }
        m_fd = fd;
        m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &RouteMonitor::drain);
        m_watching = true;
        return true;
    }

    // The messages only say that something changed; the route table says what the answer now is.
    void drain() {
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (got > 0)
                continue;
            // ENOBUFS: the kernel dropped messages; the table is read anyway. Anything but "no more for
            // now" on a socket that should never close means it is no longer usable.
            if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS || errno == EINTR))
                break;
            qCInfo(lcConnectivity) << "route socket failed, polling";
            m_notifier->setEnabled(false);
            m_watching = false;
            m_poll = new QTimer(this);
            connect(m_poll, &QTimer::timeout, this, &RouteMonitor::recheck);
            m_poll->start(m_options.pollInterval);
            break;
        }
        recheck();
    }

    std::function<bool()> m_check;
    RouteConnectivity::Options m_options;
    std::atomic<bool>& m_watching;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_poll = nullptr;
    bool m_last = true;
};

RouteConnectivity::RouteConnectivity(QObject* parent)
    : RouteConnectivity(Options{}, parent) {}

RouteConnectivity::RouteConnectivity(Options options, QObject* parent)
    : Connectivity(parent)
    , m_check(options.check ? options.check : hasDefaultRoute)
    , m_thread(std::make_unique<QThread>())
    , m_lastAnnounced(m_check()) {
    m_thread->setObjectName(QStringLiteral("Monitor"));
    options.check = m_check;
    m_monitor = new RouteMonitor(m_check, std::move(options), m_watchesSocket);
    m_monitor->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::started, m_monitor, &RouteMonitor::start);
    connect(m_thread.get(), &QThread::finished, m_monitor, &QObject::deleteLater);
    // A queued delivery onto this object's thread; nothing of the monitor runs here.
    connect(m_monitor, &RouteMonitor::evaluated, this, &RouteConnectivity::onEvaluated, Qt::QueuedConnection);
    m_thread->start();
}

RouteConnectivity::~RouteConnectivity() {
    m_thread->quit();
    m_thread->wait();
}

bool RouteConnectivity::isOnline() const {
    return m_check();
}

void RouteConnectivity::recheck() {
    QMetaObject::invokeMethod(m_monitor, &RouteMonitor::recheck, Qt::QueuedConnection);
}

void RouteConnectivity::onEvaluated(bool online) {
    if (online == m_lastAnnounced)
        return;
    m_lastAnnounced = online;
    emit changed(online);
}

void ManualConnectivity::setOnline(bool online) {
    if (m_online.exchange(online) != online)
        emit changed(online);
}

} // namespace kivo::platform

#include "connectivity.moc"
