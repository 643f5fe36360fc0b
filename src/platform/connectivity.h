#pragma once
// Whether the device can reach a non-local host, and when that changes. "Online" means a default route
// exists over IPv4 or IPv6 (the reachability of the zero address): the route table follows every change
// of network at once, so it is read afresh at each question rather than remembered.

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class QThread;

namespace kivo::platform {

// Whether a default route exists, from /proc/net/route and /proc/net/ipv6_route, read now. When neither
// table can be read the answer is true, said once in the log: a request then fails on its own.
bool hasDefaultRoute();

// isOnline() may be asked on any thread; changed() is emitted on the object's own thread (the main
// thread for the app's instance), only when the answer differs from the last one emitted.
class Connectivity : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Evaluated afresh at every call.
    virtual bool isOnline() const = 0;

signals:
    void changed(bool online);
};

class RouteMonitor;

// The production service: hasDefaultRoute, re-read whenever the kernel announces a change of routes,
// addresses or links on an rtnetlink socket, or every pollInterval where no such socket can be opened.
// The watching runs on a thread of its own named "Monitor", which only posts to this object's thread.
class RouteConnectivity final : public Connectivity {
    Q_OBJECT
public:
    struct Options {
        // The question asked; hasDefaultRoute unless a test replaces it. Asked on the monitor thread and
        // by isOnline() on the caller's, so it must be thread-safe.
        std::function<bool()> check = hasDefaultRoute;
        std::chrono::milliseconds pollInterval{2000};
        // False skips the socket and polls (the fall-back, chosen on purpose).
        bool useRouteSocket = true;
    };

    explicit RouteConnectivity(QObject* parent = nullptr);
    explicit RouteConnectivity(Options options, QObject* parent = nullptr);
    ~RouteConnectivity() override; // stops and joins the monitor thread

    bool isOnline() const override;
    // Asks the monitor to look again now (after a wake from sleep, say); a change is announced as usual.
    void recheck();
    // Whether the monitor is listening to the kernel rather than polling; false until it has started.
    bool watchesRouteSocket() const { return m_watchesSocket.load(); }

private:
    void onEvaluated(bool online);

    std::function<bool()> m_check;
    std::unique_ptr<QThread> m_thread;
    RouteMonitor* m_monitor = nullptr; // lives on m_thread, deleted when it finishes
    bool m_lastAnnounced;
    std::atomic<bool> m_watchesSocket{false};
};

// A connectivity set by hand, for tests and tools.
class ManualConnectivity final : public Connectivity {
    Q_OBJECT
public:
    explicit ManualConnectivity(bool online = true, QObject* parent = nullptr)
        : Connectivity(parent)
        , m_online(online) {}

    bool isOnline() const override { return m_online.load(); }
    // Emits changed() when the value differs. Call on the object's thread.
    void setOnline(bool online);

private:
    std::atomic<bool> m_online;
};

} // namespace kivo::platform
