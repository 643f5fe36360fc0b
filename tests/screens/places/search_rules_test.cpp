// The locations screen's rules that need no screen: how a result label splits around the text the keyword
// matched, when it shows the place's area, and which block the area under the search field shows.

#include "home/search_result_label.h"

#include <QTest>

using namespace kivo;
using namespace kivo::home;

// Registering the optional keyword type lets it serve as a QTest data column, so QFETCH can hand
// "no keyword" to a row as distinct from an empty one.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A null name leaves locationName unset. The country is attached when either its id or its name is
// given, so a country that has a name but no id can exist, as the Porto and display-name cases
// need.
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
    // The text columns use an empty string to mean "absent". The test slot turns each empty column
    // back into a missing field before it builds the place.
    void theLabelSplitsAroundTheKeyword_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("countryId");
        QTest::addColumn<QString>("countryName");
        QTest::addColumn<std::optional<QString>>("keyword");
        QTest::addColumn<QString>("leading");
        QTest::addColumn<QString>("matching");
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("region");

        const std::optional<QString> none;
        auto k = [](const char* s) { return std::optional<QString>(QString::fromUtf8(s)); };
        // Each row takes UTF-8 literals, so accented, right-to-left and astral names can be
        // written directly in the table.
        const auto row = [](const char* label, const char* name, const char* id, const char* country,
                            std::optional<QString> keyword, const char* leading, const char* matching,
                            const char* city, const char* region) {
            QTest::newRow(label) << QString::fromUtf8(name) << QString::fromUtf8(id)
                                 << QString::fromUtf8(country) << keyword << QString::fromUtf8(leading)
                                 << QString::fromUtf8(matching) << QString::fromUtf8(city)
                                 << QString::fromUtf8(region);
        };
        row("prefix, city, region", "Lisbon", "PT", "Portugal", k("Lis"), "", "Lis", "bon", "Portugal");
        row("whole name typed", "Lisbon", "PT", "Portugal", k("Lisbon"), "", "Lisbon", "", "Portugal");
        // The marked text is the name's own characters, as the gateway spelled them, not the keyword's.
        row("case of the name kept", "Lisbon", "PT", "Portugal", k("lis"), "", "Lis", "bon", "Portugal");
        row("keyword inside the name", "West Springfield", "US", "United States", k("Springfield"), "West ",
            "Springfield", "", "United States");
        // The match begins after the leading "Ü" and is marked as the name spells it, lowercase
        // "berlin", even though the keyword starts with a capital.
        row("accents ignored both ways", "Überlingen", "DE", "Germany", k("Berlin"), "Ü", "berlin", "gen",
            "Germany");
        row("accent typed, none in the name", "Zurich", "CH", "Switzerland", k("Zür"), "", "Zur", "ich",
            "Switzerland");
        // "an" first occurs inside "Santa" at its second letter, but the expected mark is the "An"
        // that starts a word. A word start wins over an earlier mid-word occurrence.
        row("a word start before an earlier occurrence", "Santa Ana", "US", "United States", k("an"),
            "Santa ", "An", "a", "United States");
        row("spaces around the keyword", "Lisbon", "PT", "Portugal", k(" lis "), "", "Lis", "bon",
            "Portugal");
        // Nothing is marked where the name does not contain the keyword: the gateway also finds places by
        // their ASCII or other names.
        row("keyword not in the name", "Kraków", "PL", "Poland", k("Cracow"), "", "", "Kraków", "Poland");
        // The keyword runs past the end of the name, so nothing matches. The whole name falls into
        // the city part and the region still shows.
        row("keyword runs into the country part", "Rome", "IT", "Italy", k("Rome - I"), "", "", "Rome",
            "Italy");
        row("keyword longer than the name", "Ur", "", "", k("Uruguaiana"), "", "", "Ur", "");
        row("keyword longer than the name with country", "Ur", "IQ", "Iraq", k("Ur - IQ, Iraq and more"), "",
            "", "Ur", "Iraq");
        // With no keyword all three name parts stay empty and only the region is filled. The test
        // also skips the check that the parts rejoin into the name for this case.
        row("no keyword: only the region", "Lisbon", "PT", "Portugal", none, "", "", "", "Portugal");
        // A country without an id still gives a region here. The display name, by contrast, drops
        // the country unless it has both id and name.
        row("country without id: region shown", "Porto", "", "Portugal", k("Por"), "", "Por", "to",
            "Portugal");
        row("no country", "Springfield", "", "", k("Spr"), "", "Spr", "ingfield", "");
        // An empty keyword differs from no keyword: the name still appears, whole, as the city
        // part.
        row("empty keyword", "Oslo", "NO", "Norway", k(""), "", "", "Oslo", "Norway");
        row("no name", "", "", "", k("abc"), "", "", "", "");
        // Right-to-left text splits in logical order; the layout mirrors it on screen.
        row("right-to-left name", "القاهرة", "EG", "مصر", k("الق"), "", "الق", "اهرة", "مصر");
        row("hebrew", "תל אביב", "IL", "ישראל", k("תל"), "", "תל", " אביב", "ישראל");
        // Characters as seen: a combining accent and a surrogate pair each count once, and are marked whole.
        row("combining accent", "Sa\u0303o Paulo", "BR", "Brasil", k("Sa\u0303"), "", "Sa\u0303", "o Paulo",
            "Brasil");
        row("accent matched by its letter", "Sa\u0303o Paulo", "BR", "Brasil", k("sa"), "", "Sa\u0303",
            "o Paulo", "Brasil");
        // The astral letter in the name is taken to match the plain "a". Its two code units are
        // marked together with the following "b".
        row("astral letter matched by its plain form", "\U0001D4D0bc", "", "", k("ab"), "", "\U0001D4D0b",
            "c", "");
        row("astral letters not typed", "\U0001D4D0bc", "", "", k("xx"), "", "", "\U0001D4D0bc", "");
    }
    void theLabelSplitsAroundTheKeyword() {
        QFETCH(QString, name);
        QFETCH(QString, countryId);
        QFETCH(QString, countryName);
        QFETCH(std::optional<QString>, keyword);
        // The std::string copies must outlive the place() call, because it receives raw c_str
        // pointers into them. Empty columns become nullptr or nullopt, so those fields stay unset.
        const std::string nameUtf8 = name.toStdString(), idUtf8 = countryId.toStdString(),
                          countryUtf8 = countryName.toStdString();
        const Location location =
            place(name.isEmpty() ? nullptr : nameUtf8.c_str(),
                  countryId.isEmpty() ? std::nullopt : std::optional<const char*>(idUtf8.c_str()),
                  countryName.isEmpty() ? std::nullopt : std::optional<const char*>(countryUtf8.c_str()));
        const SearchResultLabel label = searchResultLabel(location, keyword);
        QTEST(label.leading, "leading");
        QTEST(label.matching, "matching");
        QTEST(label.city, "city");
        QTEST(label.region, "region");
        // A label made for one result never carries an area. Only the list form below can fill it
        // in.
        QVERIFY(label.area.isEmpty());
        // The three parts are the name itself, never more.
        if (keyword)
            QCOMPARE(label.leading + label.matching + label.city, name);
    }

    // Results that would read the same (name and country) show their area; the others do not.
    void resultsThatReadTheSameShowTheirArea() {
        // A null area leaves administrativeArea unset on the place.
        const auto at = [](const char* name, const char* id, const char* country, const char* area) {
            Location location = place(name, id, country);
            if (area)
                location.administrativeArea = std::string(area);
            return location;
        };
        // Three results share "Springfield" and "United States". The first two have areas and so
        // show them; the third reads the same but has no area, so it shows "". The Australian one
        // and both Paris entries differ by country and show nothing.
        const std::vector<Location> results{
            at("Springfield", "US", "United States", "Illinois"),
            at("Springfield", "US", "United States", "Missouri"),
            at("Springfield", "US", "United States", nullptr),
            at("Springfield", "AU", "Australia", "Queensland"),
            at("West Springfield", "US", "United States", "Massachusetts"),
            at("Paris", "FR", "France", "Île-de-France"),
            at("Paris", "US", "United States", "Texas"),
        };
        // The labels come back in the same order as the results, so each index below refers to the
        // matching entry in results.
        const auto labels = searchResultLabels(results, QStringLiteral("Springfield"));
        QStringList areas;
        for (const SearchResultLabel& label : labels)
            areas << label.area;
        QCOMPARE(areas, (QStringList{"Illinois", "Missouri", "", "", "", "", ""}));
        QCOMPARE(labels[4].leading, QStringLiteral("West "));
        QCOMPARE(labels[4].matching, QStringLiteral("Springfield"));
        // Each label is the place's own, as a single result would be labelled.
        QCOMPARE(labels[3], searchResultLabel(results[3], QStringLiteral("Springfield")));
        // An empty list of results gives an empty list of labels.
        QVERIFY(searchResultLabels({}, QStringLiteral("x")).empty());
    }

    // The suffix " - id, name" is added only when the country has both parts. A missing place name
    // is not replaced by anything, which leaves the text starting with " - ".
    void theDisplayNameCarriesTheCountryOnlyWhenComplete() {
        QCOMPARE(searchResultDisplayName(place("Lisbon", "PT", "Portugal")),
                 QStringLiteral("Lisbon - PT, Portugal"));
        QCOMPARE(searchResultDisplayName(place("Lisbon", std::nullopt, "Portugal")),
                 QStringLiteral("Lisbon"));
        QCOMPARE(searchResultDisplayName(place("Lisbon", "PT", std::nullopt)), QStringLiteral("Lisbon"));
        QCOMPARE(searchResultDisplayName(place(nullptr, "PT", "Portugal")),
                 QStringLiteral(" - PT, Portugal"));
    }

    // The expected block is stored as an int, because QTest columns compare plain values and the
    // enum is cast both here and in the test slot.
    void theShownBlockFollowsTheFieldAndTheViewModel_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("keyword");
        QTest::addColumn<bool>("noResults");
        QTest::addColumn<int>("shown");

        const std::optional<QString> none;
        const auto lon = std::optional<QString>(QStringLiteral("Lon"));
        // While the field is inactive, the saved locations show whatever the text, the keyword or
        // the no-results flag.
        QTest::newRow("inactive") << false << "" << none << false << int(SearchContent::savedLocations);
        QTest::newRow("inactive with text")
            << false << "Lon" << lon << true << int(SearchContent::savedLocations);
        // With one or two characters typed the screen asks for more, even when the view model
        // reports no results.
        QTest::newRow("L") << true << "L" << none << false << int(SearchContent::typeMore);
        QTest::newRow("Lo") << true << "Lo" << none << true << int(SearchContent::typeMore);
        // Three characters but no keyword yet means the search is still running.
        QTest::newRow("Lon before its results")
            << true << "Lon" << none << false << int(SearchContent::searching);
        // The keyword belongs to an earlier text, "Lon" rather than "Lond", so the results are
        // stale and the screen stays on searching.
        QTest::newRow("Lond with Lon's results")
            << true << "Lond" << lon << false << int(SearchContent::searching);
        QTest::newRow("Lon with its results")
            << true << "Lon" << lon << false << int(SearchContent::suggestions);
        // Once the keyword equals the text, suggestions show even when nothing was found.
        QTest::newRow("Lon, nothing found")
            << true << "Lon" << lon << true << int(SearchContent::suggestions);
        // A cleared field after a search offers the current location. A cleared field with no
        // keyword and no results falls back to suggestions instead.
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
        // The result is cast to int so it compares against the "shown" column.
        QTEST(int(searchContent(active, text, keyword, noResults)), "shown");
    }
};

// The test runs without a GUI application, as the rules here need no screen. The .moc include is
// required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(SearchRulesTest)
#include "search_rules_test.moc"
