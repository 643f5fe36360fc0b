// The place search on its own, against the local gateway: the length a keyword needs is counted in
// characters as a person sees them, and the debounce, run on virtual time, looks up only the last keyword
// of a burst.

#include "home/place_search.h"
#include "home_test_bench.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivo;
using namespace kivo::home;
using namespace std::chrono_literals;

class PlaceSearchTest : public QObject {
    Q_OBJECT

private slots:
    void onlyKeywordsOfThreeCharactersAsSeenAreLookedUp_data() {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("searched");
        QTest::newRow("two letters") << QStringLiteral("Zü") << false;
        // Four code units, two characters.
        QTest::newRow("two accented letters of two code points") << QStringLiteral(u"Ze\u0301") << false;
        QTest::newRow("two flags") << QStringLiteral(u"\U0001F1E8\U0001F1ED\U0001F1E9\U0001F1EA") << false;
        QTest::newRow("three letters") << QStringLiteral("Zür") << true;
        QTest::newRow("three letters, one of two code points") << QStringLiteral(u"Zu\u0308r") << true;
    }

    void onlyKeywordsOfThreeCharactersAsSeenAreLookedUp() {
        QFETCH(QString, keyword);
        QFETCH(bool, searched);
        test::HomeBench bench;
        OperationCounter operations;
        PlaceSearch search(bench.api, &bench.scheduler, operations);

        search.keywordTyped(keyword);
        bench.scheduler.advance(PlaceSearch::kDebounce);
        QTRY_COMPARE_WITH_TIMEOUT(operations.count(), 0, 30000);
        QCOMPARE(bench.requests("search"), searched ? 1 : 0);
        QCOMPARE(search.keyword(), searched ? std::optional<QString>(keyword) : std::nullopt);
    }

    void aBurstIsLookedUpOnceForItsLastKeyword() {
        test::HomeBench bench;
        OperationCounter operations;
        PlaceSearch search(bench.api, &bench.scheduler, operations);
        QSignalSpy keywords(&search, &PlaceSearch::keywordChanged);

        search.keywordTyped(QStringLiteral("Ber"));
        bench.scheduler.advance(250ms);
        search.keywordTyped(QStringLiteral("Berl"));
        bench.scheduler.advance(PlaceSearch::kDebounce - 1ms);
        QCOMPARE(bench.requests("search"), 0);
        bench.scheduler.advance(1ms);
        QTRY_COMPARE_WITH_TIMEOUT(operations.count(), 0, 30000);
        QCOMPARE(bench.requests("search"), 1);
        QCOMPARE(search.keyword(), std::optional<QString>(QStringLiteral("Berl")));
        QVERIFY(search.results() && !search.results()->empty());
        QCOMPARE(keywords.count(), 1);

        // A keyword typed and taken back within the pause is never looked up, and the field left empty
        // clears what was shown.
        search.keywordTyped(QStringLiteral("Berli"));
        search.keywordTyped(QString());
        bench.scheduler.advance(1s);
        QTRY_COMPARE_WITH_TIMEOUT(operations.count(), 0, 30000);
        QCOMPARE(bench.requests("search"), 1);
        QVERIFY(!search.keyword());
        QVERIFY(!search.results());
        QVERIFY(!search.shouldShowNoResults());
    }
};

QTEST_GUILESS_MAIN(PlaceSearchTest)
#include "place_search_test.moc"
