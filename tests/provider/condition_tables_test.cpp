// The condition tables both providers read: every condition the weather-code table can give has words
// in each language, a language is matched by its base, and a code either table lacks gives nothing.

#include "condition_phrases.h"
#include "wmo_conditions.h"

#include <QTest>

#include <set>

using namespace kivo::gatewaysim;

class ConditionTablesTest : public QObject {
    Q_OBJECT

private slots:
    void phrasesByLanguage_data() {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("phrase");
        QTest::newRow("English") << 18 << "en"
                                 << "Rain";
        QTest::newRow("French") << 18 << "fr"
                                << "Pluie";
        QTest::newRow("German") << 18 << "de"
                                << "Regen";
        QTest::newRow("Spanish") << 18 << "es"
                                 << "Lluvia";
        QTest::newRow("a regional Spanish") << 18 << "es-419"
                                            << "Lluvia";
        QTest::newRow("underscore form") << 18 << "fr_CA"
                                         << "Pluie";
        QTest::newRow("no table: English") << 18 << "pt-BR"
                                           << "Rain";
        QTest::newRow("no language: English") << 18 << ""
                                              << "Rain";
        QTest::newRow("a night code") << 33 << "de"
                                      << "Klar";
        QTest::newRow("unknown code") << 9 << "en"
                                      << "";
        QTest::newRow("unknown code, French") << 99 << "fr"
                                              << "";
        QTest::newRow("negative code") << -1 << "de"
                                       << "";
    }
    void phrasesByLanguage() {
        QFETCH(int, icon);
        QFETCH(QString, language);
        QTEST(QString::fromStdString(conditionPhrase(icon, language.toStdString())), "phrase");
    }

    // What the public forecast can report, the app can say in every language it answers in.
    void everyMappedConditionHasWords() {
        std::set<int> icons;
        for (const auto& row : kWmoConditions)
            icons.insert(row.icon);
        for (const int icon : icons)
            for (const char* language : {"en", "fr", "de", "es"})
                QVERIFY2(!conditionPhrase(icon, language).empty(),
                         qPrintable(QStringLiteral("%1 in %2").arg(icon).arg(QLatin1String(language))));
    }

    // Codes next to documented ones, and outside the range, are not guessed at.
    void unknownWeatherCodes_data() {
        QTest::addColumn<int>("wmo");
        for (const int wmo :
             {-1, 4, 44, 46, 49, 52, 60, 62, 68, 70, 78, 79, 83, 84, 87, 94, 97, 98, 100, 255})
            QTest::newRow(qPrintable(QString::number(wmo))) << wmo;
    }
    void unknownWeatherCodes() {
        QFETCH(int, wmo);
        QCOMPARE(conditionForWmo(wmo, true), std::optional<int>());
        QCOMPARE(conditionForWmo(wmo, false), std::optional<int>());
        QVERIFY(!freezingWmo(wmo));
    }

    // Only freezing drizzle and freezing rain count their wet hours as ice.
    void freezingCodes() {
        std::set<int> freezing;
        for (const auto& row : kWmoConditions)
            if (freezingWmo(row.wmo))
                freezing.insert(row.wmo);
        QCOMPARE(freezing, (std::set<int>{56, 57, 66, 67}));
    }
};

QTEST_GUILESS_MAIN(ConditionTablesTest)
#include "condition_tables_test.moc"
