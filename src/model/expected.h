#pragma once
// A value or the reason there is none: what decoders and awaited requests return instead of throwing (a
// coroutine that throws across the event loop is hard to follow and easy to leak).

#include <optional>
#include <utility>
#include <variant>

namespace kivo {

template <class T, class E> class Expected {
public:
    Expected(T value)
        : m_state(std::in_place_index<0>, std::move(value)) {}
    Expected(E error)
        : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    const T* operator->() const { return &value(); }
    const E& error() const { return std::get<1>(m_state); }
    // The value, or nothing when there is none.
    std::optional<T> toOptional() && {
        return ok() ? std::optional<T>(std::get<0>(std::move(m_state))) : std::nullopt;
    }

private:
    std::variant<T, E> m_state;
};

} // namespace kivo
