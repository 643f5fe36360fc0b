#pragma once
// Runs the event loop until a QCoro task finishes and returns its value. Unlike QCoro::waitFor it does
// not need a default-constructible result (the gateway's Expected results have no empty state).

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace kivo::test {

namespace detail {
// Shared with the coroutine that waits for the task: when awaitTask gives up, that coroutine keeps
// running (dropping a QCoro task does not stop it) and must find neither the result nor the loop on a
// stack frame that is gone.
template <class T> struct AwaitState {
    std::optional<T> result;
    QEventLoop* loop = nullptr;
};

template <class T> QCoro::Task<void> storeResult(QCoro::Task<T> task, std::shared_ptr<AwaitState<T>> state) {
    T value = co_await std::move(task);
    state->result.emplace(std::move(value));
    if (state->loop)
        state->loop->quit();
}
} // namespace detail

// The safety limit only stops a broken test from hanging the suite; it is not a timing rule. When it is
// reached the task is left running (what it refers to must outlive it) and this throws.
template <class T> T awaitTask(QCoro::Task<T> task, int safetyLimitMs = 30000) {
    const auto state = std::make_shared<detail::AwaitState<T>>();
    QEventLoop loop;
    state->loop = &loop;
    auto runner = detail::storeResult(std::move(task), state);
    if (!state->result) {
        QTimer::singleShot(safetyLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    state->loop = nullptr;
    if (!state->result)
        throw std::runtime_error("task did not finish within the safety limit");
    return std::move(*state->result);
}

// Starts a task and keeps its value in a shared slot, for a test that acts while the task runs.
template <class T> std::shared_ptr<std::optional<T>> startTask(QCoro::Task<T> task) {
    auto slot = std::make_shared<std::optional<T>>();
    // Dropping the returned task leaves the coroutine running; it writes only to the shared slot.
    auto runner = [](QCoro::Task<T> running, std::shared_ptr<std::optional<T>> out) -> QCoro::Task<void> {
        T value = co_await std::move(running);
        out->emplace(std::move(value));
    }(std::move(task), slot);
    Q_UNUSED(runner);
    return slot;
}

// Runs the event loop until `done` holds, or a safety limit that only stops a broken test hanging.
template <class Predicate> bool spinUntil(Predicate done, int safetyLimitMs = 30000) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer::singleShot(safetyLimitMs, &loop, &QEventLoop::quit);
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

} // namespace kivo::test
