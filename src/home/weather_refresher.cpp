/*
 * Keeps the home pages' weather current through the weather repository and writes each snapshot
 * into HomePages. refreshWeather shows cached snapshots first, then starts one refreshTask per
 * remaining page and either applies the results or keeps them in m_pending for applyPending.
 * fetchWeather, with fetchWeatherTask, loads one page by code, and m_forecastRequestInFlight stops
 * a second request for the same code. Each coroutine holds an operation token while it runs and
 * checks a QPointer after every await, so it does nothing further once the refresher is gone.
 */
#include "weather_refresher.h"

#include "home/home_pages.h"
#include "platform/connectivity.h"
#include "present/language.h"
#include "repo/key_value_storage.h"

#include <QPointer>

namespace kivo::home {

WeatherRefresher::WeatherRefresher(HomePages& pages, Dependencies dependencies, OperationCounter operations,
                                   QObject* parent)
    : QObject(parent)
    , m_pages(pages)
    , m_deps(std::move(dependencies))
    , m_operations(std::move(operations)) {}

bool WeatherRefresher::isOnline() const {
    // Without a connectivity source the device is treated as online.
    return !m_deps.connectivity || m_deps.connectivity->isOnline();
}

WeatherDataType WeatherRefresher::weatherDataType(int index, const FavouriteLocation& page) const {
    // Only the first page can ask for the default place. It asks for a specific place as soon as a
    // device place is stored or the page has a non-empty code.
    if (index != 0)
        return WeatherDataType::specificLocation;
    const bool specific =
        m_deps.storage->currentLocation().has_value() || !page.code().value_or(QString()).isEmpty();
    return specific ? WeatherDataType::specificLocation : WeatherDataType::defaultLocation;
}

// ---- the batch ------------------------------------------------------------------------------------

QCoro::Task<void> WeatherRefresher::refreshWeather(bool forceRefresh, bool isInitialLoad, bool defersApply) {
    // The coroutine frame can outlive the refresher across its awaits; self is checked after them.
    // The token stays held until the whole batch ends.
    QPointer<WeatherRefresher> self(this);
    const OperationCounter::Token token = m_operations.begin();

    std::vector<int> indices = m_pages.indices();
    if (!forceRefresh)
        indices = warmUpFromCache(indices);

    // When every page is already fresh from the cache, or there are no pages, an initial load
    // still reports loading as over and as completed.
    if (indices.empty()) {
        if (isInitialLoad) {
            emit loadingChanged(false);
            emit initialLoadCompleted();
        }
        emit refreshEnded();
        co_return;
    }
    if (!isOnline()) {
        // With defersApply the offline state is only recorded; applyPending later raises the
        // notice and the problem text.
        if (defersApply) {
            m_pending.showsNoInternet = true;
        } else {
            emit offlineFound();
            emit refreshEnded();
        }
        co_return;
    }
    if (isInitialLoad) {
        // The loading indicator is raised only when the visible page has no weather to show yet.
        const std::optional<FavouriteLocation> visible = m_pages.activePage();
        if (!visible || !visible->weatherData)
            emit loadingChanged(true);
    }

    // Every chain starts before any is awaited, so the pages load side by side; awaiting in page order
    // keeps the results in page order whatever order the answers come in.
    std::vector<QCoro::Task<std::optional<WeatherRefreshResult>>> tasks;
    // Each task adds one to this shared count for each failed load, even when the task produces no
    // result.
    const auto failures = std::make_shared<int>(0);
    tasks.reserve(indices.size());
    for (const int index : indices)
        tasks.push_back(refreshTask(index, isInitialLoad, defersApply, forceRefresh, failures));
    std::vector<WeatherRefreshResult> results;
    for (auto& task : tasks) {
        // A page whose load brought no weather yields nothing, so results can be shorter than
        // indices.
        std::optional<WeatherRefreshResult> result = co_await std::move(task);
        if (result)
            results.push_back(std::move(*result));
    }
    if (!self)
        co_return;
    if (defersApply) {
        m_pending.locations = std::move(results);
        m_pending.failedPages = *failures;
    } else {
        applyBatch(std::move(results), isInitialLoad);
    }
}

// For indices [0, 1, 2], where 0 has a fresh snapshot, 1 an expired one and 2 none, pages 0 and 1
// are shown and [1, 2] is returned. Invalid indices and pages without a code are dropped, not
// returned.
std::vector<int> WeatherRefresher::warmUpFromCache(const std::vector<int>& indices) {
    std::vector<int> remaining;
    bool visibleFromCache = false;
    for (const int index : indices) {
        if (!m_pages.isValidIndex(index))
            continue;
        const std::optional<QString> code = m_pages[index].code();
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
        if (index == m_pages.activeIndex())
            visibleFromCache = true;
    }
    // Showing the visible page from the cache, even an expired snapshot, ends the initial wait.
    if (visibleFromCache) {
        emit initialLoadCompleted();
        emit loadingChanged(false);
    }
    return remaining;
}

QCoro::Task<std::optional<WeatherRefreshResult>>
WeatherRefresher::refreshTask(int index, bool isInitialLoad, bool defersApply, bool forceRefresh,
                              std::shared_ptr<int> failures) {
    // The page is copied before the await and updated in the copy, since the list can change while
    // the request runs.
    std::optional<FavouriteLocation> page = m_pages.at(index);
    if (!page)
        co_return std::nullopt;
    const std::optional<QString> code = page->code();
    if (!code)
        co_return std::nullopt;

    QPointer<WeatherRefresher> self(this);
    const OperationCounter::Token token = m_operations.begin();
    // The local shared_ptr keeps the repository alive through the await even if the refresher is
    // released meanwhile.
    const std::shared_ptr<WeatherRepoProtocol> repo = m_deps.weatherRepo;
    const std::optional<QString> language = m_deps.language ? m_deps.language() : std::nullopt;
    // The page on screen is applied as soon as its chain ends, so its requests never queue behind the
    // other pages' (a deferred batch shows nothing before the whole batch is done).
    const RequestPriority priority =
        index == m_pages.activeIndex() && !defersApply ? RequestPriority::high : RequestPriority::normal;
    const WeatherLoadResult load =
        co_await repo->loadWeather(*code, weatherDataType(index, *page), language, forceRefresh, priority);
    if (!self)
        co_return std::nullopt;
    if (load.failed && failures)
        ++*failures;

    std::optional<WeatherRefreshResult> result;
    if (load.weatherData) {
        page->weatherData = *load.weatherData;
        page->updatedAt = repo->lastUpdated(*code);
        result = WeatherRefreshResult{index, *page};
    }
    const bool fetchedFresh = load.weatherData && !load.fromCache;
    // Only non-forced refreshes set this flag, and each finishing task overwrites it, so the last
    // one to finish decides.
    if (!forceRefresh)
        m_isWeatherDataCached = !fetchedFresh;

    // The list may have been rebuilt while the chain ran (the device page put in front, a place added or
    // deleted), so "visible" means the page on screen now is this place, not that the index still matches.
    const bool visible = m_pages.isActive(*page);
    if (visible && !defersApply) {
        if (fetchedFresh && !forceRefresh)
            emit freshWeatherShown();
        if (result) {
            // The visible page is written at once; a non-deferred batch writes the same result
            // again in applyBatch.
            write(*result);
            emit visibleWeatherReplaced();
        }
    }
    // The initial load counts as completed when the visible page's chain ends, even if it brought
    // no weather.
    if (isInitialLoad && !defersApply && visible)
        emit initialLoadCompleted();
    co_return result;
}

void WeatherRefresher::applyBatch(std::vector<WeatherRefreshResult> results, bool isInitialLoad) {
    for (const WeatherRefreshResult& result : results)
        write(result);
    // batchWritten comes before refreshEnded, so a listener that fixes the visible index has run
    // before the refresh is reported over.
    emit batchWritten();
    if (isInitialLoad)
        emit loadingChanged(false);
    emit refreshEnded();
}

bool WeatherRefresher::write(const WeatherRefreshResult& result) {
    const std::optional<QString> code = result.forecast.code();
    // A result without a code is never written.
    return code && m_pages.writeWeather(result.forecast.id, *code, result.forecast);
}

// ---- pull-to-refresh ------------------------------------------------------------------------------

void WeatherRefresher::applyPending() {
    // m_pending is already empty while the signals below are emitted; everything is read from the
    // local copy.
    const PendingWeatherRefresh pending = std::exchange(m_pending, PendingWeatherRefresh{});
    if (pending.showsNoInternet) {
        emit offlineFound();
    } else {
        for (const WeatherRefreshResult& result : pending.locations)
            write(result);
        emit visibleWeatherReplaced();
    }
    // The pages keep what they showed; the person who pulled is told it did not work.
    if (pending.showsNoInternet || (pending.failedPages > 0 && pending.locations.empty())) {
        emit refreshProblem(present::translate("The weather could not be refreshed."));
    } else if (pending.failedPages > 0) {
        emit refreshProblem(present::translate("Some places could not be refreshed."));
    }
    emit refreshEnded();
}

// ---- one page -------------------------------------------------------------------------------------

void WeatherRefresher::fetchWeather(const QString& code, bool force) {
    // A second call for a code still loading, or for a code no page has, does nothing.
    if (m_forecastRequestInFlight.count(code))
        return;
    if (!m_pages.indexOfCode(code))
        return;
    if (!force) {
        if (std::optional<CachedWeather> cached = m_deps.weatherRepo->cachedWeatherWithExpiry(code)) {
            applyWeather(cached->weatherData, true, code);
            // A fresh cached snapshot ends the fetch; an expired one stays on screen while the
            // network is asked.
            if (!cached->isExpired)
                return;
        }
    }
    if (!isOnline()) {
        emit offlineFound();
        return;
    }
    // The code is removed in fetchWeatherTask after the repository answers. The task is not
    // awaited here.
    m_forecastRequestInFlight.insert(code);
    // The index is looked up again; -1 when the page is gone, which fetchWeatherTask treats as a
    // specific place.
    const std::optional<int> index = m_pages.indexOfCode(code);
    if (index && !m_pages[*index].weatherData)
        emit loadingChanged(true);
    fetchWeatherTask(code, index.value_or(-1), force);
}

QCoro::Task<void> WeatherRefresher::fetchWeatherTask(QString code, int index, bool force) {
    QPointer<WeatherRefresher> self(this);
    const OperationCounter::Token token = m_operations.begin();
    const std::shared_ptr<WeatherRepoProtocol> repo = m_deps.weatherRepo;
    const WeatherDataType type = m_pages.isValidIndex(index) ? weatherDataType(index, m_pages[index])
                                                             : WeatherDataType::specificLocation;
    const std::optional<QString> language = m_deps.language ? m_deps.language() : std::nullopt;
    // Asked for the page that just came on screen, so it goes ahead of any batch still loading.
    const WeatherLoadResult load =
        co_await repo->loadWeather(code, type, language, force, RequestPriority::high);
    if (!self)
        co_return;
    m_forecastRequestInFlight.erase(code);
    // A load without weather only clears the loading indicator.
    if (load.weatherData)
        applyWeather(*load.weatherData, load.fromCache, code);
    else
        emit loadingChanged(false);
}

void WeatherRefresher::applyWeather(const WeatherData& weatherData, bool fromCache, const QString& code) {
    // Nothing is written, and the cached flag is left alone, when no page has this code any more;
    // loading is cleared either way.
    if (m_pages.indexOfCode(code)) {
        FavouriteLocation weather;
        weather.weatherData = weatherData;
        weather.updatedAt = m_deps.weatherRepo->lastUpdated(code);
        // No id is passed, so every page with this code takes the snapshot; the result tells
        // whether the visible page was among them.
        const bool visible = m_pages.writeWeather(std::nullopt, code, weather);
        m_isWeatherDataCached = fromCache;
        if (visible) {
            if (!fromCache)
                emit freshWeatherShown();
            emit visibleWeatherReplaced();
        }
    }
    emit loadingChanged(false);
}

} // namespace kivo::home
