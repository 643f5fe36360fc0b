// The home screen over the real home view model, the local gateway in-process and virtual time: the page
// indicator, the pages' states (content, loading, offline), the empty screen, the alert, paging with the
// swipe marker, pull-to-refresh and opening the detail sheets.

#include "gated_weather_repo.h"
#include "home_test_bench.h"
#include "screen_support.h"

#include <QImage>
#include <QPointer>
#include <QQmlComponent>
#include <QSignalSpy>

#include <set>

// The Home and Background QML modules are linked statically, so their plugins must be imported for
// HomeView.qml and its imports to load.
Q_IMPORT_QML_PLUGIN(Kivo_HomePlugin)
Q_IMPORT_QML_PLUGIN(Kivo_BackgroundPlugin)

using namespace kivo;
using namespace kivo::home;
using namespace kivo::test;
using Status = platform::LocationAuthorizationStatus;

namespace {

// The device position that startAt hands the bench when it runs with location use.
const platform::GeoCoordinate kLisbon{38.7223, -9.1393};

QUrl homeUrl() {
    // HomeView is loaded from the resources of the Kivo.Home module, not from the test directory.
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Kivo/Home/HomeView.qml"));
}

// By default a phone-sized 390x844 window; the view model is handed to the root as its initial
// viewModel property.
std::unique_ptr<QQuickView> showHome(HomeViewModel& vm, QSize size = {390, 844}) {
    return showQml(homeUrl(), {{QStringLiteral("viewModel"), QVariant::fromValue(&vm)}}, size);
}

QString textOf(QQuickItem* item) {
    // A missing item yields "<missing>" rather than a crash, so a failed comparison prints
    // something readable.
    return item ? item->property("text").toString() : QStringLiteral("<missing>");
}

// The one visible item named `name` inside the page that is on screen.
QQuickItem* onVisiblePage(QQuickView& view, const QString& name) {
    QQuickItem* pager = findItem(view, "homePager");
    // The pager's left edge is the reference for the page on screen; with no pager, 0 is used.
    const qreal left = pager ? pager->mapToScene({0, 0}).x() : 0;
    for (QQuickItem* page : visibleItems(view, QStringLiteral("weatherForecastView"))) {
        // A page whose left edge lies more than 1 px away from the pager's is a neighbour, built
        // but not on screen.
        if (qAbs(page->mapToScene({0, 0}).x() - left) > 1)
            continue;
        // The first visible match on the first page that is on screen wins; hidden copies, such as
        // those in a placeholder, are skipped.
        for (QQuickItem* item : allIn(page, name))
            if (item->isVisible())
                return item;
    }
    return nullptr;
}

QStringList visibleTexts(QQuickItem* within, const QString& name) {
    QStringList texts;
    // A null container gives an empty list, which makes the comparison fail instead of crashing.
    if (!within)
        return texts;
    for (QQuickItem* item : allIn(within, name))
        if (item->isVisible())
            texts << item->property("text").toString();
    return texts;
}

} // namespace

class HomeScreenTest : public QObject {
    Q_OBJECT

private slots:
    void theFirstDotIsTheLocationSymbolWhenLocationUseIsAuthorized_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("symbol");
        // The status goes through the table as an int and is cast back with Status(status) when it
        // is used.
        QTest::newRow("authorized") << int(Status::authorizedWhenInUse) << true;
        QTest::newRow("denied") << int(Status::denied) << false;
    }
    void theFirstDotIsTheLocationSymbolWhenLocationUseIsAuthorized() {
        QFETCH(int, status);
        QFETCH(bool, symbol);
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        HomeViewModel& vm = bench.startAt(kLisbon, Status(status));
        // At least two pages are required so that both dot 0 and dot 1 exist.
        QVERIFY(vm.favouriteLocationsModel()->count() >= 2);

        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* indicator = findItem(*view, "pageIndicator");
        QVERIFY(indicator);
        // One dot per row of the favourite locations model.
        QCOMPARE(indicator->property("count").toInt(), vm.favouriteLocationsModel()->count());
        QQuickItem* first = findIn(indicator, QStringLiteral("pageDot0"));
        QQuickItem* second = findIn(indicator, QStringLiteral("pageDot1"));
        QVERIFY(first && second);
        // Only the first dot depends on authorization; the second is a plain dot in both rows.
        QCOMPARE(first->property("isSymbol").toBool(), symbol);
        QVERIFY(!second->property("isSymbol").toBool());
    }

    void aPageShowsItsHeaderCardsAndTiles() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        QVERIFY(vm.favourite(0) && vm.favourite(0)->weatherData);

        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        QCOMPARE(textOf(onVisiblePage(*view, QStringLiteral("placeName"))), QStringLiteral("Lisbon"));
        const QString temperature = textOf(onVisiblePage(*view, QStringLiteral("temperature")));
        // The temperature must end in the degree sign U+00B0 with at least one character before
        // it, so a lone sign fails.
        QVERIFY2(temperature.endsWith(QChar(0x00B0)) && temperature.size() > 1, qPrintable(temperature));
        QVERIFY(!textOf(onVisiblePage(*view, QStringLiteral("conditionText"))).isEmpty());
        QVERIFY(!onVisiblePage(*view, QStringLiteral("loadingPlaceholder")));
        QVERIFY(!onVisiblePage(*view, QStringLiteral("noInternetBanner")));

        QQuickItem* hourly = onVisiblePage(*view, QStringLiteral("hourlyCard"));
        QVERIFY(hourly);
        QCOMPARE(visibleTexts(hourly, QStringLiteral("cardTitle")),
                 QStringList{QStringLiteral("Hourly Forecast")});
        // Polled, because the strip's cells are built after the card itself.
        QTRY_VERIFY(findIn(hourly, QStringLiteral("hourCell0")));
        QCOMPARE(textOf(findIn(findIn(hourly, QStringLiteral("hourCell0")), QStringLiteral("hourLabel"))),
                 QStringLiteral("Now"));

        QQuickItem* week = onVisiblePage(*view, QStringLiteral("weekCard"));
        QVERIFY(week);
        // The week card lists one row for each entry that weeklyForecast returns for the view
        // model's current time.
        const int days = int(vm.favourite(0)->weeklyForecast(vm.currentTime()).size());
        QVERIFY(days > 0);
        QCOMPARE(week->property("listedRows").toInt(), days);
        QCOMPARE(visibleTexts(week, QStringLiteral("dayLabel")).first(), QStringLiteral("Today"));

        QQuickItem* tiles = onVisiblePage(*view, QStringLiteral("currentTiles"));
        QVERIFY(tiles);
        // The current conditions grid has ten tiles.
        QCOMPARE(tiles->property("tileCount").toInt(), 10);
    }

    // The device page goes in front of the saved places while the pager shows them, and the batches
    // answer afterwards: every page then shows the place of its own row, with that place's weather.
    void everyPageShowsItsOwnRowAfterThePagesMoved() {
        HomeBench bench;
        bench.savePlaces({"Tokyo", "Sydney", "Mumbai"});
        // The gate wraps the bench's own repository, so loads held here reach the same in-process
        // gateway once released.
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        HomeViewModel& vm = bench.launch(Status::notDetermined, gated);
        // Without location use yet, the three saved places issue the first 3 loads, all held at
        // the gate.
        QTRY_COMPARE(gated->waiting(), 3);
        auto view = showHome(vm);
        QVERIFY(view);

        bench.authorization->setStatus(Status::authorizedWhenInUse);
        bench.positions->deliver({-33.8688, 151.2093});
        // Authorization and a position at the Sydney coordinates add a device page; the loads held
        // rise from 3 to 7 before any answer comes.
        QTRY_COMPARE(gated->waiting(), 7);
        gated->openAll();
        QVERIFY(bench.settle());
        // The device page at the Sydney coordinates goes first, so "Sydney" is named both at index
        // 0 and at index 2.
        QCOMPARE(bench.pageNames(), (QStringList{"Sydney", "Mumbai", "Sydney", "Tokyo"}));

        for (int i = 0; i < 4; ++i) {
            // Each page is chosen through the view model; the name and temperature are then read
            // from its own row and compared with what the screen shows.
            vm.setActiveTabIndex(i);
            QVERIFY(bench.settle());
            const QString name = vm.favouriteLocationsModel()->get(i).value("name").toString();
            QTRY_COMPARE(textOf(onVisiblePage(*view, QStringLiteral("placeName"))), name);
            QVERIFY2(onVisiblePage(*view, QStringLiteral("currentTiles")), qPrintable(name));
            const QString temperature = textOf(onVisiblePage(*view, QStringLiteral("temperature")));
            QCOMPARE(temperature, vm.favouriteLocationsModel()->get(i).value("temperature").toString());
        }
    }

    void theLoadingPageShowsPlaceholders() {
        HomeBench bench;
        auto gated = std::make_shared<GatedWeatherRepo>(bench.weatherRepo);
        // start() rather than startAt(), so the position is delivered separately afterwards.
        HomeViewModel& vm = bench.start(Status::authorizedWhenInUse, gated);
        bench.positions->deliver(kLisbon);
        // Once at least one load is parked at the gate, the page has a location but no weather
        // yet, and the view model stays in its loading state.
        QTRY_VERIFY(gated->waiting() > 0);
        bench.drain();
        QVERIFY(vm.isLoading());
        QVERIFY(vm.favourite(0) && vm.favourite(0)->location);

        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* loading = nullptr;
        // The assignment inside the polled condition keeps the placeholder that was found for the
        // checks that follow.
        QTRY_VERIFY((loading = onVisiblePage(*view, QStringLiteral("loadingPlaceholder"))));
        QCOMPARE(loading->property("Accessible.name"), QVariant()); // attached, not a property
        QVERIFY(!onVisiblePage(*view, QStringLiteral("pageContent")));
        // Exactly one temperature shimmer is visible in the whole window.
        QVERIFY(visibleItems(*view, QStringLiteral("temperatureShimmer")).size() == 1);
        // Hours read "0AM" and "0"; the day list has 15 rows reading "0".
        const QStringList hours = visibleTexts(loading, QStringLiteral("hourLabel"));
        QVERIFY(!hours.isEmpty());
        QCOMPARE(std::set<QString>(hours.begin(), hours.end()), std::set<QString>{QStringLiteral("0AM")});
        const QStringList hourTemperatures = visibleTexts(loading, QStringLiteral("hourTemperature"));
        QCOMPARE(std::set<QString>(hourTemperatures.begin(), hourTemperatures.end()),
                 std::set<QString>{QStringLiteral("0")});
        QQuickItem* week = findIn(loading, QStringLiteral("weekCard"));
        // The placeholder week card lists 15 rows even though no forecast has arrived.
        QCOMPARE(week->property("listedRows").toInt(), 15);
        const QStringList lows = visibleTexts(week, QStringLiteral("minTemperature"));
        QCOMPARE(lows.size(), 15);
        QCOMPARE(std::set<QString>(lows.begin(), lows.end()), std::set<QString>{QStringLiteral("0")});

        // The answers land: the page shows its weather.
        gated->openAll();
        // After the gate opens and the bench settles, the loading state ends and the content
        // replaces the placeholder.
        QVERIFY(bench.settle());
        QVERIFY(!vm.isLoading());
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        QVERIFY(!onVisiblePage(*view, QStringLiteral("loadingPlaceholder")));
    }

    void aPageWithoutCurrentConditionsShowsTheSunnyStill() {
        HomeBench bench;
        bench.startAt(kLisbon);
        // A copy of the first page, taken before the view model is reset below.
        const FavouriteLocation page = *bench.viewModel->favourite(0);
        QVERIFY(page.weatherData && page.weatherData->current);
        // The same place again, its cached snapshot now without current conditions.
        WeatherData withoutCurrent = *page.weatherData;
        withoutCurrent.current.reset();
        // The snapshot without current conditions goes back into the cache under the page's code.
        bench.putCached(*page.code(), withoutCurrent);
        // The first view model is destroyed so that the second start reads the altered cache
        // entry.
        bench.viewModel.reset();
        HomeViewModel& vm = bench.startAt(kLisbon);
        QVERIFY(vm.favourite(0)->weatherData && !vm.favourite(0)->weatherData->current);

        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* background = findItem(*view, "homeBackground");
        QVERIFY(background);
        // The background's item exposes a playback object, and its visibleSlotIndex tells which
        // slot, backgroundSlot0 to 2, is on screen.
        QObject* playback = qvariant_cast<QObject*>(
            qvariant_cast<QObject*>(background->property("item"))->property("playback"));
        QVERIFY(playback);
        const QByteArray slotName =
            "backgroundSlot" + QByteArray::number(playback->property("visibleSlotIndex").toInt());
        QQuickItem* slot = findItem(*view, slotName.constData());
        QVERIFY(slot);
        // Waits until that slot has faded in fully.
        QTRY_COMPARE(slot->property("opacity").toReal(), 1.0);
        QQuickItem* still = findIn(slot, QStringLiteral("still"));
        QVERIFY(still);
        // With no current conditions, the still falls back to the sunny artwork from resources.
        QCOMPARE(still->property("source").toUrl(), QUrl(QStringLiteral("qrc:/kivo/stills/Sunny.jpg")));
        QTRY_COMPARE(still->property("status").toInt(), 1); // Image.Ready: the artwork exists
    }

    void theOfflineBannerTopsEveryPage() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        QVERIFY(!onVisiblePage(*view, QStringLiteral("noInternetBanner")));

        // Both the connectivity and the view model flag are switched, since the banner is shown
        // through the view model.
        bench.connectivity->setOnline(false);
        vm.setShouldShowNoInternetView(true);
        QQuickItem* banner = nullptr;
        QTRY_VERIFY((banner = onVisiblePage(*view, QStringLiteral("noInternetBanner"))));
        QCOMPARE(visibleTexts(banner, QStringLiteral("noInternetTitle")),
                 QStringList{QStringLiteral("No internet connection")});
        // The banner's text is the view model's noInternetText.
        QCOMPARE(visibleTexts(banner, QStringLiteral("noInternetText")), QStringList{vm.noInternetText()});
        // The content stays under it.
        QVERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        vm.setActiveTabIndex(1);
        // The second page, Paris, shows the banner too.
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("noInternetBanner")));
    }

    void withoutAnyPageTheEmptyStateSaysWhy_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("symbol");
        // Offline and online with a failing list call produce different titles, messages and
        // symbols on the same empty page.
        QTest::newRow("offline") << false << QStringLiteral("No internet connection")
                                 << QStringLiteral("You currently have no internet connection.")
                                 << QStringLiteral("wifi.exclamationmark");
        QTest::newRow("places not loaded")
            << true << QStringLiteral("An error occurred")
            << QStringLiteral("Please try again. If the error persists, contact our support.")
            << QStringLiteral("exclamationmark.triangle");
    }
    void withoutAnyPageTheEmptyStateSaysWhy() {
        QFETCH(bool, online);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(QString, symbol);
        // Location use refused, no fallback place and no saved list: nothing to page through.
        gatewaysim::GatewayOptions options;
        std::string problem;
        // The "status" fault option makes the list call answer 500; problem receives a message
        // when an option is rejected.
        QVERIFY(options.faults.apply("status", "list:500", &problem));
        // Failing coordinates as well leave no fallback place, so with location use denied there
        // is no page at all.
        QVERIFY(options.faults.apply("status", "coordinates:500", &problem));
        HomeBench bench(options);
        bench.connectivity->setOnline(online);
        HomeViewModel& vm = bench.start(Status::denied);
        QVERIFY(bench.settle());
        QCOMPARE(vm.favouriteLocationsModel()->count(), 0);

        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* home = findItem(*view, "homeView");
        QQuickItem* empty = findItem(*view, "homeEmptyState");
        // The empty state is shown over the home view.
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->property("title").toString(), title);
        QCOMPARE(empty->property("message").toString(), message);
        QCOMPARE(empty->property("image").toString(), symbol);
        QCOMPARE(empty->property("actionText").toString(), QStringLiteral("Retry"));
        QQuickItem* progress = findItem(*view, "emptyStateProgress");
        // The progress indicator stays hidden until Retry is pressed.
        QVERIFY(progress && !progress->isVisible());

        // The page covers the home screen's buttons, so it offers their ways on itself.
        QQuickItem* toSettings = findItem(*view, "emptyStateSettings");
        QQuickItem* toLocations = findItem(*view, "emptyStateLocations");
        QVERIFY(toSettings && toSettings->isVisible() && toLocations && toLocations->isVisible());
        QCOMPARE(toLocations->property("text").toString(), QStringLiteral("Locations"));
        // The settings button emits settingsRequested on the home view, while the locations button
        // sets showSearch on the view model.
        QSignalSpy settings(home, SIGNAL(settingsRequested()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(toSettings));
        QTRY_COMPARE(settings.count(), 1);
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(toLocations));
        QTRY_VERIFY(vm.showSearch());
        // showSearch is cleared again so the retry below starts with the search closed.
        vm.setShowSearch(false);

        // Retry asks for the saved places again; while it runs the page stays and shows progress in place
        // of the button; when it fails again the button is back.
        const auto lists = bench.requests("list");
        QMetaObject::invokeMethod(empty, "action");
        // Going online after action() is invoked does not undo the retry; the list call still
        // fails because the fault stays in place.
        bench.connectivity->setOnline(true);
        QTRY_VERIFY(progress->isVisible());
        QCOMPARE(empty->property("title").toString(), title);
        // While the retry runs, the title is unchanged and the action text is empty, the progress
        // indicator standing in for the button.
        QCOMPARE(empty->property("actionText").toString(), QString());
        QVERIFY(bench.settle());
        QTRY_VERIFY(bench.requests("list") > lists);
        QTRY_VERIFY(!progress->isVisible());
        QVERIFY(empty->isVisible());
        // The retry failed against the same fault, so the button is back with its Retry text.
        QCOMPARE(empty->property("actionText").toString(), QStringLiteral("Retry"));
    }

    // Nothing saved and no position (the fix failed, or location use refused and the fallback place not
    // found): once everything was tried the page says so and leads on, to a city search, the locations
    // screen and settings, instead of checking conditions for ever.
    void withoutAPositionOrAPlaceTheEmptyStateLeadsToOne_data() {
        QTest::addColumn<bool>("granted");
        QTest::addColumn<QString>("message");
        QTest::newRow("the fix fails")
            << true
            << QStringLiteral("Your location could not be found. Search for a city to see its weather.");
        QTest::newRow("access refused, fallback place not found")
            << false
            << QStringLiteral("Search for a city to see its weather, or allow location use in Settings.");
    }
    void withoutAPositionOrAPlaceTheEmptyStateLeadsToOne() {
        QFETCH(bool, granted);
        QFETCH(QString, message);
        HomeBench bench;
        // Refused location with failing coordinates means the fallback place cannot be found.
        if (!granted)
            QVERIFY(bench.setFaults("status=coordinates:500"));
        HomeViewModel& vm = bench.start(granted ? Status::authorizedWhenInUse : Status::denied);
        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* empty = findItem(*view, "homeEmptyState");
        QVERIFY(empty && empty->isVisible());
        if (granted) {
            // With location granted, the page reads as checking until the position fix fails.
            QCOMPARE(empty->property("title").toString(), QStringLiteral("Checking conditions..."));
            bench.positions->fail();
            QVERIFY(bench.settle());
        }
        // showSearch is cleared because this start can open the search by itself; the polled title
        // then changes.
        vm.setShowSearch(false);
        QTRY_COMPARE(empty->property("title").toString(), QStringLiteral("No place to show yet"));
        QCOMPARE(empty->property("message").toString(), message);
        QCOMPARE(empty->property("actionText").toString(), QStringLiteral("Search for a city"));
        QVERIFY(findItem(*view, "emptyStateLocations")->isVisible());
        QVERIFY(findItem(*view, "emptyStateSettings")->isVisible());
        QVERIFY(!findItem(*view, "emptyStateProgress")->isVisible());

        const auto lists = bench.requests("list");
        QMetaObject::invokeMethod(empty, "action");
        QTRY_VERIFY(vm.showSearch());
        // This action opens the search and sends no list request, unlike Retry.
        QCOMPARE(bench.requests("list"), lists);
    }

    // A pull that could not refresh says so at the foot of the home screen for a few seconds, over the
    // page as it was.
    void aFailedPullShowsABriefMessage() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        QQuickItem* message = findItem(*view, "transientMessage");
        QVERIFY(message && !message->isVisible());
        const auto before = vm.favourite(0)->weatherData;
        // The gateway's clock is moved on by 3,600,000 ms, an hour, before the pull.
        bench.gateway.server().clock().advance(3'600'000);
        // Every call now answers 500, so the refresh fails.
        QVERIFY(bench.setFaults("status=all:500"));

        QSignalSpy finished(&vm, &HomeViewModel::refreshFinished);
        // F5 starts the same refresh as a pull, and refreshFinished is emitted once it fails.
        QTest::keyClick(view.get(), Qt::Key_F5);
        QTRY_COMPARE(finished.count(), 1);
        QTRY_VERIFY(message->isVisible());
        QCOMPARE(textOf(findIn(message, QStringLiteral("transientMessageText"))),
                 QStringLiteral("The weather could not be refreshed."));
        // The bottom of the message lies above the top of the page indicator.
        QVERIFY(message->mapToScene({0, message->height()}).y() <
                findItem(*view, "pageIndicator")->mapToScene({0, 0}).y());
        // The failed refresh leaves the page's snapshot as it was.
        QCOMPARE(vm.favourite(0)->weatherData, before);
        QVERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));

        // The message lives for kTransientMessageLifetime on the bench's virtual scheduler; moving
        // it on by exactly that much hides it.
        bench.scheduler.advance(HomeViewModel::kTransientMessageLifetime);
        QTRY_VERIFY(!message->isVisible());
    }

    // On the first launch the location question lies over the home screen before anything was tried:
    // what shows behind it is the neutral "checking" page, never a problem page with Retry.
    void behindTheLocationQuestionNothingReadsAsAProblem_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("offline") << false;
        QTest::newRow("places not loaded") << true;
    }
    void behindTheLocationQuestionNothingReadsAsAProblem() {
        QFETCH(bool, online);
        gatewaysim::GatewayOptions options;
        std::string problem;
        // Only the list fails here; the coordinates call still works.
        QVERIFY(options.faults.apply("status", "list:500", &problem));
        HomeBench bench(options);
        bench.connectivity->setOnline(online);
        HomeViewModel& vm = bench.start(Status::notDetermined);
        QVERIFY(bench.settle());
        QCOMPARE(vm.favouriteLocationsModel()->count(), 0);

        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* home = findItem(*view, "homeView");
        QQuickItem* empty = findItem(*view, "homeEmptyState");
        // The question being open is set on the home view directly; no real prompt is shown.
        home->setProperty("locationQuestionOpen", true);
        QVERIFY(empty->isVisible());
        // While the question is open, the page shows the neutral checking title with the cloud.sun
        // image, no action and no settings button.
        QCOMPARE(empty->property("title").toString(), QStringLiteral("Checking conditions..."));
        QCOMPARE(empty->property("image").toString(), QStringLiteral("cloud.sun"));
        QCOMPARE(empty->property("actionText").toString(), QString());
        QVERIFY(!findItem(*view, "emptyStateSettings")->isVisible());

        // Once answered, what really happened is shown.
        home->setProperty("locationQuestionOpen", false);
        // With the question answered, the real outcome shows: the list failure now offers Retry.
        QCOMPARE(empty->property("actionText").toString(), QStringLiteral("Retry"));
        QVERIFY(empty->property("title").toString() != QStringLiteral("Checking conditions..."));
    }

    // The fallback place says on its page why it is there, with the two ways to a place of one's own; no
    // other page says so.
    void theFallbackPlaceSaysWhyItIsShown_data() {
        QTest::addColumn<bool>("fallback");
        QTest::newRow("location refused, nothing saved") << true;
        QTest::newRow("device position") << false;
    }
    void theFallbackPlaceSaysWhyItIsShown() {
        QFETCH(bool, fallback);
        HomeBench bench;
        if (!fallback)
            bench.savePlaces({"Paris"});
        // Denied with nothing saved falls back to a place; the other row has a device position and
        // Paris saved.
        HomeViewModel& vm = fallback ? bench.start(Status::denied) : bench.startAt(kLisbon);
        QVERIFY(bench.settle());
        QCOMPARE(vm.isUsingFallbackLocation(), fallback);

        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        QQuickItem* notice = onVisiblePage(*view, QStringLiteral("fallbackNotice"));
        // The notice appears on the page only for the fallback place.
        QCOMPARE(notice != nullptr, fallback);
        if (!fallback) {
            // In the row without a fallback, the second page, Paris, is checked too.
            vm.setActiveTabIndex(1);
            QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
            QVERIFY(!onVisiblePage(*view, QStringLiteral("fallbackNotice")));
            return;
        }
        QCOMPARE(visibleTexts(notice, QStringLiteral("fallbackTitle")),
                 QStringList{QStringLiteral("Location access is off")});
        // A first launch without location use opens the locations screen by itself; here it is closed.
        vm.setShowSearch(false);
        QSignalSpy settings(&vm, &HomeViewModel::openAppSettingsRequested);
        // Allowing location use asks the view model to open the app's settings, while the search
        // button opens the city search.
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          centreOf(findIn(notice, QStringLiteral("allowLocationButton"))));
        QTRY_COMPARE(settings.count(), 1);
        QTest::mouseClick(view.get(), Qt::LeftButton, {},
                          centreOf(findIn(notice, QStringLiteral("searchCityButton"))));
        QTRY_VERIFY(vm.showSearch());
    }

    void theLimitAlertShowsItsTextsAndOkClearsIt() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        QQuickItem* alert = findItem(*view, "savedLocationLimitAlert");
        QVERIFY(alert && !alert->isVisible());

        // The alert follows the view model's flag; it is set here and cleared by the OK button.
        vm.setShowSavedLocationLimitAlert(true);
        QTRY_VERIFY(alert->isVisible());
        QCOMPARE(textOf(findItem(*view, "alertTitle")), QStringLiteral("Saved locations are full"));
        QCOMPARE(textOf(findItem(*view, "alertMessage")),
                 QStringLiteral("Delete a city from your saved locations before adding another."));
        QQuickItem* ok = findItem(*view, "alertOkButton");
        QCOMPARE(ok->property("Accessible.name"), QVariant());
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(ok));
        // The OK button clears the flag in the view model, and the alert hides as a result.
        QTRY_VERIFY(!vm.showSavedLocationLimitAlert());
        QTRY_VERIFY(!alert->isVisible());
    }

    void swipingPagesMarksTheSwipeForFourSeconds() {
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));

        // Across the header, where no inner strip takes the drag.
        drag(*view, {330, 160}, {-260, 0});
        QTRY_COMPARE(vm.activeTabIndex(), 1);
        QVERIFY(vm.userSwipped());
        QVERIFY(bench.settle());
        // The marker is timed on the bench's virtual scheduler: still set 3,900 ms after settling
        // and cleared at 4,000 ms.
        bench.scheduler.advance(std::chrono::milliseconds(3900));
        QVERIFY(vm.userSwipped());
        bench.scheduler.advance(std::chrono::milliseconds(100));
        QVERIFY(!vm.userSwipped());
        QTRY_COMPARE(findItem(*view, "pageIndicator")->property("currentIndex").toInt(), 1);

        // The view model moves the pager, and the arrow keys move the view model.
        vm.setActiveTabIndex(2);
        // Setting the tab in the view model moves the home pager to the same index.
        QTRY_COMPARE(findItem(*view, "homePager")->property("currentIndex").toInt(), 2);
        QTest::keyClick(view.get(), Qt::Key_Left);
        // No polling: the arrow key changes the view model's index at once, from 2 to 1.
        QCOMPARE(vm.activeTabIndex(), 1);
        // From index 1 two right arrows reach 2, the last page, and the second arrow changes
        // nothing.
        QTest::keyClick(view.get(), Qt::Key_Right);
        QTest::keyClick(view.get(), Qt::Key_Right);
        QCOMPARE(vm.activeTabIndex(), 2); // no page beyond the last
        // Paging by the keyboard does not set the swipe marker.
        QVERIFY(!vm.userSwipped());
    }

    void pullToRefreshAppliesTheResultsAfterTheIndicatorStops_data() {
        // A key of 0 means the refresh is started by a downward drag instead of a key press.
        QTest::addColumn<int>("key"); // 0: pulled down by a finger
        QTest::addColumn<int>("modifiers");
        QTest::newRow("pull") << 0 << 0;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier);
    }
    void pullToRefreshAppliesTheResultsAfterTheIndicatorStops() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        // The gateway's clock is moved on by an hour, so the refresh returns a snapshot that
        // differs from the one on screen.
        bench.gateway.server().clock().advance(3'600'000);
        const auto before = vm.favourite(0)->weatherData;
        const auto info = bench.requests("info");
        QSignalSpy finished(&vm, &HomeViewModel::refreshFinished);

        if (key)
            QTest::keyClick(view.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        else
            drag(*view, {195, 300}, {0, 320}, 20);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(bench.settle());
        // The refresh sends exactly one more info request.
        QCOMPARE(bench.requests("info"), info + 1);
        // Applied once the indicator stopped: the page holds the new snapshot.
        QTRY_VERIFY(vm.favourite(0)->weatherData != before);
        // Nothing is left pending once the results are applied.
        QVERIFY(vm.pendingWeatherRefresh().locations.empty());
        // The home view ends its refreshing state after the results are applied.
        QTRY_VERIFY(!findItem(*view, "homeView")->property("refreshing").toBool());
    }

    void tappingADayOrAnHourOpensItsSheet() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("pageContent")));
        QQuickItem* home = findItem(*view, "homeView");

        // Day 2 of the list.
        QQuickItem* week = onVisiblePage(*view, QStringLiteral("weekCard"));
        QQuickItem* row = findIn(week, QStringLiteral("weekRow2"));
        QVERIFY(row);
        // The week card's dayTapped is invoked with 2 directly; the row check only proves that row
        // 2 exists.
        QMetaObject::invokeMethod(week, "dayTapped", Q_ARG(int, 2));
        QQuickItem* daily = findItem(*view, "dailySheet");
        QTRY_VERIFY(daily->property("opened").toBool());
        // The sheet's currentIndex is set at once, and its pager follows a little later.
        QCOMPARE(daily->property("currentIndex").toInt(), 2);
        QTRY_COMPARE(findIn(daily, QStringLiteral("pager"))->property("currentIndex").toInt(), 2);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        QTRY_VERIFY(!daily->property("opened").toBool());
        // Escape closes the sheet and hands focus back to the home view, so the home screen's keys
        // work again.
        QVERIFY(home->hasActiveFocus());
        QTRY_VERIFY(!daily->isVisible());

        // The first hour of the strip, by a tap.
        QQuickItem* hourly = onVisiblePage(*view, QStringLiteral("hourlyCard"));
        QQuickItem* cell = findIn(hourly, QStringLiteral("hourCell0"));
        QVERIFY(cell);
        // A real click on the first cell of the strip opens the hourly sheet at index 0.
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(cell));
        QQuickItem* sheet = findItem(*view, "hourlySheet");
        QTRY_VERIFY(sheet->property("opened").toBool());
        QCOMPARE(sheet->property("currentIndex").toInt(), 0);
        QTRY_VERIFY(!visibleItems(*view, QStringLiteral("todayLabel")).isEmpty());
        QCOMPARE(textOf(visibleItems(*view, QStringLiteral("todayLabel")).first()), QStringLiteral("Today"));
    }

    void everyButtonHasAnAccessibleName() {
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm);
        QVERIFY(view);
        // Both buttons must carry a non-empty accessibleName.
        for (const char* name : {"settingsButton", "locationsButton"}) {
            QQuickItem* button = findItem(*view, name);
            QVERIFY2(button, name);
            QVERIFY2(!button->property("accessibleName").toString().isEmpty(), name);
        }
        // Clicking the locations button emits searchRequested on the home view once and opens the
        // search in the view model.
        QSignalSpy search(findItem(*view, "homeView"), SIGNAL(searchRequested()));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centreOf(findItem(*view, "locationsButton")));
        QTRY_VERIFY(vm.showSearch());
        QCOMPARE(search.count(), 1);
    }

    void wideWindowsAreLaidOutAsTablets_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("tablet");
        QTest::addColumn<qreal>("iconSpacing");
        QTest::addColumn<qreal>("pagerPadding");
        QTest::newRow("phone") << QSize(390, 844) << false << 21.0 << 0.0;
        // A turned phone of 700x390 is still not a tablet.
        QTest::newRow("phone turned") << QSize(700, 390) << false << 21.0 << 0.0;
        QTest::newRow("tablet upright") << QSize(820, 1180) << true << 176.0 << 0.0;
        // Only a tablet in landscape pads the pager: 120 px on each side, so at 1180 px the pager
        // is 940 px wide.
        QTest::newRow("tablet landscape") << QSize(1180, 820) << true << 176.0 << 120.0;
    }
    void wideWindowsAreLaidOutAsTablets() {
        QFETCH(QSize, size);
        QFETCH(bool, tablet);
        QFETCH(qreal, iconSpacing);
        QFETCH(qreal, pagerPadding);
        HomeBench bench;
        HomeViewModel& vm = bench.startAt(kLisbon);
        auto view = showHome(vm, size);
        QVERIFY(view);
        QCOMPARE(findItem(*view, "homeView")->property("isTablet").toBool(), tablet);
        QQuickItem* pager = nullptr;
        // Polled, because the pager is not yet built when the view first shows.
        QTRY_VERIFY((pager = findItem(*view, "homePager")));
        QCOMPARE(pager->mapToScene({0, 0}).x(), pagerPadding);
        // The padding is taken from both sides of the window's width.
        QCOMPARE(pager->width(), size.width() - 2 * pagerPadding);
        QQuickItem* week = nullptr;
        QTRY_VERIFY((week = onVisiblePage(*view, QStringLiteral("weekCard"))));
        QCOMPARE(week->property("iconSpacing").toReal(), iconSpacing);
    }

    // The padding insets the pages: what lies in it is the background, never an edge of the page before
    // or after. Hiding the neighbours' items must therefore leave every pixel of the window as it was.
    void aSettledPagerShowsOnlyItsPage_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("tablet landscape") << QSize(1024, 768);
        QTest::newRow("tablet upright") << QSize(768, 1024);
        QTest::newRow("phone") << QSize(390, 844);
    }
    void aSettledPagerShowsOnlyItsPage() {
        QFETCH(QSize, size);
        HomeBench bench;
        bench.savePlaces({"Paris", "Berlin"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        // At least three pages, so page 1 has a neighbour on each side.
        QVERIFY(vm.favouriteLocationsModel()->count() >= 3);
        vm.setActiveTabIndex(1);
        auto view = showHome(vm, size);
        QVERIFY(view);
        // A plain background, so nothing but the items on top changes between two pictures.
        QVERIFY(findItem(*view, "homeView")
                    ->setProperty("background", QVariant::fromValue<QQmlComponent*>(nullptr)));
        QQuickItem* pager = nullptr;
        QTRY_VERIFY((pager = findItem(*view, "homePager")));
        QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);
        // The grab must wait until the pager has stopped on page 1; a pager in motion would show
        // its neighbours.
        QTRY_VERIFY(!pager->property("moving").toBool());
        QTRY_VERIFY(onVisiblePage(*view, QStringLiteral("weekCard")));

        const qreal left = pager->mapToScene({0, 0}).x();
        QList<QQuickItem*> neighbours;
        for (QQuickItem* page : visibleItems(*view, QStringLiteral("weatherForecastView")))
            if (qAbs(page->mapToScene({0, 0}).x() - left) > 1)
                neighbours << page;
        // The pages right beside the visible one are built (their edges touch the pager's), so there is
        // something that could show.
        QVERIFY(!neighbours.isEmpty());

        const QImage settled = view->grabWindow();
        QVERIFY(!settled.isNull());
        for (QQuickItem* page : neighbours)
            page->setVisible(false);
        // The second picture is taken with the neighbours hidden, and they are shown again before
        // any comparison, so a failure leaves the scene as it was.
        const QImage withoutNeighbours = view->grabWindow();
        for (QQuickItem* page : neighbours)
            page->setVisible(true);
        QCOMPARE(settled.size(), withoutNeighbours.size());
        QRect changed;
        for (int y = 0; y < settled.height(); ++y)
            for (int x = 0; x < settled.width(); ++x)
                if (settled.pixel(x, y) != withoutNeighbours.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
        QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("a neighbouring page shows in %1,%2 %3x%4")
                                                   .arg(changed.x())
                                                   .arg(changed.y())
                                                   .arg(changed.width())
                                                   .arg(changed.height())));
    }

    void turningATabletToLandscapeRebuildsThePager() {
        HomeBench bench;
        bench.savePlaces({"Paris"});
        HomeViewModel& vm = bench.startAt(kLisbon);
        vm.setActiveTabIndex(1);
        auto view = showHome(vm, {820, 1180});
        QVERIFY(view);
        // A QPointer becomes null once the item it points to is destroyed, which is how the
        // rebuild is detected.
        QPointer<QQuickItem> upright = findItem(*view, "homePager");
        QVERIFY(upright);

        // Turning to landscape destroys the upright pager and builds a new one.
        view->resize(1180, 820);
        QTRY_VERIFY(!upright);
        QQuickItem* landscape = nullptr;
        QTRY_VERIFY((landscape = findItem(*view, "homePager")));
        // The new pager opens on the visible page.
        QTRY_COMPARE(landscape->property("currentIndex").toInt(), 1);

        // Back upright: the padding goes, the pager stays.
        QPointer<QQuickItem> kept = landscape;
        view->resize(820, 1180);
        // Back upright, the padding goes back to 0.
        QTRY_COMPARE(landscape->mapToScene({0, 0}).x(), 0.0);
        // The pointer is still valid, so turning back upright keeps the same pager instead of
        // building another.
        QVERIFY(kept);
    }
};

// QTEST_MAIN creates the application object that the QML views of these tests need.
QTEST_MAIN(HomeScreenTest)
#include "home_screen_test.moc"
