/*
 * Keeps, for each origin, a count of admitted requests and a first-in-first-out queue of held wake
 * callbacks. enter admits or queues a request; leave and setMultiplexed release held ones through
 * admitHeld; withdraw and close wake held ones without admitting them. Tickets come from one
 * counter shared by all origins, so a ticket is matched against its own origin's queue only.
 */
#include "request_lanes.h"

#include <algorithm>
#include <utility>

namespace kivo {

std::uint64_t RequestLanes::enter(const QString& origin, RequestPriority priority, Wake wake) {
    // The ticket is taken even when closed, so every call returns a new number.
    const std::uint64_t ticket = m_nextTicket++;
    if (m_closed) {
        wake(Admission::closed);
        return ticket;
    }
    Lane& lane = m_lanes[origin];
    // A high-priority request is admitted ahead of the held ones and even past
    // kConnectionsPerHost, so underWay may exceed six. A normal one goes at once only when nothing
    // is held before it, which keeps the queue oldest first.
    if (priority == RequestPriority::high || (lane.held.empty() && hasRoom(lane))) {
        ++lane.underWay;
        wake(Admission::admitted);
    } else {
        lane.held.push_back({ticket, std::move(wake)});
    }
    return ticket;
}

void RequestLanes::leave(const QString& origin) {
    Lane& lane = m_lanes[origin];
    // Must follow an earlier admission. The freed place goes straight to the oldest held request.
    --lane.underWay;
    admitHeld(origin);
}

void RequestLanes::withdraw(const QString& origin, std::uint64_t ticket) {
    const auto lane = m_lanes.find(origin);
    if (lane == m_lanes.end())
        return;
    auto& held = lane->second.held;
    const auto it =
        std::find_if(held.begin(), held.end(), [ticket](const Held& h) { return h.ticket == ticket; });
    if (it == held.end())
        return;
    // The callback is moved out and erased before it runs, so any code it calls sees the lane
    // without it.
    Wake wake = std::move(it->wake);
    held.erase(it);
    wake(Admission::withdrawn);
}

void RequestLanes::setMultiplexed(const QString& origin, bool multiplexed) {
    Lane& lane = m_lanes[origin];
    if (lane.multiplexed == multiplexed)
        return;
    lane.multiplexed = multiplexed;
    admitHeld(origin);
}

bool RequestLanes::isMultiplexed(const QString& origin) const {
    const auto lane = m_lanes.find(origin);
    return lane != m_lanes.end() && lane->second.multiplexed;
}

void RequestLanes::close() {
    m_closed = true;
    for (auto& [origin, lane] : m_lanes) {
        // Taken out first: a woken request's caller may start another request (closed at once).
        std::deque<Held> held = std::exchange(lane.held, {});
        for (Held& h : held)
            h.wake(Admission::closed);
    }
}

int RequestLanes::underWay(const QString& origin) const {
    const auto lane = m_lanes.find(origin);
    return lane == m_lanes.end() ? 0 : lane->second.underWay;
}

int RequestLanes::held(const QString& origin) const {
    const auto lane = m_lanes.find(origin);
    return lane == m_lanes.end() ? 0 : int(lane->second.held.size());
}

bool RequestLanes::hasRoom(const Lane& lane) {
    return lane.multiplexed || lane.underWay < kConnectionsPerHost;
}

void RequestLanes::admitHeld(const QString& origin) {
    // Looked up afresh on every turn: a woken request runs its caller's code, which may enter, leave or
    // withdraw requests of this lane (the map's nodes stay where they are).
    for (;;) {
        Lane& lane = m_lanes[origin];
        if (m_closed || lane.held.empty() || !hasRoom(lane))
            return;
        Held next = std::move(lane.held.front());
        lane.held.pop_front();
        ++lane.underWay;
        next.wake(Admission::admitted);
    }
}

} // namespace kivo
