// The home pages on their own: where the visible page goes when a place is deleted, how a further page of
// saved places merges, that a snapshot reaches every page of its place, that the visible page is always
// the one at the index, and that the list model's texts follow every change to the pages.

#include "home/home_pages.h"
#include "page_fixtures.h"
#include "platform/locale_facts.h"
#include "support/in_memory_preferences.h"

#include <QSignalSpy>
#include <QTest>

using namespace kivo;
using namespace kivo::home;

namespace {

Location place(const char* name, const char* code, const char* id = nullptr) {
    Location location;
    location.locationName = std::string(name);
    location.code = std::string(code);
    if (id)
        location.id = std::string(id);
    return location;
}

QString nameAt(const HomePages& pages, int index) {
    return QString::fromStdString(pages[index].location->locationName.value_or(""));
}

QVariant role(HomePages& pages, int row, FavouriteLocationsModel::Role role) {
    return pages.model().data(pages.model().index(row), role);
}

} // namespace

class HomePagesTest : public QObject {
    Q_OBJECT
    std::optional<platform::ScopedLocaleFacts> m_device;
    std::shared_ptr<test::InMemoryPreferences> m_prefs;

    std::unique_ptr<HomePages> makePages(std::initializer_list<Location> places) {
        auto pages = std::make_unique<HomePages>(m_prefs, nullptr, nullptr);
        std::vector<FavouriteLocation> list;
        for (const Location& location : places)
            list.push_back(FavouriteLocation::make(location));
        pages->replace(std::move(list));
        return pages;
    }

private slots:
    void init() {
        m_device.emplace(platform::localeFactsFor("en_GB", "Europe/Lisbon"));
        m_prefs = std::make_shared<test::InMemoryPreferences>();
    }
    void cleanup() {
        m_prefs.reset();
        m_device.reset();
    }

    void theVisiblePageAfterADelete_data() {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("removed"); // -1: the deleted place had no page
        QTest::addColumn<int>("remaining");
        QTest::addColumn<int>("expected"); // -1: the index stays as it was

        QTest::newRow("before the visible page") << 2 << 0 << 3 << 1;
        QTest::newRow("before the first page") << 0 << -1 << 3 << -1;
        QTest::newRow("after the visible page") << 1 << 2 << 2 << -1;
        QTest::newRow("the visible page, a page follows") << 1 << 1 << 3 << 1;
        QTest::newRow("the visible last page") << 3 << 3 << 3 << 2;
        QTest::newRow("the visible first page, others remain") << 0 << 0 << 2 << 0;
        QTest::newRow("the last page left") << 0 << 0 << 0 << 0;
        QTest::newRow("no page left, index out of range") << 5 << -1 << 0 << 0;
    }

    void theVisiblePageAfterADelete() {
        QFETCH(int, active);
        QFETCH(int, removed);
        QFETCH(int, remaining);
        QFETCH(int, expected);
        const std::optional<int> next = HomePages::indexAfterRemoval(
            active, removed < 0 ? std::nullopt : std::optional<int>(removed), remaining);
        QCOMPARE(next, expected < 0 ? std::nullopt : std::optional<int>(expected));
    }

    void theVisiblePageIsAlwaysTheOneAtTheIndex() {
        auto pages = makePages({place("Lisbon", "LIS"), place("Paris", "PAR")});
        QCOMPARE(pages->activePage()->code(), std::optional<QString>("LIS"));
        QVERIFY(pages->setActiveIndex(1));
        QVERIFY(!pages->setActiveIndex(1));
        QCOMPARE(pages->activePage()->code(), std::optional<QString>("PAR"));

        // The list rebuilt under the index: the page now at the index, or none when it does not fit.
        pages->replace(
            {FavouriteLocation::make(place("Rome", "ROM")), FavouriteLocation::make(place("Oslo", "OSL"))});
        QCOMPARE(pages->activePage()->code(), std::optional<QString>("OSL"));
        pages->replace({FavouriteLocation::make(place("Rome", "ROM"))});
        QVERIFY(!pages->activePage());
        QVERIFY(!pages->isActive(pages->all().front()));
    }

    void aFurtherPageUpdatesShownPlacesAndAppendsTheOthersOnce() {
        auto pages = makePages({place("Lisbon", "LIS"), place("Paris", "PAR", "old")});
        const QUuid parisId = pages->all()[1].id;
        FavouriteLocation weather;
        weather.weatherData = test::lisbon();
        pages->writeWeather(std::nullopt, QStringLiteral("PAR"), weather);
        QSignalSpy inserted(&pages->model(), &QAbstractItemModel::rowsInserted);

        pages->merge(
            {place("Paris", "PAR", "new"), place("Rome", "ROM"), place("Roma", "ROM"), place("Oslo", "OSL")});

        QCOMPARE(pages->count(), 4);
        // Paris keeps its page, id and weather, and takes the listed record.
        QCOMPARE(pages->all()[1].id, parisId);
        QVERIFY(pages->all()[1].weatherData);
        QCOMPARE(pages->all()[1].location->id, std::optional<std::string>("new"));
        // A code listed twice makes one page, with the later record.
        QCOMPARE(nameAt(*pages, 2), QStringLiteral("Roma"));
        QCOMPARE(nameAt(*pages, 3), QStringLiteral("Oslo"));
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(pages->model().count(), 4);
    }

    void aSnapshotReachesEveryPageOfItsPlace() {
        auto pages = makePages({place("Lisbon", "LIS"), place("Paris", "PAR"), place("Lisbon", "LIS")});
        FavouriteLocation weather;
        weather.weatherData = test::lisbon();

        // By id, or by code: both Lisbon pages; the visible page (0) is among them.
        QVERIFY(pages->writeWeather(pages->all()[2].id, QStringLiteral("LIS"), weather));
        QVERIFY(pages->all()[0].weatherData);
        QVERIFY(!pages->all()[1].weatherData);
        QVERIFY(pages->all()[2].weatherData);

        // Not the visible page: written, but reported as not visible.
        QVERIFY(!pages->writeWeather(std::nullopt, QStringLiteral("PAR"), weather));
        QVERIFY(pages->all()[1].weatherData);
        // A place with no page takes nothing.
        QVERIFY(!pages->writeWeather(QUuid::createUuid(), QStringLiteral("OSL"), weather));
    }

    void theListTextsFollowEveryChange() {
        auto pages = makePages({place("Lisbon", "LIS", "l"), place("Paris", "PAR", "p")});
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::TemperatureRole).toString(), test::deg);
        QCOMPARE(role(*pages, 1, FavouriteLocationsModel::NameRole).toString(), QStringLiteral("Paris"));

        // New weather: the header and card show it.
        FavouriteLocation weather;
        weather.weatherData = test::lisbon();
        pages->writeWeather(std::nullopt, QStringLiteral("LIS"), weather);
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::TemperatureRole).toString(), "21" + test::deg);
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::CardTemperatureRole).toString(), "21" + test::deg);
        QCOMPARE(pages->model().get(0).value("temperature").toString(), "21" + test::deg);

        // A unit change: every text is read again.
        m_prefs->setTemperatureUnit(TempUnit::fahrenheit);
        const QString fahrenheit = role(*pages, 0, FavouriteLocationsModel::TemperatureRole).toString();
        QVERIFY2(fahrenheit != "21" + test::deg, qPrintable(fahrenheit));

        // A delete moves the rows up: row 0 is Paris, with Paris's texts.
        pages->removeLocation(QStringLiteral("l"));
        QCOMPARE(pages->count(), 1);
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::NameRole).toString(), QStringLiteral("Paris"));
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::TemperatureRole).toString(), test::deg);

        // Rebuilt: the new pages' texts.
        pages->replace({FavouriteLocation::make(place("Lisbon", "LIS"))});
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::TemperatureRole).toString(), test::deg);
        pages->writeWeather(std::nullopt, QStringLiteral("LIS"), weather);
        QCOMPARE(role(*pages, 0, FavouriteLocationsModel::TemperatureRole).toString(), fahrenheit);
    }
};

QTEST_GUILESS_MAIN(HomePagesTest)
#include "home_pages_test.moc"
