#pragma once
// Delayed calls on the thread of a context object. Production code uses TimerScheduler (QTimer); tests
// and scripted drivers use ManualScheduler and move its virtual time forward, so no rule that waits
// needs a real wait to be checked.

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace kivo::platform {

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `action` once, `delay` from now, on the context's thread; nothing runs when the context is
    // destroyed first. There is no cancel: a caller that may change its mind keeps a generation number
    // and lets a stale call do nothing.
    virtual void schedule(std::chrono::milliseconds delay, QObject* context,
                          std::function<void()> action) = 0;
};

class TimerScheduler final : public Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        QTimer::singleShot(delay, context, std::move(action));
    }
};

// Virtual time: nothing runs until advance() reaches a call's due time. Calls due at the same instant
// run in the order they were scheduled; a call scheduled by a running call for a due time already
// reached runs in the same advance().
class ManualScheduler final : public Scheduler {
public:
    void schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> action) override {
        m_calls.emplace(std::pair(m_now + std::max(delay, std::chrono::milliseconds(0)), m_sequence++),
                        Call{QPointer<QObject>(context), context != nullptr, std::move(action)});
    }

    void advance(std::chrono::milliseconds by) {
        const std::chrono::milliseconds target = m_now + by;
        while (!m_calls.empty() && m_calls.begin()->first.first <= target) {
            auto node = m_calls.extract(m_calls.begin());
            m_now = node.key().first;
            Call& call = node.mapped();
            if (!call.hadContext || call.context)
                call.action();
        }
        m_now = target;
    }

    std::chrono::milliseconds now() const { return m_now; }
    std::size_t pendingCount() const { return m_calls.size(); }

private:
    struct Call {
        QPointer<QObject> context;
        bool hadContext = false;
        std::function<void()> action;
    };
    std::chrono::milliseconds m_now{0};
    quint64 m_sequence = 0;
    std::map<std::pair<std::chrono::milliseconds, quint64>, Call> m_calls;
};

} // namespace kivo::platform
