#pragma once
// Counts the requests, callbacks and coroutines of the home view model and its parts that are still under
// way, so a driver can wait until nothing is (kivo-tool waits for none). Copies share one count.

#include <memory>

namespace kivo::home {

class OperationCounter {
public:
    // Keeps one operation counted while alive; safe to outlive every copy of the counter.
    using Token = std::shared_ptr<void>;

    Token begin() const {
        ++*m_count;
        return Token(nullptr, [count = m_count](void*) { --*count; });
    }
    int count() const { return *m_count; }

private:
    std::shared_ptr<int> m_count = std::make_shared<int>(0);
};

} // namespace kivo::home
