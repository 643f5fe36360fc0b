#pragma once
// The gateway client's lanes: the requests under way to each host (scheme, host and port) and the normal
// ones held back, on the loader's thread only.
//
// Over HTTP/1.1 Qt opens at most six connections to one host and, inside its own thread, hands a freed
// connection to the oldest request it has queued. So no normal request is queued there: one is held here
// while kConnectionsPerHost requests to its host are under way, and goes (oldest first) when one
// finishes, and a high-priority request (the chain of the page on screen) is never held. Over HTTP/2
// every request is a stream of one connection and nothing needs holding: once a host is known to speak
// it (its TLS handshake chose h2, or an answer came over it), every held request goes at once and later
// ones are never held; Qt sends the high-priority ones first.

#include "gateway/kivo_apps_server_service.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace kivo {

// How a request's wait for a connection ended.
enum class Admission { admitted, withdrawn, closed };

// A request enters its host's lane and is woken exactly once: admitted (at once, or when a finished
// request leaves a place free), withdrawn (its caller cancelled while it waited) or closed (the client
// went away). Every admitted request leaves once.
class RequestLanes {
public:
    using Wake = std::function<void(Admission)>;

    // Requests one host may have under way over HTTP/1.1: Qt's connections per host.
    static constexpr int kConnectionsPerHost = 6;

    // Wakes the request at once when it may go, else queues it. The ticket names it for withdraw().
    std::uint64_t enter(const QString& origin, RequestPriority priority, Wake wake);
    // A request that was admitted has finished (or was never sent after all).
    void leave(const QString& origin);
    // The request is woken as withdrawn when it is still waiting; nothing happens once it was admitted.
    void withdraw(const QString& origin, std::uint64_t ticket);
    // What the host's connection speaks: multiplexed (HTTP/2) admits everything held, and holds nothing
    // until the host is found serial (HTTP/1.1) again.
    void setMultiplexed(const QString& origin, bool multiplexed);
    bool isMultiplexed(const QString& origin) const;
    // Wakes every waiting request as closed; requests that enter later are closed at once.
    void close();

    int underWay(const QString& origin) const;
    int held(const QString& origin) const;

private:
    struct Held {
        std::uint64_t ticket;
        Wake wake;
    };
    struct Lane {
        int underWay = 0; // requests admitted and not finished, high-priority ones included
        bool multiplexed = false;
        std::deque<Held> held;
    };

    static bool hasRoom(const Lane& lane);
    void admitHeld(const QString& origin);

    std::map<QString, Lane> m_lanes;
    std::uint64_t m_nextTicket = 0;
    bool m_closed = false;
};

} // namespace kivo
