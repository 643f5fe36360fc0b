#pragma once
// The yardstick for the typed decoder: simdjson On-Demand visiting every key and value of a document
// and building nothing.

#include <cstdint>
#include <string_view>

namespace kivo::bench {

// Returns a checksum of what it read (so the walk cannot be optimised away), or 0 on malformed input.
std::uint64_t walkJson(std::string_view json);

} // namespace kivo::bench
