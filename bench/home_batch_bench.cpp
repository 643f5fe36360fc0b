// The batch refresh of nine home pages through the real client against the local gateway, each request
// answered after a fixed latency L, over each protocol in one run. Each page is a chain of three requests
// (snapshot, days, hours) and the visible page's chain goes first.
//   Over HTTP/2 (the gateway's default) every request is a stream of one connection, so nine pages take
//   the three rounds of one chain:
//     visible page applied   ≤ 3 L + 20 ms
//     every page applied     ≤ 3 L + 50 ms
//   Over HTTP/1.1 (the gateway started without h2) the client keeps at most c = 6 connections to one
//   host, so nine pages need at least ceil(3 * 9 / c) rounds of L:
//     visible page applied   ≤ 3 L + 20 ms
//     every page applied     ≤ ceil(3 p / c) L + 50 ms
//   Both: all cached and fresh ≤ 30 ms, and no request at all.
// Medians of several runs; the TLS handshakes the refreshes cost are counted on the gateway's side.

#include "home/home_test_bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace kivo;
using namespace kivo::test;
using namespace std::chrono_literals;

namespace {

constexpr int kPages = 9;
constexpr int kConnectionsPerHost = 6; // Qt's limit for HTTP/1.1
constexpr int kRuns = 5;

// Runs one refresh to its end in a blocking event loop. Polling processEvents() here would spin a core
// that the gateway's threads and the client's network thread need on a small machine.
void await(QCoro::Task<void> (*start)(home::HomeViewModel&), home::HomeViewModel& vm) {
    QEventLoop loop;
    bool done = false;
    [](QCoro::Task<void> (*start)(home::HomeViewModel&), home::HomeViewModel& vm, QEventLoop& loop,
       bool& done) -> QCoro::Task<void> {
        co_await start(vm);
        done = true;
        loop.quit();
    }(start, vm, loop, done);
    if (!done) // a refresh with nothing to ask ends before the loop starts
        loop.exec();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Figures {
    double visible = 0, all = 0, cached = 0;
    std::int64_t handshakes = 0, http2 = 0;   // during the forced refreshes
    std::int64_t everHandshakes = 0, everHttp2 = 0; // since the gateway started, the first load included
    bool failed = false;
};

Figures measure(bool http2, int latencyMs) {
    Figures figures;
    gatewaysim::GatewayOptions options;
    options.http2 = http2;
    std::string problem;
    options.faults.apply("latency", std::to_string(latencyMs), &problem);
    HomeBench bench(options);
    bench.savePlaces({"Paris", "Berlin", "Madrid", "Rome", "Vienna", "Prague", "Warsaw", "Dublin"});
    home::HomeViewModel& vm = bench.start(platform::LocationAuthorizationStatus::authorizedWhenInUse);
    bench.positions->deliver({38.7223, -9.1393});
    bench.settle(120000);
    if (int(vm.favouriteLocations().size()) != kPages) {
        std::fprintf(stderr, "home batch benchmark: %zu pages instead of %d\n", vm.favouriteLocations().size(),
                     kPages);
        figures.failed = true;
        return figures;
    }

    const gatewaysim::ConnectionCounts before = bench.gateway.server().connectionCounts();
    std::vector<double> visible, all, cached;
    for (int run = 0; run < kRuns; ++run) {
        // A forced batch: every page asks the gateway, the visible one applied as soon as its chain ends.
        QElapsedTimer clock;
        double visibleMs = -1;
        const auto connection = QObject::connect(&vm, &home::HomeViewModel::weatherChanged, [&] {
            if (visibleMs < 0)
                visibleMs = double(clock.nsecsElapsed()) / 1e6;
        });
        clock.start();
        await([](home::HomeViewModel& vm) { return vm.refreshWeather(true, false, false); }, vm);
        all.push_back(double(clock.nsecsElapsed()) / 1e6);
        visible.push_back(visibleMs);
        QObject::disconnect(connection);

        // Every page cached and fresh: nothing is asked.
        const auto requestsBefore = bench.requests("total");
        clock.restart();
        await([](home::HomeViewModel& vm) { return vm.refreshWeather(false, true, false); }, vm);
        cached.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (bench.requests("total") != requestsBefore) {
            std::fprintf(stderr, "home batch benchmark: a fresh cache still sent requests\n");
            figures.failed = true;
        }
    }
    const gatewaysim::ConnectionCounts after = bench.gateway.server().connectionCounts();
    figures.visible = median(visible);
    figures.all = median(all);
    figures.cached = median(cached);
    figures.handshakes = after.handshakes - before.handshakes;
    figures.http2 = after.http2 - before.http2;
    figures.everHandshakes = after.handshakes;
    figures.everHttp2 = after.http2;
    return figures;
}

// Prints one protocol's figures against its targets; true when every one is met.
bool report(const char* protocol, const Figures& f, int latencyMs, int rounds) {
    const double visibleTarget = 3 * latencyMs + 20;
    const double allTarget = rounds * latencyMs + 50;
    const double cachedTarget = 30;
    std::printf("%s: every page in %d rounds of L; TLS handshakes: %lld in %d forced refreshes, %lld since the "
                "gateway started (%lld of them HTTP/2)\n",
                protocol, rounds, static_cast<long long>(f.handshakes), kRuns,
                static_cast<long long>(f.everHandshakes), static_cast<long long>(f.everHttp2));
    std::printf("  visible page applied  %7.1f ms  target %5.0f ms  ratio %.2f\n", f.visible, visibleTarget,
                f.visible / visibleTarget);
    std::printf("  every page applied    %7.1f ms  target %5.0f ms  ratio %.2f  (%.2f of the floor %d L)\n", f.all,
                allTarget, f.all / allTarget, f.all / (rounds * latencyMs), rounds);
    std::printf("  all cached and fresh  %7.1f ms  target %5.0f ms  ratio %.2f  requests 0\n", f.cached,
                cachedTarget, f.cached / cachedTarget);
    return !f.failed && f.visible <= visibleTarget && f.all <= allTarget && f.cached <= cachedTarget;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The latency can be changed (`kivo_home_batch_bench 0`) to see the client's own share of the time.
    const int latencyMs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 100;
    std::printf("latency L = %d ms, pages p = %d, three requests per page\n", latencyMs, kPages);
    const Figures http2 = measure(true, latencyMs);
    const Figures http1 = measure(false, latencyMs);
    const int serialRounds = (3 * kPages + kConnectionsPerHost - 1) / kConnectionsPerHost;
    const bool http2Met = report("HTTP/2", http2, latencyMs, 3);
    const bool http1Met =
        report("HTTP/1.1 (gateway without h2, c = 6 connections per host)", http1, latencyMs, serialRounds);
    return http2Met && http1Met ? 0 : 1;
}

