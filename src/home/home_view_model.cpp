#include "home_view_model.h"

#include "analytics/analytics_service.h"
#include "platform/connectivity.h"
#include "platform/scheduler.h"
#include "present/language.h"
#include "repo/key_value_storage.h"

#include <QScopeGuard>
#include <QTextBoundaryFinder>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <numeric>

namespace kivo::home {

namespace {

// What a person counts as characters: "Zü" is two, a flag or an accented letter built from two code
// points is one.
int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isRefused(LocationAccessStatus status) {
    return status == LocationAccessStatus::restricted || status == LocationAccessStatus::denied;
}

// The gateway could not be reached, or answered with a failure of its own (5xx): what the device knows
// may stand in. A request the gateway refused (4xx) is not that.
bool isUnreachable(const KivoServiceError& error) {
    return error.kind() == KivoServiceError::Kind::noInternetError ||
           error.kind() == KivoServiceError::Kind::otherError;
}

bool isGranted(LocationAccessStatus status) {
    return status == LocationAccessStatus::authorizedWhenInUse ||
           status == LocationAccessStatus::authorizedAlways || status == LocationAccessStatus::authorized;
}

std::optional<QString> idOf(const FavouriteLocation& page) {
    if (!page.location || !page.location->id)
        return std::nullopt;
    return QString::fromStdString(*page.location->id);
}

QVariantMap locationMap(const Location& location) {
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
    , m_model(
          &m_favouriteLocations, m_deps.storage,
          [this](const FavouriteLocation& page) {
              return m_defaultLocation && m_defaultLocation->id == page.id;
          },
          m_deps.languageManager) {
    m_model.setParent(this);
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

// The location manager holds its delegate weakly, so it needs no word when the view model goes.
HomeViewModel::~HomeViewModel() {
    cancelSearch();
}

// ---- small helpers -------------------------------------------------------------------------------

HomeViewModel::OperationToken HomeViewModel::beginOperation() const {
    ++*m_pendingOperations;
    return OperationToken(nullptr, [counter = m_pendingOperations](void*) { --*counter; });
}

void HomeViewModel::send(const char* event) const {
    if (m_deps.analytics)
        m_deps.analytics->logEvent(QString::fromLatin1(event));
}

bool HomeViewModel::isOnline() const {
    return !m_deps.connectivity || m_deps.connectivity->isOnline();
}

QDateTime HomeViewModel::now() const {
    return m_deps.clock ? m_deps.clock() : QDateTime::currentDateTimeUtc();
}

void HomeViewModel::post(std::function<void()> work) {
    QMetaObject::invokeMethod(
        this, [work = std::move(work), token = beginOperation()] { work(); }, Qt::QueuedConnection);
}

std::vector<int> HomeViewModel::pageIndices() const {
    std::vector<int> indices(m_favouriteLocations.size());
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

std::optional<int> HomeViewModel::indexOfCode(const QString& code) const {
    for (std::size_t i = 0; i < m_favouriteLocations.size(); ++i) {
        if (m_favouriteLocations[i].code() == code)
            return int(i);
    }
    return std::nullopt;
}

WeatherDataType HomeViewModel::weatherDataType(int index, const FavouriteLocation& page) const {
    if (index != 0)
        return WeatherDataType::specificLocation;
    const bool specific =
        m_deps.storage->currentLocation().has_value() || !page.code().value_or(QString()).isEmpty();
    return specific ? WeatherDataType::specificLocation : WeatherDataType::defaultLocation;
}

bool HomeViewModel::isLocationAuthorized() const {
    return m_deps.locationPermissionManager && m_deps.locationPermissionManager->isAuthorized();
}

bool HomeViewModel::isOfflineAtLaunch() const {
    return !isOnline() && m_message.type == NoInternetMessageType::launch;
}

bool HomeViewModel::isOfflineOnRefresh() const {
    return !isOnline() && m_message.type == NoInternetMessageType::refresh;
}

std::optional<FavouriteLocation> HomeViewModel::favourite(int index) const {
    if (!isValidIndex(index))
        return std::nullopt;
    return m_favouriteLocations[std::size_t(index)];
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

void HomeViewModel::setSearchState(std::optional<QString> keyword,
                                   std::optional<std::vector<Location>> results, bool noResults) {
    if (m_searchKeyword != keyword) {
        m_searchKeyword = std::move(keyword);
        emit searchKeywordChanged();
    }
    if (m_searchResults != results) {
        m_searchResults = std::move(results);
        emit searchResultsChanged();
    }
    if (m_shouldShowNoResults != noResults) {
        m_shouldShowNoResults = noResults;
        emit shouldShowNoResultsChanged();
    }
}

QVariantList HomeViewModel::searchResultsList() const {
    QVariantList list;
    if (m_searchResults) {
        for (const Location& location : *m_searchResults)
            list.append(locationMap(location));
    }
    return list;
}

void HomeViewModel::setActiveLocation(std::optional<FavouriteLocation> page) {
    // Observers only care which page and whether its weather changed; the weather itself is announced by
    // weatherChanged.
    const bool same = m_activeLocation.has_value() == page.has_value() &&
                      (!page || (m_activeLocation->id == page->id &&
                                 m_activeLocation->weatherData.has_value() == page->weatherData.has_value()));
    m_activeLocation = std::move(page);
    if (!same)
        emit activeLocationChanged();
}

QVariantMap HomeViewModel::activeLocationMap() const {
    if (!m_activeLocation)
        return {};
    QVariantMap map = m_activeLocation->location ? locationMap(*m_activeLocation->location) : QVariantMap();
    map.insert(QStringLiteral("pageId"), m_activeLocation->id.toString(QUuid::WithoutBraces));
    map.insert(QStringLiteral("hasWeather"), m_activeLocation->weatherData.has_value());
    return map;
}

void HomeViewModel::toggleWeatherChanged() {
    m_weatherChanged = !m_weatherChanged;
    emit weatherChangedChanged();
}

void HomeViewModel::setFavouriteLocations(std::vector<FavouriteLocation> pages) {
    m_model.beginReset();
    m_favouriteLocations = std::move(pages);
    m_model.endReset();
}

void HomeViewModel::markUserSwipe() {
    setUserSwipped(true);
    // Only the latest swipe's timer clears the marker, so a second swipe keeps it up for its own 4 s.
    const std::uint64_t generation = ++m_swipeGeneration;
    if (!m_deps.scheduler)
        return;
    m_deps.scheduler->schedule(kSwipeMarkerLifetime, this, [this, generation] {
        if (generation == m_swipeGeneration)
            setUserSwipped(false);
    });
}

DailyViewModel* HomeViewModel::makeDailyViewModel(int pageIndex, int dayIndex) const {
    std::optional<WeatherData> snapshot;
    if (isValidIndex(pageIndex))
        snapshot = m_favouriteLocations[std::size_t(pageIndex)].weatherData;
    if (m_deps.languageManager)
        return new DailyViewModel(*m_deps.storage, *m_deps.languageManager, std::move(snapshot), dayIndex,
                                  now());
    return new DailyViewModel(*m_deps.storage, std::move(snapshot), dayIndex, now());
}

HourlyViewModel* HomeViewModel::makeHourlyViewModel(int pageIndex, int hourIndex) const {
    std::optional<HourlyItemForecast> document;
    if (isValidIndex(pageIndex)) {
        const auto& snapshot = m_favouriteLocations[std::size_t(pageIndex)].weatherData;
        if (snapshot)
            document = snapshot->hourlyForecast;
    }
    if (m_deps.languageManager)
        return new HourlyViewModel(*m_deps.storage, *m_deps.languageManager, std::move(document), hourIndex);
    return new HourlyViewModel(*m_deps.storage, std::move(document), hourIndex);
}

void HomeViewModel::queueClearUserSwipped() {
    post([this] { setUserSwipped(false); });
}

void HomeViewModel::setActiveTabIndex(int index) {
    const int old = m_activeTabIndex;
    m_activeTabIndex = index;
    send("Home_Tap_Swipe");
    if (old == index)
        return;
    emit activeTabIndexChanged();
    if (!isValidIndex(index))
        return;
    const FavouriteLocation& page = m_favouriteLocations[std::size_t(index)];
    if (!page.weatherData && page.code())
        fetchWeather(*page.code(), false);
}

void HomeViewModel::updateHasNoPlaces() {
    const bool lookingUp = m_isResolvingFallbackLocation || m_newestPosition.has_value() ||
                           m_deps.currentLocationRepo->pendingRequest();
    assign(m_hasNoPlaces, m_savedListLoaded && m_favouriteLocations.empty() && !lookingUp,
           &HomeViewModel::hasNoPlacesChanged);
}

void HomeViewModel::showTransientMessage(const QString& text) {
    assign(m_transientMessage, text, &HomeViewModel::transientMessageChanged);
    // Only the latest message's timer takes it down.
    const std::uint64_t generation = ++m_transientMessageGeneration;
    if (!m_deps.scheduler)
        return;
    m_deps.scheduler->schedule(kTransientMessageLifetime, this, [this, generation] {
        if (generation == m_transientMessageGeneration)
            assign(m_transientMessage, QString(), &HomeViewModel::transientMessageChanged);
    });
}

void HomeViewModel::clearActiveTabIndex() {
    if (m_activeTabIndex == 0)
        return;
    m_activeTabIndex = 0;
    emit activeTabIndexChanged();
}

// ---- saved places --------------------------------------------------------------------------------

std::function<void()> HomeViewModel::withRefresh(std::function<void()> completion) {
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
    reloadFirstPage(withRefresh(std::move(completion)));
}

void HomeViewModel::reloadFirstPage(std::function<void()> completion) {
    m_deps.locationDataManager->savedLocations(
        1, this,
        [this, completion = std::move(completion),
         token = beginOperation()](ServiceResult<LocationList> result) {
            if (!m_isLoading)
                setIsLoading(!m_isWeatherDataCached);
            const auto ended = qScopeGuard([this] { emit savedLocationsLoadEnded(); });
            if (!result && isUnreachable(result.error()) && showKeptPages())
                return;
            setFavouriteLocations({});
            if (!result) {
                setShowLocationsViewAlert(true);
                return;
            }
            m_savedListLoaded = true;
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
            setFavouriteLocations(std::move(pages));
            if (refusedWithPlaces)
                setActiveLocation(m_favouriteLocations.front());
            else if (m_defaultLocation)
                setActiveLocation(m_defaultLocation);
            else if (!m_activeLocation)
                setActiveLocation(favourite(0));

            m_paging = pagingAfterReply(reply.meta, 1);
            keepSavedList();
            if (completion)
                completion();
            if (!refusedWithPlaces)
                fallbackCheck();
            updateHasNoPlaces();
        });
}

void HomeViewModel::loadMoreSavedLocations() {
    if (!m_paging.hasAnotherSavedLocationPage || m_isLoadingMoreSavedLocations)
        return;
    setIsLoadingMoreSavedLocations(true);
    const int requested = m_paging.loadedSavedLocationPage + 1;
    m_deps.locationDataManager->savedLocations(
        requested, this, [this, requested, token = beginOperation()](ServiceResult<LocationList> result) {
            setIsLoadingMoreSavedLocations(false);
            if (!result)
                return;
            m_paging = pagingAfterReply(result.value().meta, requested);
            std::vector<FavouriteLocation> appended;
            for (const Location& location : result.value().locationList.value_or(std::vector<Location>{})) {
                const std::optional<QString> code =
                    location.code ? std::optional<QString>(QString::fromStdString(*location.code))
                                  : std::nullopt;
                const auto match =
                    std::find_if(m_favouriteLocations.begin(), m_favouriteLocations.end(),
                                 [&code](const FavouriteLocation& page) { return page.code() == code; });
                if (match != m_favouriteLocations.end()) {
                    match->location = location;
                    m_model.pageChanged(int(match - m_favouriteLocations.begin()));
                    continue;
                }
                const auto pending =
                    std::find_if(appended.begin(), appended.end(),
                                 [&code](const FavouriteLocation& page) { return page.code() == code; });
                if (pending != appended.end())
                    pending->location = location;
                else
                    appended.push_back(FavouriteLocation::make(location));
            }
            if (!appended.empty()) {
                m_model.beginAppend(int(appended.size()));
                for (FavouriteLocation& page : appended)
                    m_favouriteLocations.push_back(std::move(page));
                m_model.endAppend();
            }
            setTotalNumberOfFavouriteLocations(int(m_favouriteLocations.size()));
            keepSavedList();
        });
}

void HomeViewModel::addFavourite(const Location& location) {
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
            reloadFirstPage([this, code] { afterAddReload(code); });
            closeLocations();
        });
}

void HomeViewModel::addSearchResult(int index) {
    if (m_searchResults && index >= 0 && index < int(m_searchResults->size()))
        addFavourite((*m_searchResults)[std::size_t(index)]);
}

void HomeViewModel::afterAddReload(const std::optional<QString>& addedCode) {
    // This reload has no batch refresh of its own; the cached snapshots fill the rebuilt pages at once so
    // no page that had weather turns blank.
    warmUpFromCache(pageIndices());

    const auto match =
        std::find_if(m_favouriteLocations.begin(), m_favouriteLocations.end(),
                     [&addedCode](const FavouriteLocation& page) { return page.code() == addedCode; });
    if (match != m_favouriteLocations.end()) {
        const int index = int(match - m_favouriteLocations.begin());
        setActiveTabIndex(index);
        setActiveLocation(m_favouriteLocations[std::size_t(index)]);
        setTotalNumberOfFavouriteLocations(int(m_favouriteLocations.size()));
        const FavouriteLocation& page = m_favouriteLocations[std::size_t(index)];
        if (!page.weatherData && page.code())
            fetchWeather(*page.code(), false);
        return;
    }
    const std::optional<QString> defaultCode = m_defaultLocation ? m_defaultLocation->code() : std::nullopt;
    const auto saved = std::count_if(m_favouriteLocations.begin(), m_favouriteLocations.end(),
                                     [&defaultCode](const FavouriteLocation& page) {
                                         return page.code() && (!defaultCode || page.code() != defaultCode);
                                     });
    if (saved >= 8)
        setShowSavedLocationLimitAlert(true);
    else if (isValidIndex(m_activeTabIndex) &&
             !m_favouriteLocations[std::size_t(m_activeTabIndex)].weatherData) {
        const FavouriteLocation& page = m_favouriteLocations[std::size_t(m_activeTabIndex)];
        if (page.code())
            fetchWeather(*page.code(), false);
    }
}

void HomeViewModel::removeFavourite(const std::optional<QString>& id) {
    if (!id)
        return;
    if (m_fallbackLocationCode) {
        for (const FavouriteLocation& page : m_favouriteLocations) {
            if (idOf(page) == id && page.code() == m_fallbackLocationCode)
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
            std::optional<int> removedIndex;
            for (std::size_t i = 0; i < m_favouriteLocations.size(); ++i) {
                if (idOf(m_favouriteLocations[i]) == id) {
                    removedIndex = int(i);
                    break;
                }
            }
            for (int i = int(m_favouriteLocations.size()) - 1; i >= 0; --i) {
                if (idOf(m_favouriteLocations[std::size_t(i)]) == id) {
                    m_model.beginRemove(i);
                    m_favouriteLocations.erase(m_favouriteLocations.begin() + i);
                    m_model.endRemove();
                }
            }
            const int count = int(m_favouriteLocations.size());
            setTotalNumberOfFavouriteLocations(count);
            m_deps.storage->setHasFavouriteLocations(count > 0);
            if (count > 0) {
                if (removedIndex && *removedIndex < m_activeTabIndex)
                    setActiveTabIndex(std::max(m_activeTabIndex - 1, 0));
                else if (removedIndex && *removedIndex == m_activeTabIndex)
                    setActiveTabIndex(std::min(count - 1, m_activeTabIndex));
                setActiveLocation(favourite(m_activeTabIndex));
            } else {
                setActiveTabIndex(0);
                setActiveLocation(std::nullopt);
                fallbackCheck();
                updateHasNoPlaces();
            }
        });
}

void HomeViewModel::selectFavourite(const QUuid& id) {
    send("Locations_Tap_Recents");
    for (std::size_t i = 0; i < m_favouriteLocations.size(); ++i) {
        if (m_favouriteLocations[i].id == id) {
            setActiveTabIndex(int(i));
            break;
        }
    }
    queueClearUserSwipped();
}

void HomeViewModel::closeLocations() {
    send("Locations_Tap_Close");
    m_deps.storage->setIsFirstTimeUser(false);
    setShowSearch(false);
    send("Location_End");
    if (m_deps.storage->locationAccessStatus() == LocationAccessStatus::denied)
        loadSavedLocations({});
}

void HomeViewModel::useCurrentLocation() {
    send("Locations_Tap_CurrentLocation");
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
    send("Locations_Tap_Search");
    m_latestSearchKeyword = keyword;
    if (!keyword.isEmpty()) {
        if (m_shouldShowNoResults) {
            m_shouldShowNoResults = false;
            emit shouldShowNoResultsChanged();
        }
    } else {
        clearSearch();
        cancelSearch();
    }
    // Debounced: only the last keyword of a burst is looked at, once typing has paused.
    const std::uint64_t generation = ++m_searchGeneration;
    m_deps.scheduler->schedule(kSearchDebounce, this, [this, generation, keyword] {
        if (generation != m_searchGeneration || characterCount(keyword) <= 2)
            return;
        if (keyword == m_latestSearchKeyword && !keyword.isEmpty())
            runSearch(keyword);
    });
}

void HomeViewModel::clearSearch() {
    setSearchState(std::nullopt, std::nullopt, false);
}

void HomeViewModel::cancelSearch() {
    if (m_searchForKeywordTask) {
        m_searchForKeywordTask->cancel();
        m_searchForKeywordTask.reset();
    }
}

void HomeViewModel::runSearch(const QString& keyword) {
    cancelSearch();
    const CancellationSource cancellation;
    m_searchForKeywordTask = cancellation;
    [](QPointer<HomeViewModel> self, QString keyword, CancellationSource cancellation,
       std::shared_ptr<LocationDataSourcable> source, OperationToken) -> QCoro::Task<void> {
        DocumentResult<LocationList> result = co_await source->searchLocations(keyword, cancellation.token());
        // A cancelled search was replaced or cleared: it says nothing, not even "no results".
        if (!self || cancellation.isCancelled() || (!result && isCancelled(result.error())))
            co_return;
        if (keyword != self->m_latestSearchKeyword)
            co_return;
        std::vector<Location> found;
        if (result)
            found = result.value().locationList.value_or(std::vector<Location>{});
        if (!found.empty())
            self->setSearchState(keyword, std::move(found), false);
        else
            self->setSearchState(keyword, std::nullopt, true);
    }(this, keyword, cancellation, m_deps.locationDataManager, beginOperation());
}

// ---- device position and access ------------------------------------------------------------------

void HomeViewModel::locationDidUpdate(double latitude, double longitude) {
    setIsUsingFallbackLocation(false);
    m_fallbackLocationCode.reset();
    const QString latitudeText = coordinateText(latitude);
    const QString longitudeText = coordinateText(longitude);

    CurrentLocationRepoProtocol& repo = *m_deps.currentLocationRepo;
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
                m_unresolvedPosition.reset();
                useResolvedLocation(*location);
                return;
            }
            // The place last found for the device stands in until the lookup can be made again; without
            // one the saved places still show.
            m_unresolvedPosition = std::pair(latitude, longitude);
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
    m_defaultLocation = FavouriteLocation::make(location);
    loadSavedLocations({});
    post([this] { setActiveLocation(m_defaultLocation); });
}

void HomeViewModel::locationAccessDidChange(LocationAccessStatus status) {
    m_latestLocationAccessStatus = status;
    emit locationAuthorizationChanged();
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
    firstRunStep(status);
}

void HomeViewModel::dropStoredCurrentLocationPage() {
    if (m_isUsingFallbackLocation)
        return;
    const std::optional<Location> stored = m_deps.storage->currentLocation();
    if (!stored)
        return;
    std::vector<FavouriteLocation> kept;
    for (const FavouriteLocation& page : m_favouriteLocations) {
        if (!page.location || page.location->id != stored->id)
            kept.push_back(page);
    }
    if (kept.size() != m_favouriteLocations.size())
        setFavouriteLocations(std::move(kept));
    m_defaultLocation.reset();
    m_deps.storage->setCurrentLocation(std::nullopt);
}

void HomeViewModel::firstRunStep(LocationAccessStatus status) {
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
    if (!isRefused(m_latestLocationAccessStatus) || !m_favouriteLocations.empty() || m_defaultLocation ||
        m_didAttemptSanFranciscoFallback)
        return;
    m_didAttemptSanFranciscoFallback = true;
    resolveFallbackLocation();
}

void HomeViewModel::resolveFallbackLocation() {
    if (m_isUsingFallbackLocation && m_defaultLocation) {
        loadSavedLocations({});
        return;
    }
    if (m_isResolvingFallbackLocation)
        return;
    m_isResolvingFallbackLocation = true;
    dropStoredCurrentLocationPage();
    m_deps.locationDataManager->locationForCoordinates(
        kFallbackLatitude, kFallbackLongitude, this,
        [this, token = beginOperation()](std::optional<Location> location, std::optional<KivoServiceError>) {
            m_isResolvingFallbackLocation = false;
            if (isLocationAuthorized() || !m_favouriteLocations.empty())
                return;
            if (location) {
                setIsUsingFallbackLocation(true);
                m_fallbackLocationCode = location->code
                                             ? std::optional<QString>(QString::fromStdString(*location->code))
                                             : std::nullopt;
                m_defaultLocation = FavouriteLocation::make(*location);
                setActiveLocation(m_defaultLocation);
            }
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
    send("Home_Refresh_Weather");
    m_pendingWeatherRefresh = {};
    if (hasFailedLoads()) {
        // Loaded again as at launch; the pull ends when the list has answered (or the request's own
        // time-out has long passed).
        retryFailedLoads();
        co_await qCoro(this, &HomeViewModel::savedLocationsLoadEnded, kRetryWaitLimit);
        // Still the kept pages: nothing could be loaded again.
        if (self && self->m_isShowingKeptPages)
            self->m_pendingWeatherRefresh.failedPages = int(self->m_favouriteLocations.size());
    } else {
        co_await refreshWeather(true, false, true);
    }
    if (self)
        emit self->refreshFinished();
}

void HomeViewModel::startRefresh() {
    [](QCoro::Task<void> task) -> QCoro::Task<void> { co_await std::move(task); }(refresh());
}

QCoro::Task<void> HomeViewModel::refreshWeather(bool forceRefresh, bool isInitialLoad, bool defersApply) {
    QPointer<HomeViewModel> self(this);
    const OperationToken token = beginOperation();

    std::vector<int> indices = pageIndices();
    if (!forceRefresh)
        indices = warmUpFromCache(indices);

    if (indices.empty()) {
        if (isInitialLoad) {
            setIsLoading(false);
            setHasCompletedInitialWeatherLoad();
        }
        queueClearUserSwipped();
        co_return;
    }
    if (!isOnline()) {
        if (defersApply) {
            m_pendingWeatherRefresh.showsNoInternet = true;
        } else {
            setShouldShowNoInternetView(true);
            queueClearUserSwipped();
        }
        co_return;
    }
    if (isInitialLoad &&
        (!isValidIndex(m_activeTabIndex) || !m_favouriteLocations[std::size_t(m_activeTabIndex)].weatherData))
        setIsLoading(true);

    // Every chain starts before any is awaited, so the pages load side by side; awaiting in page order
    // keeps the results in page order whatever order the answers come in.
    std::vector<QCoro::Task<std::optional<WeatherRefreshResult>>> tasks;
    const auto failures = std::make_shared<int>(0);
    tasks.reserve(indices.size());
    for (const int index : indices)
        tasks.push_back(refreshTask(index, isInitialLoad, defersApply, forceRefresh, failures));
    std::vector<WeatherRefreshResult> results;
    for (auto& task : tasks) {
        std::optional<WeatherRefreshResult> result = co_await std::move(task);
        if (result)
            results.push_back(std::move(*result));
    }
    if (!self)
        co_return;
    if (defersApply) {
        m_pendingWeatherRefresh.locations = std::move(results);
        m_pendingWeatherRefresh.failedPages = *failures;
    } else
        applyBatch(std::move(results), isInitialLoad);
}

std::vector<int> HomeViewModel::warmUpFromCache(const std::vector<int>& indices) {
    std::vector<int> remaining;
    bool visibleFromCache = false;
    for (const int index : indices) {
        if (!isValidIndex(index))
            continue;
        const std::optional<QString> code = m_favouriteLocations[std::size_t(index)].code();
        if (!code)
            continue;
        std::optional<WeatherData> cached = m_deps.weatherRepo->cachedWeatherData(*code);
        if (!cached) {
            remaining.push_back(index);
            continue;
        }
        const bool expired = m_deps.weatherRepo->isExpired(*cached);
        applyWeather(*cached, true, *code);
        if (expired)
            remaining.push_back(index);
        if (index == m_activeTabIndex)
            visibleFromCache = true;
    }
    if (visibleFromCache) {
        setHasCompletedInitialWeatherLoad();
        setIsLoading(false);
    }
    return remaining;
}

QCoro::Task<std::optional<WeatherRefreshResult>> HomeViewModel::refreshTask(int index, bool isInitialLoad,
                                                                            bool defersApply,
                                                                            bool forceRefresh,
                                                                            std::shared_ptr<int> failures) {
    if (!isValidIndex(index))
        co_return std::nullopt;
    FavouriteLocation page = m_favouriteLocations[std::size_t(index)];
    const std::optional<QString> code = page.code();
    if (!code)
        co_return std::nullopt;

    QPointer<HomeViewModel> self(this);
    const OperationToken token = beginOperation();
    const std::shared_ptr<WeatherRepoProtocol> repo = m_deps.weatherRepo;
    const std::optional<QString> language = m_deps.language ? m_deps.language() : std::nullopt;
    // The page on screen is applied as soon as its chain ends, so its requests never queue behind the
    // other pages' (a deferred batch shows nothing before the whole batch is done).
    const RequestPriority priority =
        index == m_activeTabIndex && !defersApply ? RequestPriority::high : RequestPriority::normal;
    const WeatherLoadResult load =
        co_await repo->loadWeather(*code, weatherDataType(index, page), language, forceRefresh, priority);
    if (!self)
        co_return std::nullopt;
    if (load.failed && failures)
        ++*failures;

    std::optional<WeatherRefreshResult> result;
    if (load.weatherData) {
        page.setWeather(*load.weatherData, now());
        page.updatedAt = repo->lastUpdated(*code);
        result = WeatherRefreshResult{index, page};
    }
    const bool fetchedFresh = load.weatherData && !load.fromCache;
    if (!forceRefresh)
        m_isWeatherDataCached = !fetchedFresh;

    // The list may have been rebuilt while the chain ran (the device page put in front, a place added or
    // deleted), so "visible" means the page on screen now is this place, not that the index still matches.
    const bool visible = isVisiblePage(page);
    if (visible && !defersApply) {
        if (fetchedFresh && !forceRefresh)
            send(m_userSwipped ? "Home_Swipe_Tabs" : "Weather_North_Star_Conversion");
        if (result) {
            writeWeather(*result);
            setActiveLocation(favourite(m_activeTabIndex));
            toggleWeatherChanged();
        }
    }
    if (isInitialLoad && !defersApply && visible)
        setHasCompletedInitialWeatherLoad();
    co_return result;
}

void HomeViewModel::applyBatch(std::vector<WeatherRefreshResult> results, bool isInitialLoad) {
    bool visibleWritten = false;
    for (const WeatherRefreshResult& result : results)
        visibleWritten = writeWeather(result) || visibleWritten;
    if (visibleWritten)
        setActiveLocation(favourite(m_activeTabIndex));
    if (m_favouriteLocations.empty())
        clearActiveTabIndex();
    else if (!isValidIndex(m_activeTabIndex))
        setActiveTabIndex(int(m_favouriteLocations.size()) - 1);
    if (isInitialLoad)
        setIsLoading(false);
    queueClearUserSwipped();
}

void HomeViewModel::applyPendingWeatherRefresh() {
    PendingWeatherRefresh pending = std::exchange(m_pendingWeatherRefresh, PendingWeatherRefresh{});
    if (pending.showsNoInternet) {
        setShouldShowNoInternetView(true);
    } else {
        for (const WeatherRefreshResult& result : pending.locations)
            writeWeather(result);
        setActiveLocation(favourite(m_activeTabIndex));
        toggleWeatherChanged();
    }
    // The pages keep what they showed; the person who pulled is told it did not work.
    if (pending.showsNoInternet || (pending.failedPages > 0 && pending.locations.empty()))
        showTransientMessage(present::translate("The weather could not be refreshed."));
    else if (pending.failedPages > 0)
        showTransientMessage(present::translate("Some places could not be refreshed."));
    queueClearUserSwipped();
}

void HomeViewModel::fetchWeather(const QString& code, bool force) {
    if (m_forecastRequestInFlight.count(code))
        return;
    if (!indexOfCode(code))
        return;
    if (!force) {
        if (std::optional<CachedWeather> cached = m_deps.weatherRepo->cachedWeatherWithExpiry(code)) {
            applyWeather(cached->weatherData, true, code);
            if (!cached->isExpired)
                return;
        }
    }
    if (!isOnline()) {
        setShouldShowNoInternetView(true);
        return;
    }
    m_forecastRequestInFlight.insert(code);
    const std::optional<int> index = indexOfCode(code);
    if (index && !m_favouriteLocations[std::size_t(*index)].weatherData)
        setIsLoading(true);
    fetchWeatherTask(code, index.value_or(-1), force);
}

QCoro::Task<void> HomeViewModel::fetchWeatherTask(QString code, int index, bool force) {
    QPointer<HomeViewModel> self(this);
    const OperationToken token = beginOperation();
    const std::shared_ptr<WeatherRepoProtocol> repo = m_deps.weatherRepo;
    const WeatherDataType type = isValidIndex(index)
                                     ? weatherDataType(index, m_favouriteLocations[std::size_t(index)])
                                     : WeatherDataType::specificLocation;
    const std::optional<QString> language = m_deps.language ? m_deps.language() : std::nullopt;
    // Asked for the page that just came on screen, so it goes ahead of any batch still loading.
    const WeatherLoadResult load =
        co_await repo->loadWeather(code, type, language, force, RequestPriority::high);
    if (!self)
        co_return;
    m_forecastRequestInFlight.erase(code);
    if (load.weatherData)
        applyWeather(*load.weatherData, load.fromCache, code);
    else
        setIsLoading(false);
}

void HomeViewModel::applyWeather(const WeatherData& weatherData, bool fromCache, const QString& code) {
    if (indexOfCode(code)) {
        FavouriteLocation rows;
        rows.setWeather(weatherData, now());
        rows.updatedAt = m_deps.weatherRepo->lastUpdated(code);
        const bool visible = writeWeather(std::nullopt, code, rows);
        m_isWeatherDataCached = fromCache;
        if (visible) {
            if (!fromCache)
                send(m_userSwipped ? "Home_Swipe_Tabs" : "Weather_North_Star_Conversion");
            setActiveLocation(favourite(m_activeTabIndex));
            toggleWeatherChanged();
        }
    }
    setIsLoading(false);
}

bool HomeViewModel::writeWeather(const WeatherRefreshResult& result) {
    const std::optional<QString> code = result.forecast.code();
    return code && writeWeather(result.forecast.id, *code, result.forecast);
}

bool HomeViewModel::writeWeather(const std::optional<QUuid>& pageId, const QString& code,
                                 const FavouriteLocation& weather) {
    bool visible = false;
    for (std::size_t i = 0; i < m_favouriteLocations.size(); ++i) {
        FavouriteLocation& page = m_favouriteLocations[i];
        if (page.id != pageId && page.code() != code)
            continue;
        page.weatherData = weather.weatherData;
        page.hourlyForecastArrayViewModel = weather.hourlyForecastArrayViewModel;
        page.weeklyForecast = weather.weeklyForecast;
        page.updatedAt = weather.updatedAt;
        m_model.pageChanged(int(i));
        visible = visible || int(i) == m_activeTabIndex;
    }
    return visible;
}

bool HomeViewModel::isVisiblePage(const FavouriteLocation& page) const {
    if (!isValidIndex(m_activeTabIndex))
        return false;
    const FavouriteLocation& visible = m_favouriteLocations[std::size_t(m_activeTabIndex)];
    return visible.id == page.id || (page.code() && visible.code() == page.code());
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
    for (const FavouriteLocation& page : m_favouriteLocations) {
        if (page.location && !(m_defaultLocation && page.id == m_defaultLocation->id))
            saved.push_back(*page.location);
    }
    m_deps.savedLocationsCache->replace(saved);
}

bool HomeViewModel::showKeptPages() {
    const std::optional<std::vector<Location>> kept =
        m_deps.savedLocationsCache ? m_deps.savedLocationsCache->load() : std::nullopt;
    if (!kept)
        return false;
    std::vector<FavouriteLocation> pages;
    if (m_defaultLocation)
        pages.push_back(*m_defaultLocation);
    for (const Location& location : *kept)
        pages.push_back(FavouriteLocation::make(location));
    if (pages.empty())
        return false;

    m_isShowingKeptPages = true;
    setShowLocationsViewAlert(false);
    setFavouriteLocations(std::move(pages));
    updateHasNoPlaces();
    if (!isValidIndex(m_activeTabIndex))
        setActiveTabIndex(0);
    // Expired or not, a cached snapshot is what there is to show.
    warmUpFromCache(pageIndices());
    setActiveLocation(favourite(m_activeTabIndex));
    setIsLoading(false);
    setHasCompletedInitialWeatherLoad();
    updateOfflineNotice();
    return true;
}

void HomeViewModel::updateOfflineNotice() {
    NoInternetMessage message{NoInternetMessageType::refresh, std::nullopt};
    for (const FavouriteLocation& page : m_favouriteLocations) {
        if (page.updatedAt && (!message.timeOfLastUpdate || *page.updatedAt < *message.timeOfLastUpdate))
            message.timeOfLastUpdate = page.updatedAt;
    }
    // Online, it is the weather service that could not be reached, not the internet.
    message.serviceUnreachable = isOnline();
    setMessage(std::move(message));
    setShouldShowNoInternetView(true);
}

void HomeViewModel::retryFailedLoads() {
    if (m_unresolvedPosition) {
        const auto [latitude, longitude] = *std::exchange(m_unresolvedPosition, std::nullopt);
        locationDidUpdate(latitude, longitude);
    } else {
        loadSavedLocations({});
    }
}

} // namespace kivo::home
