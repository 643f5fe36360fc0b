// Typed decoding and encoding of the gateway documents, each measured beside a simdjson On-Demand walk of
// the same bytes. After the run the ratios are printed against their targets:
//   typed decode / walk            ≤ 1.5
//   encode / typed decode          ≤ 1.0

#include "bench_documents.h"
#include "json_walk.h"

#include "model/json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace kivo::bench {
namespace {

// One benchmark input: the label that prefixes its benchmark names, the typed record that encode
// starts from, and the encoded bytes that walk and decode read.
template <class T> struct Document {
    const char* name;
    T record;
    std::string bytes;
};

// Encodes the record once and checks it before any timing. The bytes must decode, encode again to
// exactly the same bytes, and give a nonzero walk result, since walkJson returns 0 on failure. Any
// failure ends the program with status 1.
template <class T> Document<T> makeDocument(const char* name, T record) {
    std::string bytes = encodeJson(record);
    // The documents must be ones the decoder accepts and reproduces, or the figures mean nothing.
    auto decoded = decodeJson<T>(bytes);
    if (!decoded || encodeJson(*decoded) != bytes || walkJson(bytes) == 0) {
        std::fprintf(stderr, "benchmark document %s does not survive a round trip\n", name);
        std::exit(1);
    }
    return {name, std::move(record), std::move(bytes)};
}

template <class T> void registerDocument(const Document<T>& document) {
    const std::string name = document.name;
    const auto bytes = static_cast<std::int64_t>(document.bytes.size());
    // The lambdas hold the document by reference, so each Document must outlive
    // RunSpecifiedBenchmarks; main keeps them as locals until it returns. The "/walk", "/decode"
    // and "/encode" names are the keys row() looks up afterwards.
    benchmark::RegisterBenchmark((name + "/walk").c_str(), [&document, bytes](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(walkJson(document.bytes));
        // All three benchmarks count the document's encoded size per iteration, so their
        // throughputs compare directly.
        state.SetBytesProcessed(state.iterations() * bytes);
    });
    benchmark::RegisterBenchmark((name + "/decode").c_str(), [&document, bytes](benchmark::State& state) {
        for (auto _ : state) {
            auto result = decodeJson<T>(document.bytes);
            benchmark::DoNotOptimize(result);
        }
        state.SetBytesProcessed(state.iterations() * bytes);
    });
    benchmark::RegisterBenchmark((name + "/encode").c_str(), [&document, bytes](benchmark::State& state) {
        for (auto _ : state) {
            auto text = encodeJson(document.record);
            benchmark::DoNotOptimize(text);
        }
        state.SetBytesProcessed(state.iterations() * bytes);
    });
}

// Keeps the processor time per iteration (steadier than wall time on a shared machine) of every benchmark (the median when repetitions are asked for).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Passes the runs to the console first, then records the CPU time of every run that did not
    // fail, keyed by run name. With repetitions, the aggregate named "median" goes to m_medians,
    // while the single repetitions overwrite one another in m_times.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    m_medians[name] = run.GetAdjustedCPUTime();
            } else {
                m_times[name] = run.GetAdjustedCPUTime();
            }
        }
    }

    // Prefers the median, falls back to the last plain run, and returns 0 for a name never
    // reported, which row() treats as filtered out.
    double time(const std::string& name) const {
        if (auto it = m_medians.find(name); it != m_medians.end())
            return it->second;
        auto it = m_times.find(name);
        return it == m_times.end() ? 0 : it->second;
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

} // namespace
} // namespace kivo::bench

// All three documents are built and checked before Initialize, so a broken document stops the
// program even when a filter would skip its benchmarks.
int main(int argc, char** argv) {
    using namespace kivo::bench;
    const auto hourly = makeDocument("hourly", hourlyDocument());
    const auto daily = makeDocument("daily", dailyDocument());
    const auto snapshot = makeDocument("snapshot", snapshotDocument());
    registerDocument(hourly);
    registerDocument(daily);
    registerDocument(snapshot);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-10s %9s %14s %16s %18s\n", "document", "bytes", "walk (us cpu)", "decode / walk",
                "encode / decode");
    bool met = true;
    int rows = 0;
    // Each row divides CPU times. A decode of 30 us over a walk of 20 us gives 1.5, which is still
    // ok; an encode of 31 us over that decode gives 1.03, a MISS.
    const auto row = [&](const char* name, std::size_t bytes) {
        const double walk = reporter.time(std::string(name) + "/walk");
        const double decode = reporter.time(std::string(name) + "/decode");
        const double encode = reporter.time(std::string(name) + "/encode");
        if (walk <= 0 || decode <= 0 || encode <= 0)
            return; // filtered out of this run
        ++rows;
        const double decodeRatio = decode / walk, encodeRatio = encode / decode;
        met = met && decodeRatio <= 1.5 && encodeRatio <= 1.0;
        // The benchmarks set no unit, so the times are in nanoseconds, and walk / 1000 prints
        // microseconds.
        std::printf("%-10s %9zu %14.1f %12.2f %s %14.2f %s\n", name, bytes, walk / 1000, decodeRatio,
                    decodeRatio <= 1.5 ? "ok  " : "MISS", encodeRatio, encodeRatio <= 1.0 ? "ok  " : "MISS");
    };
    row("hourly", hourly.bytes.size());
    row("daily", daily.bytes.size());
    row("snapshot", snapshot.bytes.size());
    // The exit status is 0 either way. Only this line reports the targets, and it says "not
    // measured" when the filter left no complete row.
    std::printf("targets: decode / walk <= 1.5, encode / decode <= 1.0: %s\n", !rows ? "not measured" : met ? "met" : "missed");
    return 0;
}
