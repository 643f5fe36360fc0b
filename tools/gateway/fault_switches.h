#pragma once
// Switches that make the gateway misbehave on purpose, for fault tests: latency, forced statuses, random
// failures, malformed bodies, dropped connections and slow drips. Set from the command line at start and
// through the admin port while running; read by every request thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::gatewaysim {

// The eight requests, as the switches and counters name them.
inline constexpr std::string_view kRouteNames[] = {"info",        "daily", "hourly", "search",
                                                   "coordinates", "list",  "save",   "delete"};
bool isRouteName(std::string_view name);

enum class Malformation { none, truncated, wrongType, html };

struct RouteFaults {
    std::optional<int> status; // answer this status with a small JSON error body
    double failureChance = 0;  // chance of an answer 500 instead of the real one
    Malformation malformation = Malformation::none;
    bool dropMidBody = false;   // send half the body, then close the connection
    int dripDelayMs = 0;        // send the body in small pieces this far apart
    std::int64_t bulkBytes = 0; // pad a JSON body with spaces to this size (see GatewayServer's delivery)
};

struct FaultSettings {
    int latencyMs = 0;
    int jitterMs = 0;
    std::map<std::string, RouteFaults, std::less<>> routes; // key: route name or "all"

    // Applies one switch in the command-line form NAME=VALUE ("latency=200:50", "status=info:500",
    // "fail=daily:0.3", "malform=hourly:truncated", "drop=search", "drip=list:200", "bulk=hourly:100000000",
    // "reset"). The
    // route may be "all". False with a message for anything else.
    bool apply(std::string_view name, std::string_view value, std::string* error);
    // The switches of one route, "all" filling what the route leaves unset.
    RouteFaults forRoute(std::string_view route) const;
    std::string toJson() const;
};

class FaultSwitches {
public:
    explicit FaultSwitches(FaultSettings initial = {}, std::uint64_t seed = 1);
    FaultSettings settings() const;
    void replace(FaultSettings settings);
    // The time a request takes before it is answered, latency plus a uniform share of the jitter.
    int drawLatencyMs();
    // True with the route's failure chance.
    bool drawFailure(double chance);

private:
    mutable std::mutex m_mutex;
    FaultSettings m_settings;
    std::mt19937_64 m_random;
};

// Makes a JSON body fail a strict decoder: cut in half, or one value given the wrong JSON type.
std::string malformBody(const std::string& json, Malformation how);

} // namespace kivo::gatewaysim
