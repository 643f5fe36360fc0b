#pragma once
// The one observable state object behind the home pager, the locations screen and the detail sheets: the
// ordered pages (device position or fallback place first, then the saved places), the visible page, the
// search state and the loading, alert and offline flags. Lives on the main thread for the life of the
// process; every observable change happens there. Network work runs as coroutines that hold the view
// model weakly, so an answer that arrives after it is gone does nothing.
//
// It decides which pages there are (saved places, device position, fallback place, the kept list when
// offline) and publishes the state; the work is done by the parts it owns: HomePages (the list, the
// visible index, paging), PlaceSearch (debounce, cancellation) and WeatherRefresher (batch,
// pull-to-refresh, applying snapshots).

#include "home/detail_view_models.h"
#include "home/favourite_location.h"
#include "home/favourite_locations_model.h"
#include "home/home_pages.h"
#include "home/no_internet_message.h"
#include "home/operation_counter.h"
#include "home/place_search.h"
#include "home/weather_refresher.h"
#include "location/location_manager.h"
#include "repo/current_location_repo.h"
#include "repo/saved_locations_cache.h"
#include "repo/weather_repo.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {
class KeyValueStorageProtocol;
class AnalyticsProtocol;
namespace present {
class LanguageManager;
}
namespace platform {
class Connectivity;
class Scheduler;
} // namespace platform
} // namespace kivo

namespace kivo::home {

// Everything the view model works with; all are held for its life.
struct HomeDependencies {
    std::shared_ptr<LocationDataSourcable> locationDataManager;
    std::shared_ptr<WeatherRepoProtocol> weatherRepo;
    std::shared_ptr<CurrentLocationRepoProtocol> currentLocationRepo;
    std::shared_ptr<KeyValueStorageProtocol> storage;
    LocationManagerProtocol* locationPermissionManager = nullptr;
    AnalyticsProtocol* analytics = nullptr;
    platform::Connectivity* connectivity = nullptr;
    platform::Scheduler* scheduler = nullptr;
    // "Now" for the rows built from snapshots and the current-location cache.
    DateProvider clock;
    // The language code weather requests carry; nothing lets the gateway choose.
    std::function<std::optional<QString>()> language;
    // The page texts follow its changes; optional.
    present::LanguageManager* languageManager = nullptr;
    // The last saved-places list, for the pages when the gateway cannot be reached; optional.
    std::shared_ptr<SavedLocationsCache> savedLocationsCache;
};

class HomeViewModel : public QObject, public CurrentLocationDataSourceable {
    Q_OBJECT
    Q_PROPERTY(bool shouldShowNoResults READ shouldShowNoResults NOTIFY shouldShowNoResultsChanged)
    Q_PROPERTY(QVariantList searchResults READ searchResultsList NOTIFY searchResultsChanged)
    Q_PROPERTY(QString searchKeyword READ searchKeywordText NOTIFY searchKeywordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingMoreSavedLocations READ isLoadingMoreSavedLocations NOTIFY
                   isLoadingMoreSavedLocationsChanged)
    Q_PROPERTY(bool hasCompletedInitialWeatherLoad READ hasCompletedInitialWeatherLoad NOTIFY
                   hasCompletedInitialWeatherLoadChanged)
    Q_PROPERTY(kivo::home::FavouriteLocationsModel* favouriteLocations READ favouriteLocationsModel CONSTANT)
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY showSearchChanged)
    Q_PROPERTY(bool showLocationsViewAlert READ showLocationsViewAlert WRITE setShowLocationsViewAlert NOTIFY
                   showLocationsViewAlertChanged)
    Q_PROPERTY(bool showSavedLocationLimitAlert READ showSavedLocationLimitAlert WRITE
                   setShowSavedLocationLimitAlert NOTIFY showSavedLocationLimitAlertChanged)
    Q_PROPERTY(QVariantMap activeLocation READ activeLocationMap NOTIFY activeLocationChanged)
    Q_PROPERTY(bool shouldShowNoInternetView READ shouldShowNoInternetView WRITE setShouldShowNoInternetView
                   NOTIFY shouldShowNoInternetViewChanged)
    Q_PROPERTY(bool showAlertToRedirectToSettings READ showAlertToRedirectToSettings WRITE
                   setShowAlertToRedirectToSettings NOTIFY showAlertToRedirectToSettingsChanged)
    Q_PROPERTY(int totalNumberOfFavouriteLocations READ totalNumberOfFavouriteLocations NOTIFY
                   totalNumberOfFavouriteLocationsChanged)
    Q_PROPERTY(int activeTabIndex READ activeTabIndex WRITE setActiveTabIndex NOTIFY activeTabIndexChanged)
    Q_PROPERTY(bool userSwipped READ userSwipped WRITE setUserSwipped NOTIFY userSwippedChanged)
    Q_PROPERTY(bool isLocationAuthorized READ isLocationAuthorized NOTIFY locationAuthorizationChanged)
    // The first page is the fallback place, shown because location use is refused and nothing is saved.
    Q_PROPERTY(
        bool isUsingFallbackLocation READ isUsingFallbackLocation NOTIFY isUsingFallbackLocationChanged)
    // A short message the screens show for a few seconds (a refresh, an add or a delete that failed);
    // empty when there is none.
    Q_PROPERTY(QString transientMessage READ transientMessage NOTIFY transientMessageChanged)
    Q_MOC_INCLUDE("model/preferences.h")
    // The preferences store, for the unit screen, which writes the unit choices into it.
    Q_PROPERTY(kivo::KeyValueStorageProtocol* preferencesStore READ preferencesStore CONSTANT)

public:
    static constexpr std::chrono::milliseconds kSearchDebounce = PlaceSearch::kDebounce;
    // How long a swipe of the pager counts as the reason for what the pages do next.
    static constexpr std::chrono::milliseconds kSwipeMarkerLifetime{4000};
    // How long a transient message stays up.
    static constexpr std::chrono::milliseconds kTransientMessageLifetime{4000};
    // How long a pull waits for the saved places to answer again: past every request's own time-out.
    static constexpr std::chrono::milliseconds kRetryWaitLimit{70000};
    // Where the app shows weather when location use is refused and nothing is saved.
    static inline const QString kFallbackLatitude = QStringLiteral("37.7749");
    static inline const QString kFallbackLongitude = QStringLiteral("-122.4194");

    // Makes itself the location manager's delegate, asks for one position fix and starts following
    // connectivity; the saved places load when the location manager reports its status.
    explicit HomeViewModel(HomeDependencies dependencies, QObject* parent = nullptr);
    ~HomeViewModel() override;

    // ---- published state ----
    bool shouldShowNoResults() const { return m_search.shouldShowNoResults(); }
    const std::optional<std::vector<Location>>& searchResults() const { return m_search.results(); }
    QVariantList searchResultsList() const;
    const std::optional<QString>& searchKeyword() const { return m_search.keyword(); }
    QString searchKeywordText() const { return searchKeyword().value_or(QString()); }
    bool isLoading() const { return m_isLoading; }
    bool isLoadingMoreSavedLocations() const { return m_isLoadingMoreSavedLocations; }
    bool hasCompletedInitialWeatherLoad() const { return m_hasCompletedInitialWeatherLoad; }
    const std::vector<FavouriteLocation>& favouriteLocations() const { return m_pages.all(); }
    FavouriteLocationsModel* favouriteLocationsModel() { return &m_pages.model(); }
    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool value);
    bool showLocationsViewAlert() const { return m_showLocationsViewAlert; }
    void setShowLocationsViewAlert(bool value);
    bool showSavedLocationLimitAlert() const { return m_showSavedLocationLimitAlert; }
    void setShowSavedLocationLimitAlert(bool value);
    // The page at activeTabIndex; none while the index does not fit the list.
    std::optional<FavouriteLocation> activeLocation() const { return m_pages.activePage(); }
    QVariantMap activeLocationMap() const;
    bool shouldShowNoInternetView() const { return m_shouldShowNoInternetView; }
    void setShouldShowNoInternetView(bool value);
    bool showAlertToRedirectToSettings() const { return m_showAlertToRedirectToSettings; }
    void setShowAlertToRedirectToSettings(bool value);
    int totalNumberOfFavouriteLocations() const { return m_totalNumberOfFavouriteLocations; }
    int activeTabIndex() const { return m_pages.activeIndex(); }
    // Every write is reported ("Home_Tap_Swipe"); a change to a page without weather fetches it.
    void setActiveTabIndex(int index);
    bool userSwipped() const { return m_userSwipped; }
    void setUserSwipped(bool value);
    bool isLocationAuthorized() const;

    const NoInternetMessage& message() const { return m_message; }
    void setMessage(NoInternetMessage message);
    // The pages are the kept list's, shown because the gateway could not be reached; the notice says so
    // until a load succeeds.
    bool isShowingKeptPages() const { return m_isShowingKeptPages; }
    const PendingWeatherRefresh& pendingWeatherRefresh() const { return m_refresher.pending(); }
    const SavedLocationsPaging& paging() const { return m_pages.paging(); }
    bool isUsingFallbackLocation() const { return m_isUsingFallbackLocation; }
    // The saved places were loaded and there is still nothing to show (nothing saved, no device place, no
    // fallback place) and no lookup under way that could bring a page: the screen offers the ways to a
    // place instead of waiting.
    bool hasNoPlaces() const { return m_hasNoPlaces; }
    const QString& transientMessage() const { return m_transientMessage; }
    // Requests, callbacks and coroutines of this view model still under way (kivo-tool waits for none).
    int pendingOperations() const { return m_operations.count(); }

    // ---- operations ----
    Q_INVOKABLE void loadMoreSavedLocations();
    // Pull-to-refresh: every page fetched afresh; the results wait for applyPendingWeatherRefresh().
    QCoro::Task<void> refresh();
    // The same for QML, which hears the end through refreshFinished().
    Q_INVOKABLE void startRefresh();
    Q_INVOKABLE void applyPendingWeatherRefresh();
    Q_INVOKABLE bool isOfflineAtLaunch() const;
    Q_INVOKABLE bool isOfflineOnRefresh() const;
    Q_INVOKABLE QString noInternetText() const { return m_message.text(); }
    // Page 1 of the saved places, then a batch refresh of every page, then `completion`.
    void loadSavedLocations(std::function<void()> completion) override;
    Q_INVOKABLE void reloadSavedLocations() { loadSavedLocations({}); }
    Q_INVOKABLE void useCurrentLocation();
    Q_INVOKABLE void openAppSettings();
    Q_INVOKABLE void search(const QString& keyword);
    Q_INVOKABLE void clearSearch();
    void addFavourite(const Location& location);
    // The search result at `index` of searchResults.
    Q_INVOKABLE void addSearchResult(int index);
    Q_INVOKABLE void closeLocations();
    // The gateway id of the saved place; an absent id is ignored.
    void removeFavourite(const std::optional<QString>& id);
    Q_INVOKABLE void removeFavourite(const QString& id) { removeFavourite(std::optional<QString>(id)); }
    void selectFavourite(const QUuid& id);
    Q_INVOKABLE void selectFavourite(const QString& id) { selectFavourite(QUuid::fromString(id)); }
    std::optional<FavouriteLocation> favourite(int index) const;
    // Called by the home screen each time it is shown.
    Q_INVOKABLE void requestLocationAuthorizationIfNeeded();
    // The pager was swiped by hand: userSwipped is raised now and cleared kSwipeMarkerLifetime after the
    // latest swipe.
    Q_INVOKABLE void markUserSwipe();
    // The detail sheets' models, built from the page's snapshot as it is now; the caller owns them (a QML
    // caller hands them to the JavaScript heap). Without such a page they show an empty document.
    Q_INVOKABLE kivo::home::DailyViewModel* makeDailyViewModel(int pageIndex, int dayIndex) const;
    Q_INVOKABLE kivo::home::HourlyViewModel* makeHourlyViewModel(int pageIndex, int hourIndex) const;
    // What the screens format their texts with, and the instant that stands in for "now".
    const KeyValueStorageProtocol& preferences() const { return *m_deps.storage; }
    KeyValueStorageProtocol* preferencesStore() const { return m_deps.storage.get(); }
    QDateTime currentTime() const { return now(); }
    present::LanguageManager* languageManager() const { return m_deps.languageManager; }

    // ---- weather of the pages ----
    QCoro::Task<void> refreshWeather(bool forceRefresh, bool isInitialLoad, bool defersApply) {
        return m_refresher.refreshWeather(forceRefresh, isInitialLoad, defersApply);
    }
    void fetchWeather(const QString& code, bool force) { m_refresher.fetchWeather(code, force); }
    void applyWeather(const WeatherData& weatherData, bool fromCache, const QString& code) {
        m_refresher.applyWeather(weatherData, fromCache, code);
    }

    // ---- location manager's delegate ----
    void locationAccessDidChange(LocationAccessStatus status) override;
    void locationDidUpdate(double latitude, double longitude) override;
    LocationManagerProtocol* locationPermissionManager() const { return m_deps.locationPermissionManager; }

signals:
    void shouldShowNoResultsChanged();
    void searchResultsChanged();
    void searchKeywordChanged();
    void isLoadingChanged();
    void isLoadingMoreSavedLocationsChanged();
    void hasCompletedInitialWeatherLoadChanged();
    void showSearchChanged();
    void showLocationsViewAlertChanged();
    void showSavedLocationLimitAlertChanged();
    void activeLocationChanged();
    // The visible page's weather was replaced (also after a pull is applied, whatever it brought).
    void weatherChanged();
    void shouldShowNoInternetViewChanged();
    void showAlertToRedirectToSettingsChanged();
    void totalNumberOfFavouriteLocationsChanged();
    void activeTabIndexChanged();
    void userSwippedChanged();
    void locationAuthorizationChanged();
    void refreshFinished();
    void messageChanged();
    // A load of the first page of saved places has been answered, whatever the answer.
    void savedLocationsLoadEnded();
    void isUsingFallbackLocationChanged();
    void hasNoPlacesChanged();
    void transientMessageChanged();
    // The app's settings page is to be shown (the desktop has no system page for it).
    void openAppSettingsRequested();

private:
    using OperationToken = OperationCounter::Token;
    OperationToken beginOperation() const { return m_operations.begin(); }

    void send(const QString& event) const;
    bool isOnline() const;
    QDateTime now() const;
    void post(std::function<void()> work);

    template <class T> void assign(T& field, T value, void (HomeViewModel::*changed)());
    void setIsUsingFallbackLocation(bool value);
    void setIsLoading(bool value);
    void setIsLoadingMoreSavedLocations(bool value);
    void setHasCompletedInitialWeatherLoad();
    void setTotalNumberOfFavouriteLocations(int value);
    // Announces activeLocationChanged when the visible page became another page, or got or lost weather.
    void announceActivePage();
    void queueClearUserSwipped();
    // After a batch: an index that no longer fits the list goes to the last page, through the ordinary
    // write; with no page left it goes back to 0 (which every reader takes as "no page" while the list
    // is empty) without the swipe event or a fetch.
    void clampActiveTabIndex();
    // Fetches the weather of the page at `index` when it has none.
    void fetchWeatherIfMissing(int index);
    void updateHasNoPlaces();
    // Shows `text` for kTransientMessageLifetime; a newer message replaces it and gets its own time.
    void showTransientMessage(const QString& text);

    // Page 1 of the saved places merged behind the default page; `completion` runs after the merge.
    void reloadFirstPage(std::function<void()> completion);
    // `completion` preceded by the batch refresh that every page-1 load starts.
    std::function<void()> withRefresh(std::function<void()> completion);
    void fallbackCheck();
    // When the list could not be loaded because the gateway could not be reached: the kept list's pages
    // with their cached weather, under the offline notice. False when there is nothing to show.
    bool showKeptPages();
    void keepSavedList();
    void updateOfflineNotice();
    // After connectivity returns or a pull: what failed for want of the gateway is asked again.
    void retryFailedLoads();
    bool hasFailedLoads() const { return m_isShowingKeptPages || m_unresolvedPosition.has_value(); }
    void resolveFallbackLocation();
    void dropStoredCurrentLocationPage();
    void firstRunStep(LocationAccessStatus status);
    void useResolvedLocation(const Location& location);
    void afterAddReload(const std::optional<QString>& addedCode);

    HomeDependencies m_deps;
    OperationCounter m_operations;
    HomePages m_pages;
    PlaceSearch m_search;
    WeatherRefresher m_refresher;

    bool m_isLoading = false;
    bool m_isLoadingMoreSavedLocations = false;
    bool m_hasCompletedInitialWeatherLoad = false;
    bool m_showSearch = false;
    bool m_showLocationsViewAlert = false;
    bool m_showSavedLocationLimitAlert = false;
    bool m_shouldShowNoInternetView = false;
    bool m_showAlertToRedirectToSettings = false;
    int m_totalNumberOfFavouriteLocations = 0;
    // The visible page as last announced by activeLocationChanged: its id and whether it had weather.
    std::optional<std::pair<QUuid, bool>> m_announcedActivePage;

    NoInternetMessage m_message;
    bool m_userSwipped = false;
    std::uint64_t m_swipeGeneration = 0;
    std::optional<FavouriteLocation> m_defaultLocation;
    bool m_isUsingFallbackLocation = false;
    bool m_isResolvingFallbackLocation = false;
    bool m_didAttemptSanFranciscoFallback = false;
    std::optional<QString> m_fallbackLocationCode;
    LocationAccessStatus m_latestLocationAccessStatus = LocationAccessStatus::notDetermined;
    bool m_isShowingKeptPages = false;
    // A position whose place could not be looked up; asked again with the next retry.
    std::optional<std::pair<double, double>> m_unresolvedPosition;
    // The latest fix that arrived while a place lookup was under way; resolved when that lookup ends.
    std::optional<std::pair<double, double>> m_newestPosition;
    // A first page of saved places has been loaded.
    bool m_savedListLoaded = false;
    bool m_hasNoPlaces = false;
    QString m_transientMessage;
    std::uint64_t m_transientMessageGeneration = 0;
};

} // namespace kivo::home
