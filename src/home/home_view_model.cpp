/*
 * Drives the home screen: it owns the page list, the place search and the weather refresher,
 * forwards their signals to its own published properties, and reacts to the device position, to
 * location access and to connectivity. Saved places load through reloadFirstPage, which rebuilds
 * the pages, with a device or fallback page first and then the saved ones, and then runs a weather
 * refresh. When the gateway cannot be reached, it shows the kept copy of the list instead. The
 * device page is the one whose id matches m_defaultLocation, built from a resolved fix, a stored
 * place, or the fixed fallback coordinate when access is refused and nothing else would show.
 * Pending callbacks and posted work each hold a token from beginOperation until they run.
 */
#include "home_view_model.h"

#include "analytics/analytics_service.h"
#include "platform/connectivity.h"
#include "platform/scheduler.h"
#include "present/language.h"
#include "repo/key_value_storage.h"

#include <QScopeGuard>

#include <qcoro/qcorosignal.h>

#include <algorithm>

namespace kivo::home {

namespace {

bool isRefused(LocationAccessStatus status) {
    return status == LocationAccessStatus::restricted || status == LocationAccessStatus::denied;
}

// The gateway could not be reached, or answered with a failure of its own (5xx): what the device knows
// may stand in. A request the gateway refused (4xx) is not that.
bool isUnreachable(const KivoServiceError& error) {
    return error.kind() == KivoServiceError::Kind::noInternetError ||
           error.kind() == KivoServiceError::Kind::otherError;
}

// Any of the three authorized statuses counts as granted. Statuses that are neither granted nor
// refused take their own branch in locationAccessDidChange.
bool isGranted(LocationAccessStatus status) {
    return status == LocationAccessStatus::authorizedWhenInUse ||
           status == LocationAccessStatus::authorizedAlways || status == LocationAccessStatus::authorized;
}

QVariantMap locationMap(const Location& location) {
    // Absent texts become empty strings, and the country key appears only when the place has a
    // country record.
    const auto text = [](const Text& value) { return value ? QString::fromStdString(*value) : QString(); };
    QVariantMap map{{QStringLiteral("name"), text(location.locationName)},
                    {QStringLiteral("code"), text(location.code)},
                    {QStringLiteral("id"), text(location.id)},
                    {QStringLiteral("type"), text(location.locationType)}};
    if (location.locationCountry)
        map.insert(QStringLiteral("country"), text(location.locationCountry->name));
    return map;
}

} // namespace

HomeViewModel::HomeViewModel(HomeDependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_deps(std::move(dependencies))
    , m_pages(
          m_deps.storage,
          [this](const FavouriteLocation& page) {
              // The device or fallback page is recognised by id alone, so a saved page of the same
              // place is not it.
              return m_defaultLocation && m_defaultLocation->id == page.id;
          },
          m_deps.languageManager)
    , m_search(m_deps.locationDataManager, m_deps.scheduler, m_operations)
    , m_refresher(m_pages, {m_deps.weatherRepo, m_deps.storage, m_deps.connectivity, m_deps.language},
                  m_operations) {
    m_pages.model().setParent(this);
    // Every change of the list, of a page or of the index ends in announceActivePage, which emits
    // only when the visible page or its has-weather flag differs.
    m_pages.setChangeObserver([this] { announceActivePage(); });

    connect(&m_search, &PlaceSearch::keywordChanged, this, &HomeViewModel::searchKeywordChanged);
    connect(&m_search, &PlaceSearch::resultsChanged, this, &HomeViewModel::searchResultsChanged);
    connect(&m_search, &PlaceSearch::shouldShowNoResultsChanged, this,
            &HomeViewModel::shouldShowNoResultsChanged);

    connect(&m_refresher, &WeatherRefresher::loadingChanged, this, &HomeViewModel::setIsLoading);
    connect(&m_refresher, &WeatherRefresher::initialLoadCompleted, this,
            &HomeViewModel::setHasCompletedInitialWeatherLoad);
    connect(&m_refresher, &WeatherRefresher::offlineFound, this,
            [this] { setShouldShowNoInternetView(true); });
    connect(&m_refresher, &WeatherRefresher::freshWeatherShown, this, [this] {
        // A fresh snapshot on screen counts as a swipe-tab event while the swipe marker is up, and
        // as the conversion event otherwise.
        send(m_userSwipped ? AnalyticsEventName::homeSwipeTabs
                           : AnalyticsEventName::weatherNorthStarConversion);
    });
    connect(&m_refresher, &WeatherRefresher::visibleWeatherReplaced, this, &HomeViewModel::weatherChanged);
    // After a batch write the visible index may no longer fit the list; clamping brings it back
    // inside.
    connect(&m_refresher, &WeatherRefresher::batchWritten, this, &HomeViewModel::clampActiveTabIndex);
    connect(&m_refresher, &WeatherRefresher::refreshEnded, this, &HomeViewModel::queueClearUserSwipped);
    connect(&m_refresher, &WeatherRefresher::refreshProblem, this, &HomeViewModel::showTransientMessage);

    // Registered as delegate and asked for a fix at construction; the answers arrive through the
    // delegate callbacks below.
    if (m_deps.locationPermissionManager) {
        m_deps.locationPermissionManager->setDelegate(this);
        m_deps.locationPermissionManager->requestCurrentLocation();
    }
    if (m_deps.connectivity) {
        connect(m_deps.connectivity, &platform::Connectivity::changed, this, [this](bool online) {
            // Pages from the kept list keep their notice until the loads that failed succeed.
            if (online && hasFailedLoads()) {
                retryFailedLoads();
                return;
            }
            setShouldShowNoInternetView(!online);
        });
        // A monitor reports the path it finds when it starts, as well as every later change.
        post([this] { setShouldShowNoInternetView(!m_deps.connectivity->isOnline()); });
    }
}

// The location manager holds its delegate weakly, so it needs no word when the view model goes; a search
// under way is cancelled by its owner.
HomeViewModel::~HomeViewModel() = default;

// ---- small helpers -------------------------------------------------------------------------------

void HomeViewModel::send(const QString& event) const {
    // Without an analytics service events are dropped.
    if (m_deps.analytics)
        m_deps.analytics->logEvent(event);
}

bool HomeViewModel::isOnline() const {
    // With no connectivity monitor the device is taken to be online.
    return !m_deps.connectivity || m_deps.connectivity->isOnline();
}

QDateTime HomeViewModel::now() const {
    // An injected clock, when given, supplies the instant; otherwise the current UTC time.
    return m_deps.clock ? m_deps.clock() : QDateTime::currentDateTimeUtc();
}

void HomeViewModel::post(std::function<void()> work) {
    // The work runs on a later event-loop turn, and not at all if this object is gone by then. The
    // queued call holds the operation token until it has run.
    QMetaObject::invokeMethod(
        this, [work = std::move(work), token = beginOperation()] { work(); }, Qt::QueuedConnection);
}

bool HomeViewModel::isLocationAuthorized() const {
    return m_deps.locationPermissionManager && m_deps.locationPermissionManager->isAuthorized();
}

bool HomeViewModel::isOfflineAtLaunch() const {
    // Both notices need the device offline; they differ by the kind of message set.
    return !isOnline() && m_message.type == NoInternetMessageType::launch;
}

bool HomeViewModel::isOfflineOnRefresh() const {
    return !isOnline() && m_message.type == NoInternetMessageType::refresh;
}

std::optional<FavouriteLocation> HomeViewModel::favourite(int index) const {
    return m_pages.at(index);
}

// ---- published state -----------------------------------------------------------------------------

// Stores a published field and announces it, only when it changes.
template <class T> void HomeViewModel::assign(T& field, T value, void (HomeViewModel::*changed)()) {
    if (field == value)
        return;
    field = std::move(value);
    emit(this->*changed)();
}

void HomeViewModel::setIsUsingFallbackLocation(bool value) {
    assign(m_isUsingFallbackLocation, value, &HomeViewModel::isUsingFallbackLocationChanged);
}
void HomeViewModel::setShowSearch(bool value) {
    assign(m_showSearch, value, &HomeViewModel::showSearchChanged);
}
void HomeViewModel::setShowLocationsViewAlert(bool value) {
    assign(m_showLocationsViewAlert, value, &HomeViewModel::showLocationsViewAlertChanged);
}
void HomeViewModel::setShowSavedLocationLimitAlert(bool value) {
    assign(m_showSavedLocationLimitAlert, value, &HomeViewModel::showSavedLocationLimitAlertChanged);
}
void HomeViewModel::setShouldShowNoInternetView(bool value) {
    assign(m_shouldShowNoInternetView, value, &HomeViewModel::shouldShowNoInternetViewChanged);
}
void HomeViewModel::setShowAlertToRedirectToSettings(bool value) {
    assign(m_showAlertToRedirectToSettings, value, &HomeViewModel::showAlertToRedirectToSettingsChanged);
}
void HomeViewModel::setUserSwipped(bool value) {
    assign(m_userSwipped, value, &HomeViewModel::userSwippedChanged);
}
void HomeViewModel::setIsLoading(bool value) {
    assign(m_isLoading, value, &HomeViewModel::isLoadingChanged);
}
void HomeViewModel::setIsLoadingMoreSavedLocations(bool value) {
    assign(m_isLoadingMoreSavedLocations, value, &HomeViewModel::isLoadingMoreSavedLocationsChanged);
}
void HomeViewModel::setTotalNumberOfFavouriteLocations(int value) {
    assign(m_totalNumberOfFavouriteLocations, value, &HomeViewModel::totalNumberOfFavouriteLocationsChanged);
}
void HomeViewModel::setHasCompletedInitialWeatherLoad() {
    // Only ever goes from false to true.
    if (m_hasCompletedInitialWeatherLoad)
        return;
    m_hasCompletedInitialWeatherLoad = true;
    emit hasCompletedInitialWeatherLoadChanged();
}

QVariantList HomeViewModel::searchResultsList() const {
    QVariantList list;
    if (searchResults()) {
        for (const Location& location : *searchResults())
            list.append(locationMap(location));
    }
    return list;
}

void HomeViewModel::announceActivePage() {
    // Observers only care which page and whether it has weather; the weather itself is announced by
    // weatherChanged.
    std::optional<std::pair<QUuid, bool>> visible;
    // An index outside the list announces as no page, so emptying the list notifies once.
    if (m_pages.isValidIndex(activeTabIndex())) {
        const FavouriteLocation& page = m_pages[activeTabIndex()];
        visible = std::pair(page.id, page.weatherData.has_value());
    }
    if (visible == m_announcedActivePage)
        return;
    m_announcedActivePage = visible;
    emit activeLocationChanged();
}

QVariantMap HomeViewModel::activeLocationMap() const {
    if (!m_pages.isValidIndex(activeTabIndex()))
        return {};
    const FavouriteLocation& page = m_pages[activeTabIndex()];
    // A page without a place still reports its page id and whether it has weather.
    QVariantMap map = page.location ? locationMap(*page.location) : QVariantMap();
    map.insert(QStringLiteral("pageId"), page.id.toString(QUuid::WithoutBraces));
    map.insert(QStringLiteral("hasWeather"), page.weatherData.has_value());
    return map;
}

void HomeViewModel::markUserSwipe() {
    setUserSwipped(true);
    // Only the latest swipe's timer clears the marker, so a second swipe keeps it up for its own 4 s.
    const std::uint64_t generation = ++m_swipeGeneration;
    // Without a scheduler the marker stays up until queueClearUserSwipped takes it down.
    if (!m_deps.scheduler)
        return;
    m_deps.scheduler->schedule(kSwipeMarkerLifetime, this, [this, generation] {
        if (generation == m_swipeGeneration)
            setUserSwipped(false);
    });
}

DailyViewModel* HomeViewModel::makeDailyViewModel(int pageIndex, int dayIndex) const {
    std::optional<WeatherData> snapshot;
    // An invalid page index gives a model with no snapshot rather than failing.
    if (m_pages.isValidIndex(pageIndex))
        snapshot = m_pages[pageIndex].weatherData;
    // The object is created without a QObject parent, so whoever receives it must own it. Both
    // forms dereference the storage dependency.
    if (m_deps.languageManager)
        return new DailyViewModel(*m_deps.storage, *m_deps.languageManager, std::move(snapshot), dayIndex,
                                  now());
    return new DailyViewModel(*m_deps.storage, std::move(snapshot), dayIndex, now());
}

HourlyViewModel* HomeViewModel::makeHourlyViewModel(int pageIndex, int hourIndex) const {
    std::optional<HourlyItemForecast> document;
    if (m_pages.isValidIndex(pageIndex)) {
        const auto& snapshot = m_pages[pageIndex].weatherData;
        if (snapshot)
            document = snapshot->hourlyForecast;
    }
    if (m_deps.languageManager)
        return new HourlyViewModel(*m_deps.storage, *m_deps.languageManager, std::move(document), hourIndex);
    return new HourlyViewModel(*m_deps.storage, std::move(document), hourIndex);
}

void HomeViewModel::queueClearUserSwipped() {
    // Cleared on a later event-loop turn, so anything still handling the current event sees the
    // marker as it was.
    post([this] { setUserSwipped(false); });
}

void HomeViewModel::setActiveTabIndex(int index) {
    const bool changed = m_pages.setActiveIndex(index);
    // Sent for every call, including one that leaves the index unchanged.
    send(AnalyticsEventName::homeTapSwipe);
    if (!changed)
        return;
    emit activeTabIndexChanged();
    // A newly shown page without weather is fetched at once.
    fetchWeatherIfMissing(index);
}

void HomeViewModel::fetchWeatherIfMissing(int index) {
    if (!m_pages.isValidIndex(index))
        return;
    const FavouriteLocation& page = m_pages[index];
    // Pages that already have weather, and pages without a code, are left alone.
    if (!page.weatherData && page.code())
        m_refresher.fetchWeather(*page.code(), false);
}

void HomeViewModel::clampActiveTabIndex() {
    // With no pages the index returns to 0 without the analytics event or the fetch that
    // setActiveTabIndex would add. An index outside a non-empty list, a negative one included,
    // moves to the last page. Example: 5 pages and index 7 give 4.
    if (m_pages.empty()) {
        if (m_pages.setActiveIndex(0))
            emit activeTabIndexChanged();
    } else if (!m_pages.isValidIndex(activeTabIndex())) {
        setActiveTabIndex(m_pages.count() - 1);
    }
}

void HomeViewModel::updateHasNoPlaces() {
    // Any lookup that may still produce a page keeps the empty state down: the fallback lookup, a
    // fix waiting its turn, or a position lookup in the repository. This needs the
    // current-location repository.
    const bool lookingUp = m_isResolvingFallbackLocation || m_newestPosition.has_value() ||
                           m_deps.currentLocationRepo->pendingRequest();
    // The first saved-list answer must also have come; before it, an empty list says nothing yet.
    assign(m_hasNoPlaces, m_savedListLoaded && m_pages.empty() && !lookingUp,
           &HomeViewModel::hasNoPlacesChanged);
}

void HomeViewModel::showTransientMessage(const QString& text) {
    assign(m_transientMessage, text, &HomeViewModel::transientMessageChanged);
    // Only the latest message's timer takes it down.
    const std::uint64_t generation = ++m_transientMessageGeneration;
    // Without a scheduler the message stays until the next one replaces it.
    if (!m_deps.scheduler)
        return;
    m_deps.scheduler->schedule(kTransientMessageLifetime, this, [this, generation] {
        if (generation == m_transientMessageGeneration)
            assign(m_transientMessage, QString(), &HomeViewModel::transientMessageChanged);
    });
}

// ---- saved places --------------------------------------------------------------------------------

std::function<void()> HomeViewModel::withRefresh(std::function<void()> completion) {
    // Each call of the returned closure starts a coroutine. The QPointer lets it stop quietly if
    // the view model is gone once the refresh ends, and the token passed in lives for the
    // coroutine's whole run. `completion` runs only after the refresh, and after the initial load
    // is marked done.
    return [this, completion = std::move(completion)] {
        [](QPointer<HomeViewModel> self, std::function<void()> completion,
           OperationToken) -> QCoro::Task<void> {
            co_await self->refreshWeather(false, true, false);
            if (!self)
                co_return;
            self->setHasCompletedInitialWeatherLoad();
            if (completion)
                completion();
        }(this, completion, beginOperation());
    };
}

void HomeViewModel::loadSavedLocations(std::function<void()> completion) {
    // Order: the first page of saved places, then a weather refresh, then `completion`.
    reloadFirstPage(withRefresh(std::move(completion)));
}

void HomeViewModel::reloadFirstPage(std::function<void()> completion) {
    m_deps.locationDataManager->savedLocations(
        1, this,
        [this, completion = std::move(completion),
         token = beginOperation()](ServiceResult<LocationList> result) {
            // The spinner goes up only when no weather is cached and it is not already up.
            if (!m_isLoading)
                setIsLoading(!m_refresher.isWeatherDataCached());
            // Emitted on every way out of this callback; refresh() waits for it.
            const auto ended = qScopeGuard([this] { emit savedLocationsLoadEnded(); });
            // A gateway that cannot be reached, with a kept list to show, leaves those kept pages
            // on screen. Any other failure empties the pages and raises the alert.
            if (!result && isUnreachable(result.error()) && showKeptPages())
                return;
            m_pages.replace({});
            if (!result) {
                setShowLocationsViewAlert(true);
                return;
            }
            m_savedListLoaded = true;
            // A real answer ends kept-pages mode: its notice goes, and the offline view follows
            // the connection again.
            if (m_isShowingKeptPages) {
                m_isShowingKeptPages = false;
                setMessage(NoInternetMessage{});
                setShouldShowNoInternetView(!isOnline());
            }
            const LocationList& reply = result.value();
            const std::vector<Location> listed = reply.locationList.value_or(std::vector<Location>{});
            m_deps.storage->setHasFavouriteLocations(!listed.empty());

            std::vector<FavouriteLocation> pages;
            const bool refusedWithPlaces = !listed.empty() && isRefused(m_latestLocationAccessStatus);
            // Resetting m_didAttemptSanFranciscoFallback lets fallbackCheck try again if the list
            // later empties.
            if (refusedWithPlaces) {
                // Saved places are enough to show; the fallback place gives way to them.
                m_didAttemptSanFranciscoFallback = false;
                setIsUsingFallbackLocation(false);
                m_fallbackLocationCode.reset();
                m_defaultLocation.reset();
                m_deps.storage->setCurrentLocation(std::nullopt);
            } else if (m_defaultLocation) {
                pages.push_back(*m_defaultLocation);
            }
            for (const Location& location : listed)
                pages.push_back(FavouriteLocation::make(location));
            // The visible index stays as it was: the batch refresh that follows brings it back into the
            // list if it no longer fits.
            m_pages.replace(std::move(pages));

            // Paging restarts from page 1 of the saved places.
            m_pages.setPaging(pagingAfterReply(reply.meta, 1));
            // The kept copy is rewritten after every successful load.
            keepSavedList();
            if (completion)
                completion();
            // Skipped when saved places stood in for the fallback. fallbackCheck itself acts only
            // when access is refused and the list is empty.
            if (!refusedWithPlaces)
                fallbackCheck();
            updateHasNoPlaces();
        });
}

void HomeViewModel::loadMoreSavedLocations() {
    // Only one load of a further page at a time, and none once the gateway reports that no page is
    // left.
    if (!paging().hasAnotherSavedLocationPage || m_isLoadingMoreSavedLocations)
        return;
    setIsLoadingMoreSavedLocations(true);
    const int requested = paging().loadedSavedLocationPage + 1;
    m_deps.locationDataManager->savedLocations(
        requested, this, [this, requested, token = beginOperation()](ServiceResult<LocationList> result) {
            setIsLoadingMoreSavedLocations(false);
            // On failure the paging stays as it was, so the same page is asked for next time.
            if (!result)
                return;
            m_pages.setPaging(pagingAfterReply(result.value().meta, requested));
            m_pages.merge(result.value().locationList.value_or(std::vector<Location>{}));
            // The total is the page count, with any device or fallback page included.
            setTotalNumberOfFavouriteLocations(m_pages.count());
            keepSavedList();
        });
}

void HomeViewModel::addFavourite(const Location& location) {
    // The code is captured so the new page can be found once the list is reloaded.
    const std::optional<QString> code =
        location.code ? std::optional<QString>(QString::fromStdString(*location.code)) : std::nullopt;
    m_deps.locationDataManager->addLocation(
        location, this, [this, code, token = beginOperation()](bool saved) {
            if (!saved) {
                // Nothing changed here and nothing is kept to send later: the person tries again.
                showTransientMessage(present::translate("The place could not be added. Please try again."));
                return;
            }
            m_deps.storage->setHasFavouriteLocations(true);
            // Reloads the first page of saved places and then selects the added one; this reload
            // runs no weather refresh of its own.
            reloadFirstPage([this, code] { afterAddReload(code); });
            // Closes the place list at once, without waiting for the reload.
            closeLocations();
        });
}

void HomeViewModel::addSearchResult(int index) {
    // An index outside the current results is ignored.
    if (searchResults() && index >= 0 && index < int(searchResults()->size()))
        addFavourite((*searchResults())[std::size_t(index)]);
}

void HomeViewModel::afterAddReload(const std::optional<QString>& addedCode) {
    // This reload has no batch refresh of its own; the cached snapshots fill the rebuilt pages at once so
    // no page that had weather turns blank.
    m_refresher.warmUpFromCache(m_pages.indices());

    // The added place is found by code and becomes the visible page.
    if (const std::optional<int> index = m_pages.indexOfCode(addedCode)) {
        setActiveTabIndex(*index);
        setTotalNumberOfFavouriteLocations(m_pages.count());
        fetchWeatherIfMissing(*index);
        return;
    }
    const std::optional<QString> defaultCode = m_defaultLocation ? m_defaultLocation->code() : std::nullopt;
    // When it is not found, the pages with a code other than the device or fallback place's are
    // counted, and 8 or more is read as the saved-place limit. Example: a default page and 8 saved
    // pages count 8, so the alert shows.
    const auto saved = std::count_if(m_pages.all().begin(), m_pages.all().end(),
                                     [&defaultCode](const FavouriteLocation& page) {
                                         return page.code() && (!defaultCode || page.code() != defaultCode);
                                     });
    if (saved >= 8)
        setShowSavedLocationLimitAlert(true);
    else
        fetchWeatherIfMissing(activeTabIndex());
}

void HomeViewModel::removeFavourite(const std::optional<QString>& id) {
    if (!id)
        return;
    // A page of the fallback place, matched by this id and the fallback code, is never deleted.
    if (m_fallbackLocationCode) {
        for (const FavouriteLocation& page : m_pages.all()) {
            if (locationIdOf(page) == id && page.code() == m_fallbackLocationCode)
                return;
        }
    }
    m_deps.locationDataManager->deleteLocation(
        *id, this, [this, id = *id, token = beginOperation()](bool deleted) {
            if (!deleted) {
                // The page and the kept list stay as they are, and the delete is not kept for later.
                showTransientMessage(present::translate("The place could not be deleted. Please try again."));
                return;
            }
            if (m_deps.savedLocationsCache)
                m_deps.savedLocationsCache->remove(id);
            const std::optional<int> removed = m_pages.removeLocation(id);
            const int count = m_pages.count();
            setTotalNumberOfFavouriteLocations(count);
            m_deps.storage->setHasFavouriteLocations(count > 0);
            // Example: visible page 2, first removed page 0 and 3 pages left, so the visible index
            // becomes 1.
            if (const std::optional<int> next =
                    HomePages::indexAfterRemoval(activeTabIndex(), removed, count))
                setActiveTabIndex(*next);
            // With no page left, the fallback place may be looked up, and the empty state is
            // reconsidered.
            if (count == 0) {
                fallbackCheck();
                updateHasNoPlaces();
            }
        });
}

void HomeViewModel::selectFavourite(const QUuid& id) {
    send(AnalyticsEventName::locationsTapRecents);
    // An unknown id leaves the index alone; the swipe marker is cleared either way.
    if (const std::optional<int> index = m_pages.indexOfId(id))
        setActiveTabIndex(*index);
    queueClearUserSwipped();
}

void HomeViewModel::closeLocations() {
    send(AnalyticsEventName::locationsTapClose);
    m_deps.storage->setIsFirstTimeUser(false);
    setShowSearch(false);
    send(AnalyticsEventName::locationEnd);
    // With access stored as denied, closing the list also reloads the saved places.
    if (m_deps.storage->locationAccessStatus() == LocationAccessStatus::denied)
        loadSavedLocations({});
}

void HomeViewModel::useCurrentLocation() {
    send(AnalyticsEventName::locationsTapCurrentLocation);
    // A stored current place is shown at page 0, where reloadFirstPage puts the device page. With
    // access but no place a new fix is requested, and without access the settings alert opens.
    if (m_deps.storage->currentLocation()) {
        closeLocations();
        setActiveTabIndex(0);
    } else if (isLocationAuthorized()) {
        m_deps.locationPermissionManager->requestCurrentLocation();
    } else {
        setShowAlertToRedirectToSettings(true);
    }
}

void HomeViewModel::openAppSettings() {
    emit openAppSettingsRequested();
}

void HomeViewModel::requestLocationAuthorizationIfNeeded() {
    if (m_deps.locationPermissionManager)
        m_deps.locationPermissionManager->requestLocationAuthorizationIfNeeded();
}

// ---- search --------------------------------------------------------------------------------------

void HomeViewModel::search(const QString& keyword) {
    send(AnalyticsEventName::locationsTapSearch);
    m_search.keywordTyped(keyword);
}

void HomeViewModel::clearSearch() {
    m_search.clear();
}

// ---- device position and access ------------------------------------------------------------------

void HomeViewModel::locationDidUpdate(double latitude, double longitude) {
    // A real fix ends any use of the fallback place.
    setIsUsingFallbackLocation(false);
    m_fallbackLocationCode.reset();
    const QString latitudeText = coordinateText(latitude);
    const QString longitudeText = coordinateText(longitude);

    CurrentLocationRepoProtocol& repo = *m_deps.currentLocationRepo;
    // Only one position lookup runs at a time; beginPendingRequest returns false while one is
    // under way.
    if (!repo.beginPendingRequest()) {
        // The location manager delivers a fix only once, so the newest one waits for the lookup under way
        // instead of being dropped; an older waiting fix is superseded.
        m_newestPosition = std::pair(latitude, longitude);
        return;
    }
    // A place may come of this position: the screen waits for it rather than offering ways out.
    updateHasNoPlaces();
    // Answered from the cache only for the position it was looked up for: within ten minutes the device
    // may have moved, and a newer fix must get its own place.
    if (std::optional<Location> cached = repo.cachedCurrentLocation(latitudeText, longitudeText);
        cached && !repo.isCacheStale([this] { return now(); })) {
        // A cached answer clears the pending flag here, since no fetch will.
        repo.setPendingRequest(false);
        useResolvedLocation(*cached);
        return;
    }
    repo.fetchCurrentLocation(
        latitudeText, longitudeText, this,
        [this, latitude, longitude, token = beginOperation()](std::optional<Location> location) {
            if (m_newestPosition) {
                // A newer fix came in meanwhile: this answer is already out of date. The repository clears
                // its pending flag once this returns, so the newer fix is resolved just after.
                const auto [newestLatitude, newestLongitude] = *std::exchange(m_newestPosition, std::nullopt);
                post([this, lat = newestLatitude, lon = newestLongitude] {
                    locationDidUpdate(lat, lon);
                });
                return;
            }
            if (location) {
                // A resolved fix clears the position kept for retryFailedLoads.
                m_unresolvedPosition.reset();
                useResolvedLocation(*location);
                return;
            }
            // The place last found for the device stands in until the lookup can be made again; without
            // one the saved places still show.
            m_unresolvedPosition = std::pair(latitude, longitude);
            // The repository's own cache is tried first, then the stored place.
            std::optional<Location> known = m_deps.currentLocationRepo->cachedCurrentLocation();
            if (!known)
                known = m_deps.storage->currentLocation();
            if (known)
                useResolvedLocation(*known);
            else
                loadSavedLocations({});
        });
}

void HomeViewModel::useResolvedLocation(const Location& location) {
    m_deps.storage->setCurrentLocation(location);
    // The device page is rebuilt from the place and becomes page 0 on the reload that follows.
    m_defaultLocation = FavouriteLocation::make(location);
    loadSavedLocations({});
}

void HomeViewModel::locationAccessDidChange(LocationAccessStatus status) {
    m_latestLocationAccessStatus = status;
    emit locationAuthorizationChanged();
    // Granted access closes the search and allows a fallback attempt again later; it loads nothing
    // here.
    if (isGranted(status)) {
        setShowSearch(false);
        m_didAttemptSanFranciscoFallback = false;
        return;
    }
    if (isRefused(status)) {
        m_didAttemptSanFranciscoFallback = false;
        dropStoredCurrentLocationPage();
    } else if (!m_isUsingFallbackLocation && m_deps.storage->currentLocation()) {
        setIsLoading(true);
        dropStoredCurrentLocationPage();
        loadSavedLocations({});
    }
    // Runs after every status that is not granted.
    firstRunStep(status);
}

void HomeViewModel::dropStoredCurrentLocationPage() {
    if (m_isUsingFallbackLocation)
        return;
    const std::optional<Location> stored = m_deps.storage->currentLocation();
    if (!stored)
        return;
    std::vector<FavouriteLocation> kept;
    for (const FavouriteLocation& page : m_pages.all()) {
        // Pages without a place are kept; every page whose place id equals the stored place's is
        // dropped.
        if (!page.location || page.location->id != stored->id)
            kept.push_back(page);
    }
    // The list is replaced only when something was removed, which spares a model reset.
    if (int(kept.size()) != m_pages.count())
        m_pages.replace(std::move(kept));
    m_defaultLocation.reset();
    m_deps.storage->setCurrentLocation(std::nullopt);
}

void HomeViewModel::firstRunStep(LocationAccessStatus status) {
    // On first launch, the load completes before the flag clears, and the search opens for refused
    // or undecided access.
    if (m_deps.storage->isFirstLaunch()) {
        loadSavedLocations([this, status] {
            m_deps.storage->setIsFirstLaunch(false);
            setShowSearch(isRefused(status) || status == LocationAccessStatus::none);
        });
    } else if (m_deps.storage->hasFavouriteLocations() || isRefused(status)) {
        loadSavedLocations({});
    }
}

void HomeViewModel::fallbackCheck() {
    // One attempt per reset of m_didAttemptSanFranciscoFallback, and only with access refused, no
    // pages and no device or fallback page.
    if (!isRefused(m_latestLocationAccessStatus) || !m_pages.empty() || m_defaultLocation ||
        m_didAttemptSanFranciscoFallback)
        return;
    m_didAttemptSanFranciscoFallback = true;
    resolveFallbackLocation();
}

void HomeViewModel::resolveFallbackLocation() {
    // Already on the fallback place: only the list is reloaded.
    if (m_isUsingFallbackLocation && m_defaultLocation) {
        loadSavedLocations({});
        return;
    }
    // A lookup under way is not started twice.
    if (m_isResolvingFallbackLocation)
        return;
    m_isResolvingFallbackLocation = true;
    dropStoredCurrentLocationPage();
    m_deps.locationDataManager->locationForCoordinates(
        kFallbackLatitude, kFallbackLongitude, this,
        [this, token = beginOperation()](std::optional<Location> location, std::optional<KivoServiceError>) {
            m_isResolvingFallbackLocation = false;
            // The answer is dropped when access was granted or pages appeared meanwhile; its error
            // is ignored.
            if (isLocationAuthorized() || !m_pages.empty())
                return;
            if (location) {
                setIsUsingFallbackLocation(true);
                m_fallbackLocationCode = location->code
                                             ? std::optional<QString>(QString::fromStdString(*location->code))
                                             : std::nullopt;
                m_defaultLocation = FavouriteLocation::make(*location);
            }
            // If the lookup failed but a default place remains, the list still loads. Otherwise
            // the empty state may now show, since the lookup has ended.
            if (m_defaultLocation)
                loadSavedLocations({});
            else
                updateHasNoPlaces();
        });
}

// ---- weather of the pages ------------------------------------------------------------------------

QCoro::Task<void> HomeViewModel::refresh() {
    QPointer<HomeViewModel> self(this);
    const OperationToken token = beginOperation();
    send(AnalyticsEventName::homeRefreshWeather);
    // Pending weather not yet applied is thrown away before a pull.
    m_refresher.discardPending();
    if (hasFailedLoads()) {
        // Loaded again as at launch; the pull ends when the list has answered (or the request's own
        // time-out has long passed).
        retryFailedLoads();
        // Resumes on savedLocationsLoadEnded or after kRetryWaitLimit, whichever comes first.
        co_await qCoro(this, &HomeViewModel::savedLocationsLoadEnded, kRetryWaitLimit);
        // Still the kept pages: nothing could be loaded again.
        if (self && self->m_isShowingKeptPages)
            self->m_refresher.markPullFailed(self->m_pages.count());
    } else {
        co_await refreshWeather(true, false, true);
    }
    // Emitted on both paths, unless the view model is gone.
    if (self)
        emit self->refreshFinished();
}

void HomeViewModel::startRefresh() {
    // The task is awaited inside a throwaway coroutine, so a caller with no coroutine of its own
    // can start a refresh.
    [](QCoro::Task<void> task) -> QCoro::Task<void> { co_await std::move(task); }(refresh());
}

void HomeViewModel::applyPendingWeatherRefresh() {
    m_refresher.applyPending();
}

// ---- offline: the kept list ----------------------------------------------------------------------

void HomeViewModel::setMessage(NoInternetMessage message) {
    if (m_message == message)
        return;
    m_message = std::move(message);
    emit messageChanged();
}

void HomeViewModel::keepSavedList() {
    if (!m_deps.savedLocationsCache)
        return;
    std::vector<Location> saved;
    for (const FavouriteLocation& page : m_pages.all()) {
        // The device or fallback page, and any page without a place, are left out, so only saved
        // places are kept.
        if (page.location && !(m_defaultLocation && page.id == m_defaultLocation->id))
            saved.push_back(*page.location);
    }
    m_deps.savedLocationsCache->replace(saved);
}

bool HomeViewModel::showKeptPages() {
    const std::optional<std::vector<Location>> kept =
        m_deps.savedLocationsCache ? m_deps.savedLocationsCache->load() : std::nullopt;
    // No cache or no kept list: nothing is shown, and the caller treats the load as failed.
    if (!kept)
        return false;
    std::vector<FavouriteLocation> pages;
    if (m_defaultLocation)
        pages.push_back(*m_defaultLocation);
    for (const Location& location : *kept)
        pages.push_back(FavouriteLocation::make(location));
    // An empty kept list with no device page also counts as nothing to show.
    if (pages.empty())
        return false;

    m_isShowingKeptPages = true;
    setShowLocationsViewAlert(false);
    m_pages.replace(std::move(pages));
    updateHasNoPlaces();
    // The index is reset to 0 only when the kept list is too short for it.
    if (!m_pages.isValidIndex(activeTabIndex()))
        setActiveTabIndex(0);
    // Expired or not, a cached snapshot is what there is to show.
    m_refresher.warmUpFromCache(m_pages.indices());
    // Loading ends and the initial load counts as done, so the kept pages show at once.
    setIsLoading(false);
    setHasCompletedInitialWeatherLoad();
    updateOfflineNotice();
    return true;
}

void HomeViewModel::updateOfflineNotice() {
    NoInternetMessage message{NoInternetMessageType::refresh, std::nullopt};
    for (const FavouriteLocation& page : m_pages.all()) {
        // The notice names the oldest update among the pages: pages updated 10 and 40 minutes ago
        // give the 40-minute one. Pages never updated are passed over.
        if (page.updatedAt && (!message.timeOfLastUpdate || *page.updatedAt < *message.timeOfLastUpdate))
            message.timeOfLastUpdate = page.updatedAt;
    }
    // Online, it is the weather service that could not be reached, not the internet.
    message.serviceUnreachable = isOnline();
    setMessage(std::move(message));
    // The offline view is shown even when online, so the notice can say the service could not be
    // reached.
    setShouldShowNoInternetView(true);
}

void HomeViewModel::retryFailedLoads() {
    // A position that failed to resolve is tried again first, and its lookup in turn loads the
    // saved places.
    if (m_unresolvedPosition) {
        const auto [latitude, longitude] = *std::exchange(m_unresolvedPosition, std::nullopt);
        locationDidUpdate(latitude, longitude);
    } else {
        loadSavedLocations({});
    }
}

} // namespace kivo::home
