// How long the thread that stores a batch of weather snapshots is held: nine snapshot texts written into
// a cache store one set() after another, as a nine-page refresh stores them in its reply handlers, with
// the store synced fully (an fsync per commit) and synced as the caches are (StoreSync::normal). The
// store lives on the disk the data directory would, not in /tmp's memory, so the fsyncs are real.

#include "bench_documents.h"

#include "model/json.h"
#include "platform/sqlite_defaults_store.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace kivo::bench {
namespace {

constexpr int kPages = 9;

void nineSnapshotWrites(benchmark::State& state, platform::StoreSync sync) {
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/cache-bench-XXXXXX"));
    if (!dir.isValid()) {
        state.SkipWithError("cannot make a directory beside the working directory");
        return;
    }
    auto store = platform::SqliteDefaultsStore::open(dir.filePath(QStringLiteral("cache.sqlite")), sync);
    if (!store) {
        state.SkipWithError("cannot open the store");
        return;
    }
    const std::string json = encodeJson(snapshotDocument());
    const QString text = QString::fromStdString(json);
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page)
            store->set(platform::DefaultsValue(text), QStringLiteral("code-%1").arg(page));
    }
    state.counters["snapshot_bytes"] = double(json.size());
}

BENCHMARK_CAPTURE(nineSnapshotWrites, full_sync, platform::StoreSync::full)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(nineSnapshotWrites, normal_sync, platform::StoreSync::normal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace kivo::bench

BENCHMARK_MAIN();
