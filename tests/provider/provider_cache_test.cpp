// The gateway's store of the provider's answers, on a real SQLite file: what it keeps is bounded however
// many places and keywords are asked about, and the per-key locks live only while someone uses them.

#include "provider_cache.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace kivo::gatewaysim;

namespace {

constexpr std::int64_t kStartMs = 1781956800000; // 2026-06-20T12:00:00Z
constexpr std::chrono::seconds kKeepFor{600};
constexpr std::int64_t kMinuteMs = 60 * 1000;

} // namespace

class ProviderCacheTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<ProviderCache> m_cache;

    bool stored(const std::string& key) { return m_cache->answer(key, 0, INT64_MAX).has_value(); }

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        std::string error;
        m_cache = ProviderCache::open(m_dir.filePath("gateway.sqlite").toStdString(), kKeepFor, &error);
        QVERIFY2(m_cache, error.c_str());
    }
    void cleanup() {
        m_cache.reset();
        QFile::remove(m_dir.filePath("gateway.sqlite"));
    }

    // Answers older than the time they may be used for go when a newer one is stored; one still young
    // enough to be used stays.
    void oldAnswersAreDropped_data() {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<bool>("kept");
        QTest::newRow("still usable") << qint64(kStartMs + 10 * kMinuteMs) << true;
        QTest::newRow("too old to use") << qint64(kStartMs + 10 * kMinuteMs + 1) << false;
        QTest::newRow("a day later") << qint64(kStartMs + 24 * 60 * kMinuteMs) << false;
        // A clock set back drops nothing that was just received.
        QTest::newRow("clock set back") << qint64(kStartMs - 60 * kMinuteMs) << true;
    }
    void oldAnswersAreDropped() {
        QFETCH(qint64, laterMs);
        QFETCH(bool, kept);
        m_cache->store("forecast:1", kStartMs, "{\"old\":1}");
        m_cache->store("search:en:berlin", laterMs, "{}");
        QCOMPARE(stored("forecast:1"), kept);
        QVERIFY(stored("search:en:berlin"));
        QCOMPARE(m_cache->answerCount(), kept ? 2 : 1);
    }

    // However many keywords are typed within the time answers are kept, the newest answers are kept up
    // to the bound and the oldest go first.
    void manyAnswersKeepTheNewest() {
        const int stores = kMaxProviderAnswers + 150;
        for (int i = 0; i < stores; ++i)
            m_cache->store("search:en:k" + std::to_string(i), kStartMs + i, "{}");
        QCOMPARE(m_cache->answerCount(), kMaxProviderAnswers);
        QVERIFY(!stored("search:en:k0"));
        QVERIFY(!stored("search:en:k149"));
        QVERIFY(stored("search:en:k150"));
        QVERIFY(stored("search:en:k" + std::to_string(stores - 1)));
        // A key stored again is new again.
        m_cache->store("search:en:k150", kStartMs + stores, "{\"again\":1}");
        m_cache->store("search:en:fresh", kStartMs + stores + 1, "{}");
        QVERIFY(stored("search:en:k150"));
        QVERIFY(!stored("search:en:k151"));
    }

    // The lock of a key is gone once nobody holds it, whatever the number of distinct keys.
    void locksLiveOnlyWhileUsed() {
        for (int i = 0; i < 2000; ++i) {
            const ProviderCache::Gate gate(*m_cache, "search:en:k" + std::to_string(i));
            QCOMPARE(m_cache->lockCount(), std::size_t(1));
        }
        QCOMPARE(m_cache->lockCount(), std::size_t(0));

        {
            const ProviderCache::Gate a(*m_cache, "forecast:1");
            const ProviderCache::Gate b(*m_cache, "forecast:2");
            QCOMPARE(m_cache->lockCount(), std::size_t(2));
        }
        QCOMPARE(m_cache->lockCount(), std::size_t(0));
    }

    // Callers of one key take turns, and the key's lock stays until the last of them is done.
    void oneKeyIsHeldByOneCallerAtATime() {
        constexpr int kThreads = 8;
        constexpr int kRounds = 200;
        std::atomic<int> inside{0};
        std::atomic<int> overlaps{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int round = 0; round < kRounds; ++round) {
                    const ProviderCache::Gate gate(*m_cache,
                                                   round % 2 ? "forecast:1" : "air:" + std::to_string(t));
                    if (round % 2 && inside.fetch_add(1) != 0)
                        ++overlaps;
                    if (round % 2)
                        --inside;
                }
            });
        for (auto& thread : threads)
            thread.join();
        QCOMPARE(overlaps.load(), 0);
        QCOMPARE(m_cache->lockCount(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(ProviderCacheTest)
#include "provider_cache_test.moc"
