#pragma once
// Runs the event loop until a QCoro task finishes and returns its value. Unlike QCoro::waitFor it does
// not need a default-constructible result (the gateway's Expected results have no empty state).

#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace kivo::test {

namespace detail {
template <class T>
QCoro::Task<void> storeResult(QCoro::Task<T> task, std::optional<T>& out, QEventLoop& loop) {
    out.emplace(co_await std::move(task));
    loop.quit();
}
} // namespace detail

// The safety limit only stops a broken test from hanging the suite; it is not a timing rule.
template <class T> T awaitTask(QCoro::Task<T> task, int safetyLimitMs = 30000) {
    std::optional<T> result;
    QEventLoop loop;
    auto runner = detail::storeResult(std::move(task), result, loop);
    if (!result) {
        QTimer::singleShot(safetyLimitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!result)
        throw std::runtime_error("task did not finish within the safety limit");
    return std::move(*result);
}

} // namespace kivo::test
