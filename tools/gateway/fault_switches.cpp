/*
 * Parses and holds the fault switches, merges a route's switches with those under "all", and draws
 * random latency and failures under a lock. FaultSettings::apply turns one NAME=VALUE switch into
 * fields of the settings or of a route's RouteFaults. forRoute then gives a request thread the
 * merged switches of its route. FaultSwitches keeps one FaultSettings and one seeded generator
 * behind one mutex, so the settings can be replaced while request threads copy them or draw from
 * the generator. malformBody rewrites a finished JSON body for the truncated and wrongtype
 * switches.
 */
#include "fault_switches.h"

#include "text_parsing.h"

#include <algorithm>
#include <cmath>

namespace kivo::gatewaysim {
namespace {

// These are the names as apply accepts them, used by toJson; none falls through to the text after
// the switch.
std::string_view malformationName(Malformation m) {
    switch (m) {
    case Malformation::truncated:
        return "truncated";
    case Malformation::wrongType:
        return "wrongtype";
    case Malformation::html:
        return "html";
    case Malformation::none:
        break;
    }
    return "none";
}

} // namespace

bool isRouteName(std::string_view name) {
    return std::find(std::begin(kRouteNames), std::end(kRouteNames), name) != std::end(kRouteNames);
}

bool FaultSettings::apply(std::string_view name, std::string_view value, std::string* error) {
    if (name == "reset") {
        *this = FaultSettings{};
        return true;
    }
    if (name == "latency") {
        // Without a colon the whole value is the latency and the jitter stays 0: "200" gives 200
        // and 0, while "200:50" gives 200 and 50.
        const auto colon = value.find(':');
        int latency = 0, jitter = 0;
        if (!parseWhole(value.substr(0, colon), latency) || latency < 0 ||
            (colon != std::string_view::npos && (!parseWhole(value.substr(colon + 1), jitter) || jitter < 0)))
            return fail(error, "latency takes MS or MS:JITTER");
        // Both fields change only after both parts have parsed, so a bad value leaves the old
        // latency and jitter in place.
        latencyMs = latency;
        jitterMs = jitter;
        return true;
    }
    if (name != "status" && name != "fail" && name != "malform" && name != "drop" && name != "drip" &&
        name != "bulk")
        return fail(error, "unknown switch '" + std::string(name) + "'");
    // Every other switch names a route first: ROUTE or ROUTE:ARGUMENT.
    const auto colon = value.find(':');
    const std::string route(value.substr(0, colon));
    const std::string_view argument =
        colon == std::string_view::npos ? std::string_view() : value.substr(colon + 1);
    // The route is checked before its entry is made, so an unknown name adds nothing to routes.
    if (route != "all" && !isRouteName(route))
        return fail(error, "unknown route '" + route +
                               "' (info, daily, hourly, search, coordinates, list, save, delete, all)");
    // operator[] creates a default RouteFaults for a route named for the first time, even when the
    // argument then fails to parse.
    RouteFaults& faults = routes[route];
    if (name == "status") {
        int status = 0;
        // An empty code, as in "status=info", removes the forced status.
        if (argument.empty()) {
            faults.status.reset();
            return true;
        }
        if (!parseWhole(argument, status) || status < 100 || status > 599)
            return fail(error, "status takes ROUTE:CODE with a code from 100 to 599");
        faults.status = status;
        return true;
    }
    if (name == "fail") {
        double chance = 0;
        // The negated range test also refuses a NaN chance.
        if (!parseWhole(argument, chance) || !(chance >= 0.0 && chance <= 1.0))
            return fail(error, "fail takes ROUTE:CHANCE with a chance from 0 to 1");
        faults.failureChance = chance;
        return true;
    }
    if (name == "malform") {
        if (argument == "truncated")
            faults.malformation = Malformation::truncated;
        else if (argument == "wrongtype")
            faults.malformation = Malformation::wrongType;
        else if (argument == "html")
            faults.malformation = Malformation::html;
        else if (argument == "none" || argument.empty())
            faults.malformation = Malformation::none;
        else
            return fail(error, "malform takes ROUTE:truncated|wrongtype|html|none");
        return true;
    }
    if (name == "drop") {
        // Any argument other than "off", an empty one included, turns dropping on.
        faults.dropMidBody = argument != "off";
        return true;
    }
    if (name == "drip") {
        int delay = 0;
        if (!parseWhole(argument, delay) || delay < 0 || delay > 60000)
            return fail(error, "drip takes ROUTE:MS with MS from 0 to 60000");
        faults.dripDelayMs = delay;
        return true;
    }
    if (name == "bulk") {
        std::int64_t bytes = 0;
        if (!parseWhole(argument, bytes) || bytes < 0 || bytes > 4'000'000'000)
            return fail(error, "bulk takes ROUTE:BYTES with BYTES from 0 to 4000000000");
        faults.bulkBytes = bytes;
        return true;
    }
    return fail(error, "unknown switch '" + std::string(name) + "'");
}

// A route's unset fields are filled from "all": an unset status, a chance of 0, no malformation,
// and a drip or bulk of 0. This means a route's 0 cannot undo a nonzero value under "all", and
// drop is on when either one has it on.
RouteFaults FaultSettings::forRoute(std::string_view route) const {
    RouteFaults all;
    if (const auto it = routes.find("all"); it != routes.end())
        all = it->second;
    const auto it = routes.find(route);
    // A route with no entry of its own gets exactly the "all" switches, or all defaults when "all"
    // is unset too.
    if (it == routes.end())
        return all;
    RouteFaults r = it->second;
    if (!r.status)
        r.status = all.status;
    if (r.failureChance == 0)
        r.failureChance = all.failureChance;
    if (r.malformation == Malformation::none)
        r.malformation = all.malformation;
    r.dropMidBody = r.dropMidBody || all.dropMidBody;
    if (r.dripDelayMs == 0)
        r.dripDelayMs = all.dripDelayMs;
    if (r.bulkBytes == 0)
        r.bulkBytes = all.bulkBytes;
    return r;
}

std::string FaultSettings::toJson() const {
    // Routes are written in the map's key order. status is null when unset, and the chance uses
    // to_string's six decimals, so 0.3 appears as 0.300000.
    std::string out = "{\"latencyMs\":" + std::to_string(latencyMs) +
                      ",\"jitterMs\":" + std::to_string(jitterMs) + ",\"routes\":{";
    bool first = true;
    for (const auto& [route, f] : routes) {
        out += (first ? "\"" : ",\"") + route +
               "\":{\"status\":" + (f.status ? std::to_string(*f.status) : "null") +
               ",\"failureChance\":" + std::to_string(f.failureChance) + ",\"malform\":\"" +
               std::string(malformationName(f.malformation)) +
               "\",\"drop\":" + (f.dropMidBody ? "true" : "false") +
               ",\"dripMs\":" + std::to_string(f.dripDelayMs) +
               ",\"bulkBytes\":" + std::to_string(f.bulkBytes) + "}";
        first = false;
    }
    return out + "}}";
}

FaultSwitches::FaultSwitches(FaultSettings initial, std::uint64_t seed)
    : m_settings(std::move(initial))
    , m_random(seed) {}

FaultSettings FaultSwitches::settings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void FaultSwitches::replace(FaultSettings settings) {
    std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
}

int FaultSwitches::drawLatencyMs() {
    std::lock_guard lock(m_mutex);
    // With no jitter nothing is drawn, so the generator's sequence does not advance.
    if (m_settings.jitterMs == 0)
        return m_settings.latencyMs;
    std::uniform_int_distribution<int> jitter(-m_settings.jitterMs, m_settings.jitterMs);
    // The jitter is drawn uniformly in [-jitter, +jitter] and the sum is clamped at 0: latency 200
    // with jitter 50 gives 150 to 250, and latency 20 with jitter 50 gives 0 to 70.
    return std::max(0, m_settings.latencyMs + jitter(m_random));
}

bool FaultSwitches::drawFailure(double chance) {
    // A zero chance returns before locking and draws nothing, so routes without failures do not
    // shift the seeded sequence.
    if (chance <= 0)
        return false;
    std::lock_guard lock(m_mutex);
    return std::uniform_real_distribution<double>(0.0, 1.0)(m_random) < chance;
}

std::string malformBody(const std::string& json, Malformation how) {
    switch (how) {
    case Malformation::truncated:
        // This keeps half the characters, rounded down, so a 9-character body keeps 4.
        return json.substr(0, json.size() / 2);
    case Malformation::wrongType: {
        // The first value after a key: a text becomes a number, anything else becomes a text.
        const auto key = json.find("\":");
        // When no key exists, the whole body is quoted as a text, and an empty body becomes 0.
        if (key == std::string::npos)
            return json.empty() ? "0" : "\"" + json + "\"";
        const std::size_t start = key + 2;
        // A text value is replaced by the number 0, so {"a":"b"} becomes {"a":0}.
        if (json[start] == '"') {
            const auto end = json.find('"', start + 1);
            return json.substr(0, start) + "0" + json.substr(end + 1);
        }
        // An object or array stays in place but is preceded by a text and a new key, so
        // {"a":{...}} becomes {"a":"x","_":{...}}.
        if (json[start] == '{' || json[start] == '[')
            return json.substr(0, start) + "\"x\"," + "\"_\":" + json.substr(start);
        auto end = json.find_first_of(",}]", start);
        // Any other value, such as a number, true, false or null, is quoted up to the next comma
        // or closing bracket, so {"n":5} becomes {"n":"5"}.
        return json.substr(0, start) + "\"" + json.substr(start, end - start) + "\"" + json.substr(end);
    }
    case Malformation::html:
    case Malformation::none:
        break;
    }
    // html and none bodies come back unchanged.
    return json;
}

} // namespace kivo::gatewaysim
