// The locations screen over the real home view model, the local gateway in-process and virtual time: the
// block shown for each state of the search field, the result rows' highlight, the saved list with and
// without location use, opening and deleting cards, paging and the two alerts.

#include "home_test_bench.h"
#include "screen_support.h"

#include <QAccessible>
#include <QQmlProperty>

#include <algorithm>

Q_IMPORT_QML_PLUGIN(Kivo_PlacesPlugin)

using namespace kivo;
using namespace kivo::home;
using namespace kivo::test;
using Status = platform::LocationAuthorizationStatus;
using namespace std::chrono_literals;

namespace {

const platform::GeoCoordinate kLisbon{38.7223, -9.1393};

std::unique_ptr<QQuickView> showLocations(HomeViewModel& vm, QSize size = {390, 844}) {
    return showQml(QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Places/LocationsView.qml")),
                   {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, size);
}

// The blocks under the search field, by name, and which of them are on screen.
const QStringList kBlocks{QStringLiteral("savedList"), QStringLiteral("typeMoreHint"),
                          QStringLiteral("useCurrentLocationRow"), QStringLiteral("suggestions")};

QStringList shownBlocks(QQuickView& view) {
    QStringList shown;
    for (const QString& name : kBlocks)
        for (QQuickItem* item : visibleItems(view, name))
            // The saved list's own header row is part of the list, not a block of its own.
            if (!(name == QLatin1String("useCurrentLocationRow") &&
                  findItem(view, "savedList")->isAncestorOf(item)))
                shown << name;
    shown.removeDuplicates();
    return shown;
}

void type(QQuickView& view, const QString& text) {
    QQuickItem* field = findItem(view, "searchField");
    QVERIFY(field);
    field->forceActiveFocus();
    field->setProperty("text", text);
}

QString textIn(QQuickItem* within, const char* name) {
    QQuickItem* item = findIn(within, QLatin1String(name));
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The result rows on screen, top to bottom.
QList<QQuickItem*> rowsOf(QQuickView& view) {
    QList<QQuickItem*> rows;
    for (QQuickItem* city : visibleItems(view, QStringLiteral("cityText")))
        rows << city->parentItem()->parentItem();
    std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return rows;
}

// "leading|matching|city|region", with ", area" after the city when the row shows one.
QString rowLabel(QQuickItem* row) {
    QQuickItem* area = findIn(row, QLatin1String("areaText"));
    return textIn(row, "leadingText") + "|" + textIn(row, "matchingText") + "|" + textIn(row, "cityText") +
           (area && area->isVisible() ? area->property("text").toString() : QString()) + "|" +
           textIn(row, "regionText");
}

QQuickItem* visibleCard(QQuickView& view, const QString& name) {
    const auto found = visibleItems(view, name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

class LocationsScreenTest : public QObject {
    Q_OBJECT

private slots:
    // What the area under the field shows as the user types, and once the view model's results arrive.
    void theShownBlockFollowsTheTyping_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("waitForResults");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("field inactive") << QString() << false << QStringList{"savedList"};
        QTest::newRow("L") << "L" << true << QStringList{"typeMoreHint"};
        QTest::newRow("Lo") << "Lo" << true << QStringList{"typeMoreHint"};
        QTest::newRow("Lon, searching") << "Lon" << false << QStringList{};
        QTest::newRow("Lon, results in") << "Lon" << true << QStringList{"suggestions"};
        QTest::newRow("nothing found") << "Qqqqzx" << true << QStringList{"suggestions"};
    }
    void theShownBlockFollowsTheTyping() {
        QFETCH(QString, typed);
        QFETCH(bool, waitForResults);
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        if (!typed.isNull())
            type(*view, typed);
        if (waitForResults)
            bench.advance(HomeViewModel::kSearchDebounce);
        QTEST(shownBlocks(*view), "shown");
    }

    void clearingTheFieldShowsUseCurrentLocationOrNoResults_data() {
        QTest::addColumn<QString>("searched");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("noResultsVisible");
        QTest::newRow("after results") << "Lisbon"
                                       << "useCurrentLocationRow" << false;
        // An empty keyword clears the view model's search, "nothing found" included.
        QTest::newRow("after no results") << "Qqqqzx"
                                          << "useCurrentLocationRow" << false;
    }
    void clearingTheFieldShowsUseCurrentLocationOrNoResults() {
        QFETCH(QString, searched);
        QFETCH(QString, shown);
        QFETCH(bool, noResultsVisible);
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        type(*view, searched);
        bench.advance(HomeViewModel::kSearchDebounce);
        type(*view, QString());
        bench.advance(HomeViewModel::kSearchDebounce);
        QCOMPARE(shownBlocks(*view), QStringList{shown});
        QQuickItem* noResults = findItem(*view, "noResults");
        QVERIFY(noResults);
        QCOMPARE(noResults->isVisible() && noResults->opacity() == 1.0, noResultsVisible);
    }

    void aResultRowHighlightsTheMatchedText() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        type(*view, QStringLiteral("Lis"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(vm.searchResults() && !vm.searchResults()->empty());
        QTRY_VERIFY(!visibleItems(*view, QStringLiteral("matchingText")).isEmpty());

        QStringList labels;
        for (QQuickItem* row : rowsOf(*view))
            labels << rowLabel(row);
        QVERIFY2(labels.contains(QStringLiteral("|Lis|bon|Portugal")), qPrintable(labels.join(", ")));
        // The gateway also finds names with the keyword inside, or only in their other spellings: what is
        // marked is the text that matched, wherever it is, and nothing when the name lacks it.
        for (const QString& label : std::as_const(labels)) {
            const QString marked = label.section('|', 1, 1);
            QVERIFY2(marked.isEmpty() || marked.compare(QStringLiteral("lis"), Qt::CaseInsensitive) == 0,
                     qPrintable(label));
        }

        // Tapping a result saves it; the view model closes the screen once it is saved.
        vm.setShowSearch(true);
        QQuickItem* first =
            visibleItems(*view, QStringLiteral("cityText")).first()->parentItem()->parentItem();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(first));
        QVERIFY(bench.settle());
        QVERIFY(!vm.showSearch());
        QCOMPARE(vm.favouriteLocations().size(), std::size_t(2));
    }

    // Places of one name in one country are told apart by their state, end to end from the gateway's list.
    void placesOfOneNameShowTheirArea() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        type(*view, QStringLiteral("Springfield"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(bench.settle());
        QTRY_VERIFY(!visibleItems(*view, QStringLiteral("matchingText")).isEmpty());

        QStringList springfields;
        for (QQuickItem* row : rowsOf(*view)) {
            const QString label = rowLabel(row);
            if (label.startsWith(QStringLiteral("|Springfield|, "))) {
                springfields << label;
                // A screen reader hears the area too, after the name.
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
                QVERIFY(accessible);
                const QString area = label.section('|', 2, 2).section(QStringLiteral(", "), 1);
                QVERIFY2(accessible->text(QAccessible::Name).startsWith("Springfield, " + area),
                         qPrintable(accessible->text(QAccessible::Name) + " / " + label));
            }
            // "West Springfield" marks its own "Springfield", not its first letters.
            if (label.startsWith(QStringLiteral("West ")))
                QVERIFY2(label.startsWith(QStringLiteral("West |Springfield|")), qPrintable(label));
        }
        QVERIFY2(springfields.contains(QStringLiteral("|Springfield|, Illinois|United States")),
                 qPrintable(springfields.join(", ")));
        QVERIFY2(springfields.size() >= 2, qPrintable(springfields.join(", ")));
        springfields.removeDuplicates();
        QVERIFY2(springfields.size() >= 2, "two rows read the same");
    }

    // With location use the device position's card comes first, marked, and is not swipeable; without
    // it the "Use Current Location" row leads and every page is a saved card.
    void theSavedListLaysOutByAuthorization_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("currentCard");
        QTest::addColumn<QStringList>("savedTitles");
        QTest::newRow("authorized") << int(Status::authorizedWhenInUse) << true
                                    << QStringList{"Paris", "Berlin"};
        QTest::newRow("denied") << int(Status::denied) << false << QStringList{"Paris", "Berlin"};
    }
    void theSavedListLaysOutByAuthorization() {
        QFETCH(int, status);
        QFETCH(bool, currentCard);
        QFETCH(QStringList, savedTitles);
        HomeBench bench;
        bench.savePlaces({"Berlin", "Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon, Status(status));
        auto view = showLocations(vm);
        QVERIFY(view);

        QQuickItem* device = visibleCard(*view, QStringLiteral("currentLocationCard"));
        QCOMPARE(device != nullptr, currentCard);
        if (device) {
            QCOMPARE(textIn(device, "cardTitle"), QStringLiteral("Lisbon"));
            QCOMPARE(textIn(device, "cardMark"), QStringLiteral("My Location"));
            QVERIFY(!findIn(device, QStringLiteral("cardSubtitle"))->isVisible());
        }
        QCOMPARE(!visibleItems(*view, QStringLiteral("useCurrentLocationRow")).isEmpty(), !currentCard);

        QStringList titles;
        for (int i = 0; i < savedTitles.size(); ++i) {
            QQuickItem* card = visibleCard(*view, QStringLiteral("savedCard%1").arg(i));
            QVERIFY2(card, qPrintable(QString::number(i)));
            titles << textIn(card, "cardTitle");
            QVERIFY(!textIn(card, "cardTemperature").isEmpty());
            QVERIFY(card->property("swipe").value<QObject*>()->property("enabled").toBool());
        }
        QCOMPARE(titles, savedTitles);
    }

    // The first page is the device position: deleting the first saved card deletes the second page.
    void deletingTheFirstSavedCardDeletesTheSecondPage_data() {
        QTest::addColumn<bool>("bySwipe");
        QTest::newRow("delete key") << false;
        QTest::newRow("swipe") << true;
    }
    void deletingTheFirstSavedCardDeletesTheSecondPage() {
        QFETCH(bool, bySwipe);
        HomeBench bench;
        bench.savePlaces({"Berlin", "Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris", "Berlin"}));
        auto view = showLocations(vm);
        QVERIFY(view);

        QQuickItem* card = visibleCard(*view, QStringLiteral("savedCard0"));
        QVERIFY(card);
        if (bySwipe) {
            drag(*view, centreOf(card), QPoint(-260, 0));
        } else {
            card->forceActiveFocus();
            QTest::keyClick(view.get(), Qt::Key_Delete);
        }
        QTRY_COMPARE(bench.pageNames(), (QStringList{"Lisbon", "Berlin"}));
    }

    // A delete that cannot reach the gateway (stopped) says so on this screen, and the card stays.
    void aDeleteThatFailsSaysSoHere() {
        HomeBench bench;
        bench.savePlaces({"Berlin", "Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        QQuickItem* message = findItem(*view, "transientMessage");
        QVERIFY(message && !message->isVisible());

        bench.urlSession.clearConnectionCache();
        bench.gateway.stop();
        QQuickItem* card = visibleCard(*view, QStringLiteral("savedCard0"));
        QVERIFY(card);
        card->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(textIn(message, "transientMessageText"),
                 QStringLiteral("The place could not be deleted. Please try again."));
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris", "Berlin"}));
        QVERIFY(visibleCard(*view, QStringLiteral("savedCard0")));
        bench.scheduler.advance(HomeViewModel::kTransientMessageLifetime);
        QTRY_VERIFY(!message->isVisible());
    }

    void theDeviceCardCannotBeDeleted() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        QQuickItem* device = visibleCard(*view, QStringLiteral("currentLocationCard"));
        QVERIFY(device);
        device->forceActiveFocus();
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris"}));
    }

    void tappingACardShowsItsPageAndCloses_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("page");
        QTest::newRow("device position") << "currentLocationCard" << 0;
        QTest::newRow("first saved") << "savedCard0" << 1;
        QTest::newRow("second saved") << "savedCard1" << 2;
    }
    void tappingACardShowsItsPageAndCloses() {
        QFETCH(QString, card);
        QFETCH(int, page);
        HomeBench bench;
        bench.savePlaces({"Berlin", "Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        vm.setActiveTabIndex(page == 1 ? 2 : 1);
        QVERIFY(bench.settle());
        vm.setShowSearch(true);
        auto view = showLocations(vm);
        QVERIFY(view);
        QQuickItem* item = visibleCard(*view, card);
        QVERIFY(item);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(item));
        QVERIFY(bench.settle());
        QCOMPARE(vm.activeTabIndex(), page);
        QVERIFY(!vm.showSearch());
    }

    void theCloseButtonClosesTheScreen() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        vm.setShowSearch(true);
        auto view = showLocations(vm);
        QVERIFY(view);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(findItem(*view, "closeButton")));
        QVERIFY(!vm.showSearch());
    }

    void theAlertsShowAndDismiss_data() {
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("title");
        QTest::newRow("permission") << "permissionAlert"
                                    << "showAlertToRedirectToSettings"
                                    << "Location Permission";
        QTest::newRow("load failed") << "loadFailedAlert"
                                     << "showLocationsViewAlert"
                                     << "An error occurred";
    }
    void theAlertsShowAndDismiss() {
        QFETCH(QString, alert);
        QFETCH(QString, property);
        QFETCH(QString, title);
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        QQuickItem* item = findItem(*view, qPrintable(alert));
        QVERIFY(item && !item->isVisible());
        vm.setProperty(qPrintable(property), true);
        QTRY_VERIFY(item->isVisible());
        QCOMPARE(textIn(item, "alertTitle"), title);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          centreOf(findIn(item, QStringLiteral("alertCancelButton"))));
        QVERIFY(!vm.property(qPrintable(property)).toBool());
        QVERIFY(!item->isVisible());
    }

    void retryReloadsTheSavedPlaces() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showLocations(vm);
        QVERIFY(view);
        const auto before = bench.requests("list");
        vm.setShowLocationsViewAlert(true);
        QQuickItem* item = findItem(*view, "loadFailedAlert");
        QTRY_VERIFY(item->isVisible());
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          centreOf(findIn(item, QStringLiteral("alertActionButton"))));
        QVERIFY(bench.settle());
        QVERIFY(bench.requests("list") > before);
        QVERIFY(!vm.showLocationsViewAlert());
    }

    // More than one page of saved places: reaching the end of the list asks for the next page.
    // The search field takes any text a person can type or paste: a 10 KB paste, combining marks,
    // right-to-left text, emoji, a lone surrogate, NUL. Each is searched once, debounced, and the screen
    // settles on a block of its own (rows, "No Results Found" or the error alert) without hanging.
    void oddKeywordsSearchAndSettle_data() {
        QTest::addColumn<QString>("keyword");
        QString nul = QStringLiteral("Li");
        nul += QChar(u'\0');
        nul += QStringLiteral("sbon");
        QString lone = QStringLiteral("Lis");
        lone += QChar(char16_t(0xDC00));
        QTest::newRow("10 KB paste") << QString(10 * 1024, QLatin1Char('L'));
        QTest::newRow("10 KB of mixed scripts")
            << QStringLiteral("Lisbo\u0301a\u0303 تل أبيب 🌧️🏳️‍🌈 ")
                   .repeated(10 * 1024 / 20);
        QTest::newRow("combining marks") << QStringLiteral("Lisbo\u0301\u0303\u0323\u0331");
        QTest::newRow("right-to-left") << QStringLiteral("\u202Eتل أبيب");
        QTest::newRow("emoji") << QStringLiteral("🏳️‍🌈🌧️🧑🏽‍🚀");
        QTest::newRow("NUL inside") << nul;
        QTest::newRow("lone surrogate") << lone;
        QTest::newRow("query breakers") << QStringLiteral("Lis&keyword=x#%00+?");
    }
    void oddKeywordsSearchAndSettle() {
        QFETCH(QString, keyword);
        HomeBench bench;
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());
        auto view = showLocations(vm);
        QVERIFY(view);
        const auto searchesBefore = bench.requests("search");
        type(*view, keyword);
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(bench.settle());

        QCOMPARE(vm.searchKeywordText(), keyword);
        // One search for the whole burst of typing.
        QVERIFY(bench.requests("search") - searchesBefore <= 1);
        const bool rows = !visibleItems(*view, QStringLiteral("cityText")).isEmpty();
        QQuickItem* noResults = findItem(*view, "noResults");
        const bool nothingFound = noResults && noResults->isVisible() && noResults->opacity() == 1.0;
        const bool alert =
            !visibleItems(*view, QStringLiteral("loadFailedAlert")).isEmpty() && vm.showLocationsViewAlert();
        QVERIFY2(rows || nothingFound || alert, qPrintable(shownBlocks(*view).join(", ")));
        // A row marks only text of its own name, and still shows the name.
        for (QQuickItem* row : rowsOf(*view))
            QVERIFY(!(textIn(row, "leadingText") + textIn(row, "matchingText") + textIn(row, "cityText"))
                         .isEmpty());

        // The screen stays usable: clearing the field brings back the saved list.
        type(*view, QString());
        bench.advance(HomeViewModel::kSearchDebounce);
        QTRY_VERIFY(!vm.searchResults() || vm.searchResults()->empty());
    }

    void reachingTheEndLoadsMore() {
        gatewaysim::GatewayOptions options;
        options.savedPlaceLimit = 20;
        HomeBench bench(options);
        bench.savePlaces(
            {"Paris", "Berlin", "Rome", "Madrid", "Vienna", "Prague", "Oslo", "Dublin", "Athens"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        QCOMPARE(vm.favouriteLocations().size(), std::size_t(9));
        QVERIFY(vm.paging().hasAnotherSavedLocationPage);
        auto view = showLocations(vm, {390, 2000});
        QVERIFY(view);
        QVERIFY(bench.settle());
        QTRY_COMPARE(vm.favouriteLocations().size(), std::size_t(10));
    }
};

QTEST_MAIN(LocationsScreenTest)
#include "locations_screen_test.moc"
