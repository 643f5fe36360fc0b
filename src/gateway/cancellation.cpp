/*
 * One shared state links a source to its tokens: tokens register callbacks under increasing ids,
 * cancel() sets the flag once and runs the callbacks it took out, and a registration erases its id
 * when reset or destroyed. Registrations hold the state weakly, and all access to it goes through
 * its mutex.
 */
#include "cancellation.h"

#include <vector>

namespace kivo {

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : m_state(std::move(other.m_state))
    , m_id(other.m_id) {
    // Emptied so the moved-from registration's destructor erases nothing.
    other.m_state.reset();
}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // Drops this object's own callback before taking over the other's.
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_state.reset();
    }
    return *this;
}

void CancellationRegistration::reset() {
    // When every source and token is gone, so is the state, and nothing is erased.
    if (const auto state = m_state.lock()) {
        std::lock_guard lock(state->mutex);
        state->callbacks.erase(m_id);
    }
    m_state.reset();
}

bool CancellationToken::isCancelled() const {
    if (!m_state)
        return false;
    std::lock_guard lock(m_state->mutex);
    return m_state->cancelled;
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const {
    if (!m_state || !callback)
        return {};
    {
        std::lock_guard lock(m_state->mutex);
        if (!m_state->cancelled) {
            const std::uint64_t id = m_state->nextId++;
            m_state->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(m_state, id);
        }
    }
    // Already cancelled: the callback is called here, outside the lock, and an empty registration
    // is returned.
    callback();
    return {};
}

void CancellationSource::cancel() {
    std::vector<std::function<void()>> callbacks;
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->cancelled)
            return;
        m_state->cancelled = true;
        for (auto& [id, callback] : m_state->callbacks)
            callbacks.push_back(std::move(callback));
        m_state->callbacks.clear();
    }
    // Outside the lock: a callback may finish a request whose code then drops its own registration.
    for (const auto& callback : callbacks)
        callback();
}

} // namespace kivo
