// The locations screen's rules that need no screen: how a result label splits around the typed keyword
// and which block the area under the search field shows.

#include "home/search_result_label.h"

#include <QTest>

using namespace kivo;
using namespace kivo::home;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

Location place(const char* name, std::optional<const char*> countryId,
               std::optional<const char*> countryName) {
    Location location;
    if (name)
        location.locationName = std::string(name);
    if (countryId || countryName) {
        CountryDetails country;
        if (countryId)
            country.id = std::string(*countryId);
        if (countryName)
            country.name = std::string(*countryName);
        location.locationCountry = country;
    }
    return location;
}

} // namespace

class SearchRulesTest : public QObject {
    Q_OBJECT

private slots:
    void theLabelSplitsAroundTheKeyword_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("countryId");
        QTest::addColumn<QString>("countryName");
        QTest::addColumn<std::optional<QString>>("keyword");
        QTest::addColumn<QString>("matching");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("region");

        const std::optional<QString> none;
        auto k = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
        QTest::newRow("prefix, city, region") << "Lisbon"
                                              << "PT"
                                              << "Portugal" << k("Lis") << "Lis"
                                              << "bon"
                                              << "Portugal";
        QTest::newRow("whole name typed") << "Lisbon"
                                          << "PT"
                                          << "Portugal" << k("Lisbon") << "Lisbon"
                                          << ""
                                          << "Portugal";
        // The prefix is the name's own characters, as the gateway spelled them, not the keyword's.
        QTest::newRow("case of the name kept") << "Lisbon"
                                               << "PT"
                                               << "Portugal" << k("lis") << "Lis"
                                               << "bon"
                                               << "Portugal";
        QTest::newRow("keyword runs into the country part") << "Rome"
                                                            << "IT"
                                                            << "Italy" << k("Rome - I") << "Rome - I"
                                                            << "T, Italy"
                                                            << "Italy";
        QTest::newRow("keyword longer than the display name") << "Ur"
                                                              << ""
                                                              << "" << k("Uruguaiana") << "Ur"
                                                              << ""
                                                              << "";
        QTest::newRow("keyword longer than the name with country")
            << "Ur"
            << "IQ"
            << "Iraq" << k("Ur - IQ, Iraq and more") << "Ur - IQ, Iraq"
            << ""
            << "Iraq";
        QTest::newRow("no keyword: only the region") << "Lisbon"
                                                     << "PT"
                                                     << "Portugal" << none << ""
                                                     << ""
                                                     << "Portugal";
        QTest::newRow("country without id: no suffix, region shown") << "Porto"
                                                                     << ""
                                                                     << "Portugal" << k("Por") << "Por"
                                                                     << "to"
                                                                     << "Portugal";
        QTest::newRow("no country") << "Springfield"
                                    << ""
                                    << "" << k("Spr") << "Spr"
                                    << "ingfield"
                                    << "";
        QTest::newRow("empty keyword") << "Oslo"
                                       << "NO"
                                       << "Norway" << k("") << ""
                                       << "Oslo"
                                       << "Norway";
        QTest::newRow("no name") << ""
                                 << ""
                                 << "" << k("abc") << ""
                                 << ""
                                 << "";
        // Right-to-left text splits in logical order; the layout mirrors it on screen.
        QTest::newRow("right-to-left name") << "القاهرة"
                                            << "EG"
                                            << "مصر" << k("الق") << "الق"
                                            << "اهرة"
                                            << "مصر";
        QTest::newRow("hebrew") << "תל אביב"
                                << "IL"
                                << "ישראל" << k("תל") << "תל"
                                << " אביב"
                                << "ישראל";
        // Characters as seen: a combining accent and a surrogate pair each count once.
        QTest::newRow("combining accent") << "Sa\u0303o Paulo"
                                          << "BR"
                                          << "Brasil" << k("Sa\u0303") << "Sa\u0303"
                                          << "o Paulo"
                                          << "Brasil";
        QTest::newRow("astral characters") << "\U0001D4D0bc"
                                           << ""
                                           << "" << k("xx") << "\U0001D4D0b"
                                           << "c"
                                           << "";
    }
    void theLabelSplitsAroundTheKeyword() {
        QFETCH(QString, name);
        QFETCH(QString, countryId);
        QFETCH(QString, countryName);
        QFETCH(std::optional<QString>, keyword);
        const std::string nameUtf8 = name.toStdString(), idUtf8 = countryId.toStdString(),
                          countryUtf8 = countryName.toStdString();
        const Location location =
            place(name.isEmpty() ? nullptr : nameUtf8.c_str(),
                  countryId.isEmpty() ? std::nullopt : std::optional<const char*>(idUtf8.c_str()),
                  countryName.isEmpty() ? std::nullopt : std::optional<const char*>(countryUtf8.c_str()));
        const SearchResultLabel label = searchResultLabel(location, keyword);
        QTEST(label.matching, "matching");
        QTEST(label.city, "city");
        QTEST(label.region, "region");
        // The first text never reaches past the display name.
        QVERIFY(searchResultDisplayName(location).startsWith(label.matching));
    }

    void theDisplayNameCarriesTheCountryOnlyWhenComplete() {
        QCOMPARE(searchResultDisplayName(place("Lisbon", "PT", "Portugal")),
                 QStringLiteral("Lisbon - PT, Portugal"));
        QCOMPARE(searchResultDisplayName(place("Lisbon", std::nullopt, "Portugal")),
                 QStringLiteral("Lisbon"));
        QCOMPARE(searchResultDisplayName(place("Lisbon", "PT", std::nullopt)), QStringLiteral("Lisbon"));
        QCOMPARE(searchResultDisplayName(place(nullptr, "PT", "Portugal")),
                 QStringLiteral(" - PT, Portugal"));
    }

    void theShownBlockFollowsTheFieldAndTheViewModel_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("keyword");
        QTest::addColumn<bool>("noResults");
        QTest::addColumn<int>("shown");

        const std::optional<QString> none;
        const auto lon = std::optional<QString>(QStringLiteral("Lon"));
        QTest::newRow("inactive") << false << "" << none << false << int(SearchContent::savedLocations);
        QTest::newRow("inactive with text")
            << false << "Lon" << lon << true << int(SearchContent::savedLocations);
        QTest::newRow("L") << true << "L" << none << false << int(SearchContent::typeMore);
        QTest::newRow("Lo") << true << "Lo" << none << true << int(SearchContent::typeMore);
        QTest::newRow("Lon before its results")
            << true << "Lon" << none << false << int(SearchContent::searching);
        QTest::newRow("Lond with Lon's results")
            << true << "Lond" << lon << false << int(SearchContent::searching);
        QTest::newRow("Lon with its results")
            << true << "Lon" << lon << false << int(SearchContent::suggestions);
        QTest::newRow("Lon, nothing found")
            << true << "Lon" << lon << true << int(SearchContent::suggestions);
        QTest::newRow("cleared after a search")
            << true << "" << lon << false << int(SearchContent::useCurrentLocation);
        QTest::newRow("cleared after no results")
            << true << "" << none << true << int(SearchContent::suggestions);
        // Three characters as seen, not three code units.
        QTest::newRow("two astral characters")
            << true << "\U0001F600\U0001F600" << none << false << int(SearchContent::typeMore);
    }
    void theShownBlockFollowsTheFieldAndTheViewModel() {
        QFETCH(bool, active);
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, keyword);
        QFETCH(bool, noResults);
        QTEST(int(searchContent(active, text, keyword, noResults)), "shown");
    }
};

QTEST_GUILESS_MAIN(SearchRulesTest)
#include "search_rules_test.moc"
