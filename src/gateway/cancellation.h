#pragma once
// Cancelling a request that is already on the wire. A QCoro task that is dropped keeps its coroutine
// running, so giving up on a task does not stop its request; a token handed to the request does: the
// source's cancel() aborts every in-flight request started with one of its tokens, and those requests
// report Cancelled instead of an answer.
//
//     CancellationSource search;
//     auto task = locations->searchLocations(keyword, search.token());
//     ...
//     search.cancel(); // the reply is aborted; the task ends with Cancelled
//
// Sources and tokens belong to the thread the requests run on (the main thread): cancel() runs the
// registered callbacks on the calling thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace kivo {

namespace detail {
struct CancellationState {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};
} // namespace detail

// Keeps a callback registered with a token; unregisters it when destroyed.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id)
        : m_state(std::move(state))
        , m_id(id) {}
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;
    ~CancellationRegistration() { reset(); }

    void reset();

private:
    std::weak_ptr<detail::CancellationState> m_state;
    std::uint64_t m_id = 0;
};

// The request's side: asks whether its caller gave up, and hears about it when it does. A
// default-constructed token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const;
    // Calls `callback` once when the source is cancelled: at once when it already is, else from inside
    // cancel(). Nothing is called after the registration is destroyed.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state)
        : m_state(std::move(state)) {}

    std::shared_ptr<detail::CancellationState> m_state;
};

// The caller's side. Copies share one state: cancelling any copy cancels them all. Cancelling is final;
// a new request that may be cancelled separately takes a new source.
class CancellationSource {
public:
    CancellationSource()
        : m_state(std::make_shared<detail::CancellationState>()) {}

    CancellationToken token() const { return CancellationToken(m_state); }
    bool isCancelled() const { return token().isCancelled(); }
    // Marks the source cancelled and runs every registered callback once. Later calls do nothing.
    void cancel();

private:
    std::shared_ptr<detail::CancellationState> m_state;
};

} // namespace kivo
