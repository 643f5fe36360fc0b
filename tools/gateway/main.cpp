// kivo-gateway: the local gateway the app and the end-to-end tests talk to. See README.md for the options.

#include "gateway_server.h"
#include "kivo_version.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <pthread.h>
#include <string>
#include <string_view>
#include <vector>

using namespace kivo::gatewaysim;

namespace {

// Printed to stdout for --help and after each command-line error to stderr.
constexpr std::string_view kUsage =
    "usage: kivo-gateway --data-dir DIR [--port PORT] [--admin-port PORT|off] [--host ADDRESS]\n"
    "                    [--api-key KEY] [--app-id ID] [--ttl SECONDS] [--clock ISO-8601]\n"
    "                    [--places FILE] [--saved-limit N] [--seed N] [--quiet] [--no-h2]\n"
    "                    [--provider synthetic|open-meteo] [--provider-base-url https://HOST[:PORT]]\n"
    "                    [--provider-ca-file FILE] [--provider-timeout MS]\n"
    "                    [--latency MS[:JITTER]] [--status ROUTE:CODE] [--fail ROUTE:CHANCE]\n"
    "                    [--malform ROUTE:truncated|wrongtype|html] [--drop ROUTE] [--drip ROUTE:MS]\n"
    "                    [--bulk ROUTE:BYTES]\n"
    "       kivo-gateway --help | --version\n"
    "ROUTE is info, daily, hourly, search, coordinates, list, save, delete or all.\n";

// Every argument error goes through here, so a bad command line exits with status 2, set apart
// from status 1 for a server that parsed its options but failed to start.
int usageError(const std::string& message) {
    std::cerr << "kivo-gateway: " << message << "\n" << kUsage;
    return 2;
}

// Accepts only a whole number inside [min, max]: "80x" stops with used at 2 of 3 characters and
// fails, while "abc" or a 30-digit value makes std::stoll throw, which becomes false; out may
// already hold a value when false comes back.
bool parseInt(const std::string& text, long long min, long long max, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size() && out >= min && out <= max;
    } catch (...) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv) {
    // Signals are taken by one waiting thread, so the server threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask, so blocking before the server starts keeps SIGINT and SIGTERM
    // pending until the sigwait at the end collects them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // A peer that closes its connection mid-write would otherwise end the process with SIGPIPE;
    // ignored, the write fails with an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    GatewayOptions options;
    bool quiet = false;
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Switches without a value are handled first and continue; every later flag consumes the next
    // argument as its value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (flag == "--version") {
            std::cout << kivo::versionLine("kivo-gateway");
            return 0;
        }
        if (flag == "--quiet") {
            quiet = true;
            continue;
        }
        // HTTP/1.1 alone: the HTTPS port offers no h2 in its TLS handshake.
        if (flag == "--no-h2") {
            options.http2 = false;
            continue;
        }
        if (flag == "--") {
            // The options end here, and the gateway takes no other arguments.
            if (i + 1 < args.size())
                return usageError("unknown argument " + args[i + 1]);
            break;
        }
        // A value that starts with "--" is the next option: this one's value was left out.
        if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
            return usageError(flag + " needs a value");
        // The pre-increment consumes the value, so the loop's own ++i moves on to the next flag.
        const std::string& value = args[++i];
        long long n = 0;
        std::string why;
        if (flag == "--data-dir") {
            options.dataDir = value;
        } else if (flag == "--port") {
            if (!parseInt(value, 0, 65535, n))
                return usageError("--port takes a number from 0 to 65535");
            options.port = static_cast<int>(n);
        } else if (flag == "--admin-port") {
            // "off" is stored as -1; 0 through 65535 are taken as they are.
            if (value == "off")
                options.adminPort = -1;
            else if (!parseInt(value, 0, 65535, n))
                return usageError("--admin-port takes a number from 0 to 65535, or off");
            else
                options.adminPort = static_cast<int>(n);
        } else if (flag == "--host") {
            options.host = value;
        } else if (flag == "--api-key") {
            if (value.empty() || value.find('/') != std::string::npos)
                return usageError("--api-key takes a non-empty key without '/'");
            options.apiKey = value;
        } else if (flag == "--app-id") {
            options.appId = value;
        } else if (flag == "--ttl") {
            // The upper bound is 365 × 24 × 3600 = 31,536,000 seconds, one year.
            if (!parseInt(value, 0, 365LL * 24 * 3600, n))
                return usageError("--ttl takes whole seconds");
            options.ttlSeconds = n;
        } else if (flag == "--clock") {
            // A value parseInstant cannot read is refused; otherwise the instant it returns is
            // stored in clockMs.
            const auto instant = parseInstant(value);
            if (!instant)
                return usageError("--clock takes an ISO 8601 date-time such as 2026-12-13T14:00:00Z");
            options.clockMs = *instant;
        } else if (flag == "--places") {
            options.placesFile = value;
        } else if (flag == "--saved-limit") {
            if (!parseInt(value, 0, 1000, n))
                return usageError("--saved-limit takes a number from 0 to 1000");
            options.savedPlaceLimit = static_cast<int>(n);
        } else if (flag == "--seed") {
            // parseInt works in long long, so the seed is limited to 0 through INT64_MAX and a
            // negative value is refused before the cast to unsigned.
            if (!parseInt(value, 0, INT64_MAX, n))
                return usageError("--seed takes a whole number");
            options.seed = static_cast<std::uint64_t>(n);
        } else if (flag == "--provider") {
            if (value == "synthetic")
                options.provider = ProviderKind::synthetic;
            else if (value == "open-meteo")
                options.provider = ProviderKind::openMeteo;
            else
                return usageError("--provider takes synthetic or open-meteo");
        } else if (flag == "--provider-base-url") {
            options.providerBaseUrl = value;
        } else if (flag == "--provider-ca-file") {
            options.providerCaFile = value;
        } else if (flag == "--provider-timeout") {
            if (!parseInt(value, 1, 600000, n))
                return usageError("--provider-timeout takes milliseconds from 1 to 600000");
            options.providerTimeout = std::chrono::milliseconds(n);
        } else if (flag.size() > 2 && flag.substr(0, 2) == "--") {
            if (!options.faults.apply(flag.substr(2), value, &why))
                return usageError(why.rfind("unknown switch", 0) == 0 ? "unknown option " + flag : why);
        } else {
            // A bare word, or a single-dash flag other than -h, ends parsing with exit status 2.
            return usageError("unknown argument " + flag);
        }
    }
    // Checked after the loop, so --data-dir may appear anywhere on the line.
    if (options.dataDir.empty())
        return usageError("--data-dir is required");
    // Replaces the log sink with one that discards every line; set after the loop so --quiet works
    // in any position.
    if (quiet)
        options.log = [](std::string_view) {};

    GatewayServer server(options);
    std::string error;
    // A server that cannot start reports the message start filled in and exits with status 1.
    if (!server.start(&error)) {
        std::cerr << "kivo-gateway: " << error << "\n";
        return 1;
    }
    // Only the listening addresses go to stdout; the trust, protocol and provider notes go to
    // stderr, so stdout carries just the lines a caller reads to connect.
    std::cout << "listening on https://" << options.host << ":" << server.port() << std::endl;
    if (server.adminPort() > 0)
        std::cout << "admin on http://" << options.host << ":" << server.adminPort() << std::endl;
    std::cerr << "kivo-gateway: trust " << server.caFile().string() << std::endl;
    std::cerr << "kivo-gateway: " << (options.http2 ? "HTTP/2 and HTTP/1.1" : "HTTP/1.1 only") << std::endl;
    if (options.provider == ProviderKind::openMeteo)
        std::cerr << "kivo-gateway: weather from Open-Meteo.com (CC BY 4.0)" << std::endl;

    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM, both still blocked from the start, then
    // stops the server and exits with status 0.
    sigwait(&signals, &received);
    std::cerr << "kivo-gateway: stopping" << std::endl;
    server.stop();
    return 0;
}
