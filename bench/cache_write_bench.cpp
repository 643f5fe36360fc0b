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

#include <memory>

namespace kivo::bench {
namespace {

constexpr int kPages = 9;

std::shared_ptr<platform::SqliteDefaultsStore> openStore(const QTemporaryDir& dir, platform::StoreSync sync) {
    return platform::SqliteDefaultsStore::open(dir.filePath(QStringLiteral("cache.sqlite")), sync);
}

QTemporaryDir benchDirectory() {
    return QTemporaryDir(QDir::currentPath() + QStringLiteral("/cache-bench-XXXXXX"));
}

void writeBatch(platform::SqliteDefaultsStore& store, const QString& text) {
    for (int page = 0; page < kPages; ++page)
        store.set(platform::DefaultsValue(text), QStringLiteral("code-%1").arg(page));
}

// A store that has held the batch before: the log's pages are written over, as in a running app.
void reusedStore(benchmark::State& state, platform::StoreSync sync) {
    const QTemporaryDir dir = benchDirectory();
    auto store = dir.isValid() ? openStore(dir, sync) : nullptr;
    if (!store) {
        state.SkipWithError("cannot open a store beside the working directory");
        return;
    }
    const QString text = QString::fromStdString(encodeJson(snapshotDocument()));
    writeBatch(*store, text);
    for (auto _ : state)
        writeBatch(*store, text);
    state.counters["snapshot_bytes"] = double(text.size());
}

// A new store for every batch: the files grow, so each sync also writes the file system's records.
void freshStore(benchmark::State& state, platform::StoreSync sync) {
    const QString text = QString::fromStdString(encodeJson(snapshotDocument()));
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>(benchDirectory());
        auto store = dir->isValid() ? openStore(*dir, sync) : nullptr;
        if (!store) {
            state.SkipWithError("cannot open a store beside the working directory");
            return;
        }
        state.ResumeTiming();
        writeBatch(*store, text);
        state.PauseTiming();
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["snapshot_bytes"] = double(text.size());
}

BENCHMARK_CAPTURE(reusedStore, full_sync, platform::StoreSync::full)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(reusedStore, normal_sync, platform::StoreSync::normal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(freshStore, full_sync, platform::StoreSync::full)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(freshStore, normal_sync, platform::StoreSync::normal)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
} // namespace kivo::bench

BENCHMARK_MAIN();
