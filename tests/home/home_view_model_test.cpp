// The home view model end to end against the local gateway: pages from the device position and the saved
// places, the fallback place, the saved-places limit, deletion, search with its debounce and stale
// answers, the batch refresh over a cache, pull-to-refresh, and answers that outlive their owner.

#include "gated_weather_repo.h"
#include "home_test_bench.h"

#include "home/favourite_location.h"
#include "support/await_task.h"

#include <QSignalSpy>

using namespace kivo;
using namespace kivo::home;
using namespace kivo::test;
using namespace std::chrono_literals;
using Status = platform::LocationAuthorizationStatus;

namespace {

const platform::GeoCoordinate kLisbon{38.7223, -9.1393};
const platform::GeoCoordinate kSydney{-33.8688, 151.2093};

// Every page has weather, and it is its own place's: the local gateway names a snapshot after the code
// it was asked for.
void verifyEachPageHasItsOwnWeather(const HomeBench& bench) {
    for (const FavouriteLocation& page : bench.viewModel->favouriteLocations()) {
        const QString name = QString::fromStdString(page.location->locationName.value_or(""));
        QVERIFY2(page.weatherData.has_value(), qPrintable(name + " has no weather"));
        QCOMPARE(page.weatherData->locationName, page.location->code);
        QVERIFY2(!page.weeklyForecast(bench.now).empty(), qPrintable(name + " has no day rows"));
    }
}

PaginationInfo meta(std::optional<std::int64_t> items, std::optional<std::int64_t> pages,
                    std::optional<std::int64_t> page, std::optional<std::int64_t> size) {
    PaginationInfo info;
    info.totalItems = items;
    info.totalPages = pages;
    info.page = page;
    info.pageSize = size;
    return info;
}

} // namespace

class HomeViewModelTest : public QObject {
    Q_OBJECT

private slots:
    void pagingAfterReply_data() {
        QTest::addColumn<std::optional<PaginationInfo>>("info");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("another");
        QTest::newRow("no page information") << std::optional<PaginationInfo>() << 2 << 2 << false;
        QTest::newRow("total pages left") << std::optional(meta({}, 3, 2, {})) << 2 << 2 << true;
        QTest::newRow("last of total pages") << std::optional(meta(40, 3, 3, 8)) << 3 << 3 << false;
        QTest::newRow("17 items of the default 8 is 3 pages")
            << std::optional(meta(17, {}, 2, {})) << 2 << 2 << true;
        QTest::newRow("17 items, on page 3") << std::optional(meta(17, {}, 3, {})) << 3 << 3 << false;
        QTest::newRow("page size 0 counts as 1") << std::optional(meta(2, {}, 1, 0)) << 1 << 1 << true;
        QTest::newRow("reply without its page number")
            << std::optional(meta(16, {}, {}, 8)) << 2 << 2 << false;
        QTest::newRow("nothing to count by") << std::optional(meta({}, {}, 1, 8)) << 1 << 1 << false;
    }
    void pagingAfterReply() {
        QFETCH(std::optional<PaginationInfo>, info);
        QFETCH(int, requested);
        const SavedLocationsPaging paging = home::pagingAfterReply(info, requested);
        QTEST(paging.loadedSavedLocationPage, "page");
        QTEST(paging.hasAnotherSavedLocationPage, "another");
    }

    void devicePositionBecomesTheFirstPageBeforeTheSavedPlaces() {
        HomeBench bench;
        bench.savePlaces({QStringLiteral("Paris"), QStringLiteral("Berlin")});
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);
        QCOMPARE(bench.positions->fixRequestCount(), 1);
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());

        QCOMPARE(bench.pageNames(),
                 (QStringList{QStringLiteral("Lisbon"), QStringLiteral("Berlin"), QStringLiteral("Paris")}));
        QVERIFY(vm.hasCompletedInitialWeatherLoad());
        QVERIFY(!vm.isLoading());
        for (const FavouriteLocation& page : vm.favouriteLocations()) {
            QVERIFY(page.weatherData.has_value());
            QVERIFY(!page.hourlyForecastArrayViewModel().empty());
            QCOMPARE(page.weeklyForecast(bench.now).size(), std::size_t(15));
        }
        QVERIFY(vm.activeLocation());
        QCOMPARE(vm.activeLocation()->id, vm.favouriteLocations().front().id);
        QCOMPARE(bench.requests("info"), 3);
        QCOMPARE(bench.requests("coordinates"), 1);
        QCOMPARE(bench.analytics.events.count(QStringLiteral("Weather_North_Star_Conversion")), 1);
        QVERIFY(bench.storage->currentLocation().has_value());

        // The model QML binds to says the same.
        FavouriteLocationsModel* model = vm.favouriteLocationsModel();
        QCOMPARE(model->rowCount(), 3);
        const QVariantMap first = model->get(0);
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Lisbon"));
        QVERIFY(first.value(QStringLiteral("isCurrentLocation")).toBool());
        QVERIFY(!first.value(QStringLiteral("temperature")).toString().isEmpty());
        QVERIFY(first.value(QStringLiteral("video")).toString().endsWith(QStringLiteral(".mp4")));
        QVERIFY(!model->get(1).value(QStringLiteral("isCurrentLocation")).toBool());

        // The same position again is not delivered twice; nothing is asked again.
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());
        QCOMPARE(bench.requests("coordinates"), 1);
        QCOMPARE(bench.requests("list"), 1);
    }

    void refusedAccessWithoutPlacesShowsTheFallbackPlaceLookedUpOnce() {
        HomeBench bench;
        HomeViewModel& vm = bench.start(Status::denied);
        QCOMPARE(vm.favouriteLocations().size(), std::size_t(1));
        QVERIFY(vm.isUsingFallbackLocation());
        QVERIFY(vm.favouriteLocations().front().weatherData.has_value());
        QCOMPARE(bench.requests("coordinates"), 1);
        QVERIFY(vm.hasCompletedInitialWeatherLoad());
        // A first launch without access opens the search screen.
        QVERIFY(vm.showSearch());

        // Closing the locations screen while access is denied reloads, without a second lookup.
        vm.closeLocations();
        QVERIFY(bench.settle());
        QCOMPARE(vm.favouriteLocations().size(), std::size_t(1));
        QCOMPARE(bench.requests("coordinates"), 1);
        QVERIFY(!vm.showSearch());
    }

    void savedPlacesReplaceTheFallbackPlaceWhileAccessIsRefused() {
        HomeBench bench;
        bench.savePlaces({QStringLiteral("Madrid")});
        HomeViewModel& vm = bench.start(Status::denied);
        QCOMPARE(bench.pageNames(), QStringList{QStringLiteral("Madrid")});
        QVERIFY(!vm.isUsingFallbackLocation());
        QCOMPARE(bench.requests("coordinates"), 0);
    }

    void theNinthSavedPlaceRaisesTheLimitAlertNotCountingTheDevicePlace() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin", "Madrid", "Rome", "Vienna", "Prague", "Warsaw", "Dublin"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        QCOMPARE(vm.favouriteLocations().size(), std::size_t(9));

        vm.search(QStringLiteral("Oslo"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(vm.searchResults() && !vm.searchResults()->empty());
        vm.addSearchResult(0);
        QVERIFY(bench.settle());
        QVERIFY(vm.showSavedLocationLimitAlert());
        QCOMPARE(vm.favouriteLocations().size(), std::size_t(9));
        // The rebuilt pages keep showing the weather they had.
        QVERIFY(vm.favourite(vm.activeTabIndex())->weatherData.has_value());
    }

    void addingAPlaceShowsItsPage() {
        HomeBench bench;
        bench.savePlaces({QStringLiteral("Paris")});
        HomeViewModel& vm = bench.startAt(kLisbon);
        vm.search(QStringLiteral("Rome"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(vm.searchResults());
        vm.addSearchResult(0);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Rome", "Paris"}));
        QCOMPARE(vm.activeTabIndex(), 1);
        QCOMPARE(vm.totalNumberOfFavouriteLocations(), 3);
        QVERIFY(vm.favourite(1)->weatherData.has_value());
        QVERIFY(!vm.showSearch());
        QVERIFY(!vm.showSavedLocationLimitAlert());
    }

    void deletingMovesTheVisiblePageAsAPersonExpects() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin", "Madrid"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Madrid", "Berlin", "Paris"}));

        // The visible page is the last one: the new last page shows.
        vm.setActiveTabIndex(3);
        QVERIFY(bench.settle());
        vm.removeFavourite(QString::fromStdString(*vm.favourite(3)->location->id));
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Madrid", "Berlin"}));
        QCOMPARE(vm.activeTabIndex(), 2);
        QCOMPARE(vm.activeLocation()->location->locationName, std::optional<std::string>("Berlin"));

        // A page before the visible one: the same place stays visible.
        vm.removeFavourite(QString::fromStdString(*vm.favourite(1)->location->id));
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Berlin"}));
        QCOMPARE(vm.activeTabIndex(), 1);
        QCOMPARE(vm.activeLocation()->location->locationName, std::optional<std::string>("Berlin"));
        QCOMPARE(vm.totalNumberOfFavouriteLocations(), 2);

        // A delete the gateway refuses changes nothing here.
        const auto before = bench.pageNames();
        vm.removeFavourite(QStringLiteral("no-such-id"));
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), before);
    }

    void searchWaitsForTypingToPauseAndDropsStaleAnswers() {
        HomeBench bench;
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);
        const auto searches = [&] { return bench.requests("search"); };

        // Two characters never search.
        vm.search(QStringLiteral("Li"));
        bench.advance(1s);
        QCOMPARE(searches(), 0);

        // A burst of keystrokes searches once, for the last keyword, 0.3 s after the last one.
        vm.search(QStringLiteral("Lis"));
        bench.advance(200ms);
        vm.search(QStringLiteral("Lisb"));
        bench.advance(299ms);
        QCOMPARE(searches(), 0);
        bench.advance(1ms);
        QCOMPARE(searches(), 1);
        QCOMPARE(vm.searchKeyword(), std::optional<QString>(QStringLiteral("Lisb")));
        QVERIFY(vm.searchResults() && !vm.searchResults()->empty());
        QVERIFY(!vm.shouldShowNoResults());

        // Nothing found.
        vm.search(QStringLiteral("Qqqqzx"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(vm.shouldShowNoResults());
        QVERIFY(!vm.searchResults());

        // Clearing the field empties the results at once.
        vm.search(QString());
        QVERIFY(!vm.searchKeyword());
        QVERIFY(!vm.shouldShowNoResults());
        QCOMPARE(bench.analytics.events.count(QStringLiteral("Locations_Tap_Search")), 5);
    }

    void aNewerKeywordCancelsTheRunningSearch() {
        gatewaysim::GatewayOptions options;
        std::string problem;
        QVERIFY(options.faults.apply("latency", "300", &problem));
        HomeBench bench(options);
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);

        vm.search(QStringLiteral("Madr"));
        bench.scheduler.advance(HomeViewModel::kSearchDebounce);
        QTRY_COMPARE(bench.requests("search"), 1);
        // The user types on while the first answer is still on its way.
        vm.search(QStringLiteral("Berl"));
        bench.scheduler.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(bench.settle());
        QCOMPARE(vm.searchKeyword(), std::optional<QString>(QStringLiteral("Berl")));
        QVERIFY(vm.searchResults());
        QCOMPARE(vm.searchResults()->front().locationName, std::optional<std::string>("Berlin"));

        // Clearing while a search runs: it ends without raising "no results".
        vm.search(QStringLiteral("Vien"));
        bench.scheduler.advance(HomeViewModel::kSearchDebounce);
        vm.search(QString());
        QVERIFY(bench.settle());
        QVERIFY(!vm.searchKeyword());
        QVERIFY(!vm.shouldShowNoResults());
    }

    void freshCachedPagesAreNotAskedAgainAndOnlyTheExpiredOneIs() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        {
            HomeViewModel& vm = bench.startAt(kLisbon);
            QCOMPARE(vm.favouriteLocations().size(), std::size_t(3));
        }
        QCOMPARE(bench.requests("info"), 3);

        // Every page fresh: reloading asks for no weather at all.
        HomeViewModel& vm = *bench.viewModel;
        vm.loadSavedLocations({});
        QVERIFY(bench.settle());
        QCOMPARE(bench.requests("info"), 3);
        QVERIFY(!vm.isLoading());

        // One page's snapshot expired: only that page is asked for, and every page shows at once.
        const QString paris = *vm.favourite(2)->code();
        WeatherData stale = *bench.weatherRepo->cachedWeatherData(paris);
        stale.expires = "2026-06-20T11:00:00.000+0000";
        bench.putCached(paris, stale);
        vm.loadSavedLocations({});
        QVERIFY(bench.settle());
        QCOMPARE(bench.requests("info"), 4);
        QCOMPARE(bench.requests("daily"), 4);
        for (const FavouriteLocation& page : vm.favouriteLocations())
            QVERIFY(page.weatherData.has_value());
    }

    void pullToRefreshChangesNothingUntilApplied() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        QSignalSpy weatherToggles(&vm, &HomeViewModel::weatherChanged);
        const std::vector<FavouriteLocation> before = vm.favouriteLocations();
        bench.gateway.server().clock().advance(3'600'000);

        // Offline: nothing is asked; the notice shows only when the screen applies the result.
        bench.connectivity->setOnline(false);
        QVERIFY(bench.settle());
        vm.setShouldShowNoInternetView(false);
        const auto infoBefore = bench.requests("info");
        bench.refresh();
        QCOMPARE(bench.requests("info"), infoBefore);
        QVERIFY(!vm.shouldShowNoInternetView());
        vm.applyPendingWeatherRefresh();
        QVERIFY(vm.shouldShowNoInternetView());

        // Online: every page is asked afresh, held, then written together.
        bench.connectivity->setOnline(true);
        QVERIFY(bench.settle());
        QVERIFY(!vm.shouldShowNoInternetView());
        weatherToggles.clear();
        bench.refresh();
        QCOMPARE(bench.requests("info"), infoBefore + 2);
        QCOMPARE(vm.favouriteLocations()[0].weatherData, before[0].weatherData);
        QCOMPARE(weatherToggles.count(), 0);
        vm.applyPendingWeatherRefresh();
        QCOMPARE(weatherToggles.count(), 1);
        QVERIFY(vm.favouriteLocations()[0].weatherData != before[0].weatherData);
        QVERIFY(vm.favouriteLocations()[1].weatherData != before[1].weatherData);
        QVERIFY(vm.pendingWeatherRefresh().locations.empty());
        // A forced refresh is no conversion.
        QCOMPARE(bench.analytics.events.count(QStringLiteral("Weather_North_Star_Conversion")), 1);
        QCOMPARE(bench.analytics.events.count(QStringLiteral("Home_Refresh_Weather")), 2);
    }

    void swipingToAPageWithoutWeatherFetchesItOnce() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        bench.analytics.take();

        // Same index twice: reported twice, nothing fetched.
        const auto info = bench.requests("info");
        vm.setActiveTabIndex(0);
        vm.setActiveTabIndex(0);
        QCOMPARE(bench.analytics.take(), (QStringList{"Home_Tap_Swipe", "Home_Tap_Swipe"}));
        QVERIFY(bench.settle());
        QCOMPARE(bench.requests("info"), info);
    }

    void answersInAnyOrderAreStoredInPageOrderAndTheVisiblePageFirst() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse, gated);
        bench.positions->deliver(kLisbon);
        QTRY_COMPARE(gated->waiting(), 3);
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Berlin", "Paris"}));
        const auto codes = [&] {
            QStringList out;
            for (const FavouriteLocation& page : vm.favouriteLocations())
                out << *page.code();
            return out;
        }();

        // Page 2 answers first: nothing shows until the batch ends.
        gated->open(codes[2]);
        QTRY_COMPARE(gated->waiting(), 2);
        QTRY_VERIFY(bench.weatherRepo->cachedWeatherData(codes[2]).has_value());
        bench.drain();
        QVERIFY(!vm.favourite(2)->weatherData);
        QVERIFY(vm.isLoading());
        // The visible page shows as soon as its own answer is in, before the rest.
        gated->open(codes[0]);
        QTRY_VERIFY(vm.favourite(0)->weatherData.has_value());
        QVERIFY(vm.hasCompletedInitialWeatherLoad());
        QVERIFY(!vm.favourite(2)->weatherData);
        // The last answer ends the batch; every page is written at its own place.
        gated->open(codes[1]);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Berlin", "Paris"}));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(vm.favourite(i)->weatherData->locationName,
                     std::optional<std::string>(codes[i].toStdString()));
        QVERIFY(!vm.isLoading());
    }

    // The device's city saved as well: at the first launch the saved places' batch is still under way
    // when the device page goes in front, and both batches answer after it; at the next launch every
    // page is filled from the cache at once. Either way each page shows its own place's weather, and
    // the two pages of the device's city both have it.
    void aDevicePlaceAlsoSavedKeepsEveryPagesOwnWeather() {
        HomeBench bench;
        bench.savePlaces({"Tokyo", "Reykjavik", "Sydney", "Mumbai"});
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        HomeViewModel& vm = bench.launch(Status::notDetermined, gated);
        QTRY_COMPARE(gated->waiting(), 4);
        QCOMPARE(bench.pageNames(), (QStringList{"Mumbai", "Sydney", "Reykjav\u00edk", "Tokyo"}));

        bench.authorization->setStatus(Status::authorizedWhenInUse);
        bench.positions->deliver(kSydney);
        QTRY_COMPARE(gated->waiting(), 9);
        QCOMPARE(bench.pageNames(), (QStringList{"Sydney", "Mumbai", "Sydney", "Reykjav\u00edk", "Tokyo"}));
        gated->openAll();
        QVERIFY(bench.settle());
        verifyEachPageHasItsOwnWeather(bench);
        QCOMPARE(vm.activeTabIndex(), 0);
        QVERIFY(vm.activeLocation() && vm.activeLocation()->weatherData);
        QCOMPARE(vm.favouriteLocationsModel()->get(0).value("name").toString(), QStringLiteral("Sydney"));
        QVERIFY(vm.favouriteLocationsModel()->get(0).value("isCurrentLocation").toBool());

        HomeViewModel& again = bench.launch(Status::authorizedWhenInUse);
        bench.positions->deliver(kSydney);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Sydney", "Mumbai", "Sydney", "Reykjav\u00edk", "Tokyo"}));
        verifyEachPageHasItsOwnWeather(bench);
        QVERIFY(again.hasCompletedInitialWeatherLoad());
    }

    // A pull-to-refresh still waiting for its answers while a place is deleted and another added: the
    // page list is rebuilt under it, and its results go to the places they were fetched for.
    void aRefreshOutlivedByADeleteAndAnAddWritesOnlyItsOwnPlaces() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin", "Madrid"});
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        gated->openAll();
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse, gated);
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Madrid", "Berlin", "Paris"}));

        gated->closeAll();
        QSignalSpy finished(&vm, &HomeViewModel::refreshFinished);
        vm.startRefresh();
        QTRY_COMPARE(gated->waiting(), 4);

        vm.removeFavourite(QString::fromStdString(*vm.favourite(1)->location->id));
        QTRY_COMPARE(bench.pageNames(), (QStringList{"Lisbon", "Berlin", "Paris"}));
        vm.search(QStringLiteral("Rome"));
        bench.scheduler.advance(HomeViewModel::kSearchDebounce);
        QTRY_VERIFY(vm.searchResults().has_value());
        vm.addSearchResult(0);
        QTRY_COMPARE(bench.pageNames(), (QStringList{"Lisbon", "Rome", "Berlin", "Paris"}));

        gated->openAll();
        QTRY_COMPARE(finished.count(), 1);
        vm.applyPendingWeatherRefresh();
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Rome", "Berlin", "Paris"}));
        verifyEachPageHasItsOwnWeather(bench);
        QCOMPARE(vm.activeLocation()->location->locationName, std::optional<std::string>("Rome"));
    }

    // The app opened again after the pages were loaded once, with the network gone, the gateway stopped
    // or failing: the kept list's pages show with their cached weather, expired as it is, under the
    // notice with the time of the oldest snapshot, and everything loads again once the network or the
    // gateway is back. A request the gateway refuses is not that case: the alert of an empty screen.
    void theKeptPagesShowWhenTheGatewayCannotBeReached_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("keptPages");
        QTest::newRow("network gone") << "offline" << true;
        QTest::newRow("gateway stopped") << "stopped" << true;
        QTest::newRow("gateway answers 500") << "status=all:500" << true;
        QTest::newRow("gateway refuses the list (401)") << "status=list:401" << false;
    }
    void theKeptPagesShowWhenTheGatewayCannotBeReached() {
        QFETCH(QString, fault);
        QFETCH(bool, keptPages);
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        bench.startAt(kLisbon);
        const QStringList pages{"Lisbon", "Berlin", "Paris"};
        QCOMPARE(bench.pageNames(), pages);
        const QDateTime firstLoad = bench.now;

        // Three hours later, with the snapshots expired and the place lookup stale.
        bench.now = bench.now.addSecs(3 * 3600);
        bench.gateway.server().clock().advance(3 * 3600 * 1000);
        // Without a network the gateway cannot be reached either.
        if (fault == QLatin1String("offline") || fault == QLatin1String("stopped"))
            bench.gateway.stop();
        else
            QVERIFY(bench.setFaults(fault.toStdString()));
        bench.connectivity->setOnline(fault != QLatin1String("offline"));

        HomeViewModel& vm = bench.launch(Status::authorizedWhenInUse);
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());
        if (!keptPages) {
            QVERIFY(vm.favouriteLocations().empty());
            QVERIFY(vm.showLocationsViewAlert());
            return;
        }
        QVERIFY(vm.hasCompletedInitialWeatherLoad());
        QVERIFY(!vm.isLoading());
        QCOMPARE(bench.pageNames(), pages);
        verifyEachPageHasItsOwnWeather(bench);
        QVERIFY(vm.isShowingKeptPages());
        QVERIFY(!vm.showLocationsViewAlert());
        QVERIFY(vm.shouldShowNoInternetView());
        QCOMPARE(vm.message().type, NoInternetMessageType::refresh);
        QCOMPARE(vm.message().timeOfLastUpdate, std::optional<QDateTime>(firstLoad));
        QCOMPARE(vm.message().serviceUnreachable, fault != QLatin1String("offline"));
        QVERIFY2(vm.noInternetText().contains(QStringLiteral("last updated at")),
                 qPrintable(vm.noInternetText()));
        QCOMPARE(lastUpdatedText(vm.favourite(0)->updatedAt, bench.now).isEmpty(), false);

        // Back: the connectivity change reloads by itself; a failing gateway waits for a pull.
        if (fault == QLatin1String("offline") || fault == QLatin1String("stopped"))
            QVERIFY(bench.gateway.start());
        if (fault == QLatin1String("offline")) {
            bench.connectivity->setOnline(true);
        } else {
            if (fault != QLatin1String("stopped"))
                QVERIFY(bench.setFaults("reset"));
            bench.refresh();
        }
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), pages);
        verifyEachPageHasItsOwnWeather(bench);
        QVERIFY(!vm.isShowingKeptPages());
        QVERIFY(!vm.shouldShowNoInternetView());
        QCOMPARE(vm.message(), NoInternetMessage{});
        QCOMPARE(vm.favourite(0)->updatedAt, std::optional<QDateTime>(bench.now));
        QCOMPARE(vm.favourite(2)->updatedAt, std::optional<QDateTime>(bench.now));
    }

    // The kept list follows the user's changes: a deleted place leaves it at once, an added one joins it
    // with the next list the gateway gives.
    void theKeptListFollowsDeletesAndAdds() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        SavedLocationsCache kept(WeatherRepo::openCache());
        const auto keptNames = [&] {
            QStringList names;
            for (const Location& location : kept.load().value_or(std::vector<Location>{}))
                names << QString::fromStdString(location.locationName.value_or(""));
            return names;
        };
        QCOMPARE(keptNames(), (QStringList{"Berlin", "Paris"}));
        vm.removeFavourite(QString::fromStdString(*vm.favourite(1)->location->id));
        QVERIFY(bench.settle());
        QCOMPARE(keptNames(), QStringList{"Paris"});
        vm.search(QStringLiteral("Rome"));
        bench.advance(HomeViewModel::kSearchDebounce);
        vm.addSearchResult(0);
        QVERIFY(bench.settle());
        QCOMPARE(keptNames(), (QStringList{"Rome", "Paris"}));
    }

    // Only the chain of the page on screen asks ahead of the others, and only when that page is shown
    // on its own answer; a pull-to-refresh shows everything together, so nothing goes first.
    void onlyThePageOnScreenAsksAhead() {
        using P = RequestPriority;
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse, gated);
        bench.positions->deliver(kLisbon);
        QTRY_COMPARE(gated->waiting(), 3);
        QStringList codes;
        for (const FavouriteLocation& page : vm.favouriteLocations())
            codes << *page.code();
        QVERIFY(gated->priorities ==
                (std::map<QString, P>{{codes[0], P::high}, {codes[1], P::normal}, {codes[2], P::normal}}));
        // One at a time, each waited for, as the gate's waiters expect.
        for (int i = 0; i < 3; ++i) {
            gated->open(codes[i]);
            QTRY_COMPARE(gated->waiting(), 2 - i);
        }
        QVERIFY(bench.settle());

        bench.refresh();
        QVERIFY(gated->priorities ==
                (std::map<QString, P>{{codes[0], P::normal}, {codes[1], P::normal}, {codes[2], P::normal}}));

        vm.setActiveTabIndex(1);
        QVERIFY(bench.settle());
        awaitTask([](HomeViewModel& vm) -> QCoro::Task<bool> {
            co_await vm.refreshWeather(true, false, false);
            co_return true;
        }(vm));
        QVERIFY(gated->priorities ==
                (std::map<QString, P>{{codes[0], P::normal}, {codes[1], P::high}, {codes[2], P::normal}}));
    }

    // A fix that comes in while the place of an earlier one is being looked up is kept, and looked up once
    // that lookup ends: the device page shows the newest position's own place, not the cached place of the
    // earlier fix. A fix within the same kilometre is the same place to the gateway and asks nothing more.
    void theNewestFixIsResolvedAfterALookupUnderWay_data() {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("lookups");
        QTest::newRow("moved to another city") << kSydney.latitude << kSydney.longitude << "Sydney" << 2;
        QTest::newRow("moved a few metres") << 38.7224 << -9.1392 << "Lisbon" << 1;
    }
    void theNewestFixIsResolvedAfterALookupUnderWay() {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, place);
        QFETCH(int, lookups);
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse);
        // Answers take a while, so the second fix surely comes while the first one's place is looked up.
        QVERIFY(bench.setFaults("latency=400"));
        bench.positions->deliver(kLisbon);
        QTRY_VERIFY(bench.currentLocationRepo->pendingRequest());
        bench.positions->deliver({latitude, longitude});
        QTRY_VERIFY(bench.requests("coordinates") == 1);
        QVERIFY(bench.setFaults("reset"));
        QVERIFY(bench.settle());

        QCOMPARE(bench.pageNames(), (QStringList{place, "Paris"}));
        QCOMPARE(bench.requests("coordinates"), lookups);
        verifyEachPageHasItsOwnWeather(bench);
        QCOMPARE(bench.storage->currentLocation()->locationName, std::optional(place.toStdString()));
        QVERIFY(vm.activeLocation() && vm.activeLocation()->location);
        QCOMPARE(vm.activeLocation()->location->locationName, std::optional(place.toStdString()));

        // Within the ten minutes, the first position again is looked up again: the place cached is the
        // newest position's.
        if (lookups == 2) {
            bench.positions->deliver(kLisbon);
            QVERIFY(bench.settle());
            QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris"}));
            QCOMPARE(bench.requests("coordinates"), 3);
        }
    }

    // The last page deleted while the batch that loads it is still running: when the batch ends there is
    // no page, and the index stays 0 (no page) without a swipe event or a change of the index.
    void aBatchThatEndsWithNoPageLeftSendsNoSwipe() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        HomeViewModel& vm = bench.launch(Status::notDetermined, gated);
        QTRY_COMPARE(gated->waiting(), 1);
        QCOMPARE(bench.pageNames(), QStringList{"Paris"});
        vm.removeFavourite(QString::fromStdString(*vm.favourite(0)->location->id));
        QTRY_VERIFY(vm.favouriteLocations().empty());
        QCOMPARE(vm.activeTabIndex(), 0);
        bench.analytics.take();
        QSignalSpy indexChanges(&vm, &HomeViewModel::activeTabIndexChanged);

        gated->openAll();
        QVERIFY(bench.settle());
        QCOMPARE(vm.activeTabIndex(), 0);
        QCOMPARE(indexChanges.count(), 0);
        QVERIFY2(!bench.analytics.events.contains(QStringLiteral("Home_Tap_Swipe")),
                 qPrintable(bench.analytics.events.join(u' ')));
        QVERIFY(!vm.activeLocation());
    }

    // Nothing to show once everything was tried: location use granted but no position (the fix fails),
    // or refused with the fallback place not found, and nothing saved. The view model says there are no
    // places rather than leaving the screen waiting, and a place added ends it.
    void withoutAPositionOrASavedPlaceThereAreNoPlaces_data() {
        QTest::addColumn<bool>("granted");
        QTest::newRow("the fix fails") << true;
        QTest::newRow("access refused, fallback place not found") << false;
    }
    void withoutAPositionOrASavedPlaceThereAreNoPlaces() {
        QFETCH(bool, granted);
        HomeBench bench;
        if (!granted)
            QVERIFY(bench.setFaults("status=coordinates:500"));
        HomeViewModel& vm = bench.start(granted ? Status::authorizedWhenInUse : Status::denied);
        if (granted) {
            // Still waiting for the position: nothing is concluded yet.
            QVERIFY(!vm.hasNoPlaces());
            bench.positions->fail();
        }
        QVERIFY(bench.settle());
        QVERIFY(vm.favouriteLocations().empty());
        QVERIFY(vm.hasNoPlaces());
        QVERIFY(vm.hasCompletedInitialWeatherLoad());
        QVERIFY(!vm.isLoading());
        QVERIFY(!vm.showLocationsViewAlert());

        QVERIFY(bench.setFaults("reset"));
        vm.search(QStringLiteral("Rome"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(vm.searchResults());
        vm.addSearchResult(0);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames().last(), QStringLiteral("Rome"));
        QVERIFY(!vm.hasNoPlaces());
    }

    // A pull-to-refresh that could not refresh says so for a few seconds; the pages keep what they showed.
    // One that worked says nothing.
    void aFailedPullSaysSoBriefly_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        const QString none = QStringLiteral("The weather could not be refreshed.");
        QTest::newRow("gateway answers 500") << "status=all:500" << none;
        QTest::newRow("gateway stopped") << "stopped" << none;
        QTest::newRow("network gone") << "offline" << none;
        QTest::newRow("one page fails") << "one page"
                                        << "Some places could not be refreshed.";
        QTest::newRow("every page refreshed") << ""
                                              << "";
    }
    void aFailedPullSaysSoBriefly() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        HomeBench bench;
        bench.savePlaces({"Paris"});
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        gated->openAll();
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse, gated);
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris"}));
        const std::vector<FavouriteLocation> before = vm.favouriteLocations();
        bench.gateway.server().clock().advance(3'600'000);

        if (fault == QLatin1String("stopped")) {
            bench.urlSession.clearConnectionCache();
            bench.gateway.stop();
        } else if (fault == QLatin1String("offline")) {
            bench.connectivity->setOnline(false);
            QVERIFY(bench.settle());
        } else if (fault.startsWith(QLatin1String("status"))) {
            QVERIFY(bench.setFaults(fault.toStdString()));
        }
        QSignalSpy finished(&vm, &HomeViewModel::refreshFinished);
        if (fault == QLatin1String("one page")) {
            // The device page answers, then the gateway fails the saved place's.
            gated->closeAll();
            vm.startRefresh();
            QTRY_COMPARE(gated->waiting(), 2);
            gated->open(*before[0].code());
            QTRY_COMPARE(gated->waiting(), 1);
            QTRY_VERIFY(bench.weatherRepo->cachedWeatherData(*before[0].code()) != before[0].weatherData);
            QVERIFY(bench.setFaults("status=all:500"));
            gated->openAll();
            QTRY_COMPARE(finished.count(), 1);
        } else {
            bench.refresh();
        }
        QVERIFY(vm.transientMessage().isEmpty()); // the indicator is still turning
        vm.applyPendingWeatherRefresh();
        QCOMPARE(vm.transientMessage(), message);
        if (message.isEmpty())
            return;
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris"}));
        const int kept = fault == QLatin1String("one page") ? 1 : 0;
        for (std::size_t i = std::size_t(kept); i < before.size(); ++i)
            QCOMPARE(vm.favouriteLocations()[i].weatherData, before[i].weatherData);
        bench.scheduler.advance(HomeViewModel::kTransientMessageLifetime - std::chrono::milliseconds(1));
        QCOMPARE(vm.transientMessage(), message);
        bench.scheduler.advance(std::chrono::milliseconds(1));
        QVERIFY(vm.transientMessage().isEmpty());
    }

    // The kept pages shown because the gateway cannot be reached, and a pull while it still cannot: the
    // pages and the notice stay, and the pull says it did not work.
    void aPullOverTheKeptPagesThatStillFailsSaysSo() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        bench.startAt(kLisbon);
        bench.urlSession.clearConnectionCache();
        bench.gateway.stop();
        HomeViewModel& vm = bench.launch(Status::authorizedWhenInUse);
        bench.positions->deliver(kLisbon);
        QVERIFY(bench.settle());
        QVERIFY(vm.isShowingKeptPages());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris"}));

        bench.refresh();
        vm.applyPendingWeatherRefresh();
        QCOMPARE(vm.transientMessage(), QStringLiteral("The weather could not be refreshed."));
        QVERIFY(vm.isShowingKeptPages());
        QVERIFY(vm.shouldShowNoInternetView());
        QCOMPARE(bench.pageNames(), (QStringList{"Lisbon", "Paris"}));
    }

    // Adding or deleting a place while the gateway cannot be reached fails visibly: a short message, the
    // pages and the kept list as they were, and nothing sent later when the gateway is back.
    void anAddOrADeleteThatCannotReachTheGatewayFailsVisibly_data() {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<QString>("fault");
        for (const bool adding : {true, false}) {
            for (const char* fault : {"offline", "stopped", "status=all:503"})
                QTest::addRow("%s, %s", adding ? "add" : "delete", fault)
                    << adding << QString::fromLatin1(fault);
        }
    }
    void anAddOrADeleteThatCannotReachTheGatewayFailsVisibly() {
        QFETCH(bool, adding);
        QFETCH(QString, fault);
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        const QStringList pages{"Lisbon", "Berlin", "Paris"};
        QCOMPARE(bench.pageNames(), pages);
        vm.setActiveTabIndex(2);
        QVERIFY(bench.settle());
        vm.search(QStringLiteral("Rome"));
        bench.advance(HomeViewModel::kSearchDebounce);
        QVERIFY(vm.searchResults());
        vm.setShowSearch(true);
        SavedLocationsCache keptList(WeatherRepo::openCache());
        const std::optional<std::vector<Location>> keptBefore = keptList.load();
        QVERIFY(keptBefore && keptBefore->size() == 2);
        const auto changes = [&] { return bench.requests("save") + bench.requests("delete"); };

        // Without a network the gateway cannot be reached either.
        if (fault == QLatin1String("stopped") || fault == QLatin1String("offline")) {
            bench.urlSession.clearConnectionCache();
            bench.gateway.stop();
        } else {
            QVERIFY(bench.setFaults(fault.toStdString()));
        }
        bench.connectivity->setOnline(fault != QLatin1String("offline"));
        if (adding)
            vm.addSearchResult(0);
        else
            vm.removeFavourite(QString::fromStdString(*vm.favourite(1)->location->id));
        QVERIFY(bench.settle());

        QCOMPARE(vm.transientMessage(),
                 adding ? QStringLiteral("The place could not be added. Please try again.")
                        : QStringLiteral("The place could not be deleted. Please try again."));
        QCOMPARE(bench.pageNames(), pages);
        QCOMPARE(vm.activeTabIndex(), 2);
        QVERIFY(vm.showSearch()); // the locations screen stays, so the person can try again
        QVERIFY(keptList.load() == keptBefore);

        // Back: nothing was kept to send later.
        if (fault == QLatin1String("stopped") || fault == QLatin1String("offline"))
            QVERIFY(bench.gateway.start());
        QVERIFY(bench.setFaults("reset"));
        const auto changesAtReturn = changes();
        bench.connectivity->setOnline(true);
        QVERIFY(bench.settle());
        bench.advance(HomeViewModel::kTransientMessageLifetime);
        QVERIFY(vm.transientMessage().isEmpty());
        QCOMPARE(changes(), changesAtReturn);
        vm.loadSavedLocations({});
        QVERIFY(bench.settle());
        QCOMPARE(bench.pageNames(), pages);
    }

    void answersThatOutliveTheViewModelDoNothing() {
        gatewaysim::GatewayOptions options;
        std::string problem;
        QVERIFY(options.faults.apply("latency", "200", &problem));
        HomeBench bench(options);
        bench.savePlaces({"Paris", "Berlin"});
        bench.start(Status::authorizedWhenInUse);
        bench.positions->deliver(kLisbon);
        // The batch is on the wire when the view model goes.
        QTRY_VERIFY(bench.requests("info") > 0);
        bench.viewModel.reset();
        QTRY_VERIFY_WITH_TIMEOUT(bench.weatherRepo->pendingRequests().empty(), 30000);
    }

    void aSwipeMarksTheSwipeUntilFourSecondsAfterTheLatest() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        QVERIFY(!vm.userSwipped());

        vm.markUserSwipe();
        QVERIFY(vm.userSwipped());
        bench.scheduler.advance(std::chrono::milliseconds(3000));
        // A second swipe keeps the marker up for its own four seconds.
        vm.markUserSwipe();
        bench.scheduler.advance(std::chrono::milliseconds(1500));
        QVERIFY(vm.userSwipped());
        bench.scheduler.advance(std::chrono::milliseconds(2499));
        QVERIFY(vm.userSwipped());
        bench.scheduler.advance(std::chrono::milliseconds(1));
        QVERIFY(!vm.userSwipped());
    }

    void theDetailModelsShowThePageAsItIsNow() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        const FavouriteLocation page = *vm.favourite(0);
        QVERIFY(page.weatherData && page.weatherData->dailyForecast && page.weatherData->hourlyForecast);

        std::unique_ptr<DailyViewModel> daily(vm.makeDailyViewModel(0, 3));
        QCOMPARE(daily->activeTabIndex(), 3);
        QCOMPARE(daily->count(), int(page.weatherData->dailyForecast->forecast.daily.size()));
        QCOMPARE(daily->cachedData(), page.weatherData);
        std::unique_ptr<HourlyViewModel> hourly(vm.makeHourlyViewModel(0, 2));
        QCOMPARE(hourly->activeTabIndex(), 2);
        QCOMPARE(hourly->count(), int(page.weatherData->hourlyForecast->forecast.hourly.size()));
        QVERIFY(!daily->parent() && !hourly->parent());

        // Without such a page the sheets are empty; the day index falls back to 0, the hour's stays.
        std::unique_ptr<DailyViewModel> noDays(vm.makeDailyViewModel(7, 3));
        QCOMPARE(noDays->count(), 0);
        QCOMPARE(noDays->activeTabIndex(), 0);
        std::unique_ptr<HourlyViewModel> noHours(vm.makeHourlyViewModel(-1, 3));
        QCOMPARE(noHours->count(), 0);
        QCOMPARE(noHours->activeTabIndex(), 3);
    }
};

QTEST_GUILESS_MAIN(HomeViewModelTest)
#include "home_view_model_test.moc"
