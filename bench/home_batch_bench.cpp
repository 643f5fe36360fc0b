// The batch refresh of nine home pages through the real client against the local gateway, each request
// answered after a fixed latency L. Each page is a chain of three requests (snapshot, days, hours) and the
// client keeps at most c = 6 connections to one host, so nine pages need at least ceil(3 * 9 / c) rounds
// of L. Printed against their targets (medians of several runs):
//   visible page applied   ≤ 3 L + 20 ms
//   every page applied     ≤ ceil(3 p / c) L + 50 ms
//   all cached and fresh   ≤ 30 ms, and no request at all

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
constexpr int kConnectionsPerHost = 6; // Qt's limit for HTTP/1.1, which the local gateway speaks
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The latency can be changed (`kivo_home_batch_bench 0`) to see the client's own share of the time.
    const int kLatencyMs = argc > 1 ? std::max(0, std::atoi(argv[1])) : 100;
    gatewaysim::GatewayOptions options;
    std::string problem;
    options.faults.apply("latency", std::to_string(kLatencyMs), &problem);
    HomeBench bench(options);
    bench.savePlaces({"Paris", "Berlin", "Madrid", "Rome", "Vienna", "Prague", "Warsaw", "Dublin"});
    home::HomeViewModel& vm = bench.start(platform::LocationAuthorizationStatus::authorizedWhenInUse);
    bench.positions->deliver({38.7223, -9.1393});
    bench.settle(120000);
    if (int(vm.favouriteLocations().size()) != kPages) {
        std::fprintf(stderr, "home batch benchmark: %zu pages instead of %d\n",
                     vm.favouriteLocations().size(), kPages);
        return 1;
    }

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
        const auto before = bench.requests("total");
        clock.restart();
        await([](home::HomeViewModel& vm) { return vm.refreshWeather(false, true, false); }, vm);
        cached.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (bench.requests("total") != before) {
            std::fprintf(stderr, "home batch benchmark: a fresh cache still sent requests\n");
            return 1;
        }
    }

    const int rounds = (3 * kPages + kConnectionsPerHost - 1) / kConnectionsPerHost;
    const double visibleTarget = 3 * kLatencyMs + 20;
    const double allTarget = rounds * kLatencyMs + 50;
    const double cachedTarget = 30;
    const double v = median(visible), a = median(all), c = median(cached);
    std::printf("latency L = %d ms, pages p = %d, connections per host c = %d, rounds ceil(3p/c) = %d\n",
                kLatencyMs, kPages, kConnectionsPerHost, rounds);
    std::printf("visible page applied  %7.1f ms  target %5.0f ms  ratio %.2f\n", v, visibleTarget,
                v / visibleTarget);
    std::printf("every page applied    %7.1f ms  target %5.0f ms  ratio %.2f  (%.2f of the floor %d L)\n", a,
                allTarget, a / allTarget, a / (rounds * kLatencyMs), rounds);
    std::printf("all cached and fresh  %7.1f ms  target %5.0f ms  ratio %.2f  requests 0\n", c, cachedTarget,
                c / cachedTarget);
    return v <= visibleTarget && a <= allTarget && c <= cachedTarget ? 0 : 1;
}
