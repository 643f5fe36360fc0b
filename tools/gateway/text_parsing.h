#pragma once
// Helpers the gateway's parsers share: its places file, its fault switches, its request parameters and
// its certificate files.

#include <charconv>
#include <string>
#include <string_view>
#include <system_error>

namespace kivo::gatewaysim {

// Reads the whole of `text` as a number: false when it is empty, not a number, out of range or followed
// by anything else.
template <class T> bool parseWhole(std::string_view text, T& out) {
    const auto* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, out);
    return result.ec == std::errc() && result.ptr == end;
}

// Hands `message` to the caller when it asked for one, and reports the failure.
inline bool fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

} // namespace kivo::gatewaysim
