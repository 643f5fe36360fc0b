#pragma once
// Shared pieces of the location tests: running the callbacks the platform service has posted.

#include <QCoreApplication>
#include <QEvent>

namespace kivo::test {

// Runs every posted call, including calls posted by the calls it runs. Bounded: a test that keeps
// posting for ever fails on its own checks instead of hanging.
inline void runPostedCalls() {
    for (int round = 0; round < 20; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace kivo::test
