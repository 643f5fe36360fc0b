#pragma once
// The weather of the home pages: the batch refresh of every page after each load of the saved places,
// the pull-to-refresh whose results wait until the screen applies them, the fetch of one page that comes
// on screen without weather, and the writing of snapshots into the pages. What this means for the view
// model's published state (loading, the first full load, the offline notice, the visible page's weather)
// it reports through its signals, on the main thread and in the order it happens.

#include "home/favourite_location.h"
#include "home/operation_counter.h"
#include "repo/weather_repo.h"

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace kivo {
class KeyValueStorageProtocol;
namespace platform {
class Connectivity;
}
} // namespace kivo

namespace kivo::home {

class HomePages;

class WeatherRefresher : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<WeatherRepoProtocol> weatherRepo;
        // Read for the kind of request the first page makes (the stored device place).
        std::shared_ptr<KeyValueStorageProtocol> storage;
        // Without one the device counts as online.
        platform::Connectivity* connectivity = nullptr;
        // The language code weather requests carry.
        std::function<std::optional<QString>()> language;
    };

    // `pages` must outlive the refresher.
    WeatherRefresher(HomePages& pages, Dependencies dependencies, OperationCounter operations,
                     QObject* parent = nullptr);

    // Every page, in parallel; the results are kept in page order. Without `forceRefresh` cached
    // snapshots are shown first and only the pages without a fresh one are asked for. The visible page is
    // shown as soon as its own answer arrives, the rest together when the batch is done, or, with
    // `defersApply` (pull-to-refresh), nothing before applyPending().
    QCoro::Task<void> refreshWeather(bool forceRefresh, bool isInitialLoad, bool defersApply);
    // A pull-to-refresh starts: the results of the previous one are dropped.
    void discardPending() { m_pending = {}; }
    // A pull that could not load the pages again counts all `pages` as not refreshed.
    void markPullFailed(int pages) { m_pending.failedPages = pages; }
    const PendingWeatherRefresh& pending() const { return m_pending; }
    // Writes what the last pull-to-refresh brought, or raises the offline notice when it found the device
    // offline; a pull that refreshed nothing, or only some pages, is reported by refreshProblem().
    void applyPending();

    // The page with this code, on its own (it came on screen, or was just added, without weather): the
    // cached snapshot first, then the network unless that snapshot is fresh (or when forced). A second
    // call for a code already under way does nothing.
    void fetchWeather(const QString& code, bool force);
    // Writes one snapshot into the pages of its code.
    void applyWeather(const WeatherData& weatherData, bool fromCache, const QString& code);
    // Shows the cached snapshots of these pages at once; returns the pages still to be asked for (no
    // cached snapshot, or an expired one), in order.
    std::vector<int> warmUpFromCache(const std::vector<int>& indices);

    // The weather applied last came from the cache.
    bool isWeatherDataCached() const { return m_isWeatherDataCached; }

signals:
    // The view model's isLoading is to take this value.
    void loadingChanged(bool isLoading);
    void initialLoadCompleted();
    // A refresh found the device offline: the offline notice is to show.
    void offlineFound();
    // Weather just fetched (not cached, not forced) is about to show on the visible page.
    void freshWeatherShown();
    // The visible page's weather was replaced.
    void visibleWeatherReplaced();
    // The results of a batch were written into the pages; the visible index may no longer fit the list.
    void batchWritten();
    // A refresh, or applying a pull, is over (the swipe marker is cleared after it).
    void refreshEnded();
    // A pull could not refresh some or all pages; `text` says so.
    void refreshProblem(const QString& text);

private:
    bool isOnline() const;
    WeatherDataType weatherDataType(int index, const FavouriteLocation& page) const;
    // A page whose weather request failed adds one to `failures`.
    QCoro::Task<std::optional<WeatherRefreshResult>> refreshTask(int index, bool isInitialLoad,
                                                                 bool defersApply, bool forceRefresh,
                                                                 std::shared_ptr<int> failures);
    void applyBatch(std::vector<WeatherRefreshResult> results, bool isInitialLoad);
    // The page a result was fetched for (by id) and every page of the same place take its snapshot.
    bool write(const WeatherRefreshResult& result);
    QCoro::Task<void> fetchWeatherTask(QString code, int index, bool force);

    HomePages& m_pages;
    Dependencies m_deps;
    OperationCounter m_operations;
    std::set<QString> m_forecastRequestInFlight;
    PendingWeatherRefresh m_pending;
    bool m_isWeatherDataCached = false;
};

} // namespace kivo::home
