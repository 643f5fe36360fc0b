#pragma once
// One page of the home pager: a place and the last snapshot shown for it, from which its forecast rows are
// made when asked for; and the values a batch refresh hands back to the home view model.

#include "home/forecast_models.h"
#include "model/location_records.h"

#include <QUuid>

#include <optional>
#include <vector>

namespace kivo::home {

struct FavouriteLocation {
    QUuid id = QUuid::createUuid();
    std::optional<Location> location;
    std::optional<WeatherData> weatherData;
    // When the snapshot was fetched from the gateway, when known.
    std::optional<QDateTime> updatedAt;

    // A new page: fresh id, no snapshot.
    static FavouriteLocation make(std::optional<Location> location) {
        FavouriteLocation page;
        page.location = std::move(location);
        return page;
    }

    // The place's code: the key of its weather requests and cache entry. Absent without a place or code.
    std::optional<QString> code() const;
    // The snapshot's hourly strip and day list (empty without a snapshot); the screens build their own
    // rows from the snapshot, so these are made only when asked for.
    std::vector<HourlyForecastViewModel> hourlyForecastArrayViewModel() const;
    std::vector<WeekDayForecastViewModel> weeklyForecast(const QDateTime& now) const;
};

struct WeatherRefreshResult {
    int offset = 0; // the page index the refresh task worked on
    FavouriteLocation forecast;
};

// The results of a pull-to-refresh, held until the screen asks for them.
struct PendingWeatherRefresh {
    std::vector<WeatherRefreshResult> locations;
    bool showsNoInternet = false;
    // Pages the pull could not refresh (their weather stays as it was); the screen says so.
    int failedPages = 0;
};

struct SavedLocationsPaging {
    int loadedSavedLocationPage = 1;
    bool hasAnotherSavedLocationPage = false;
};

// Where paging stands after the reply to `requestedPage`: the reply's own page number when it gives one,
// and whether a further page exists by its total pages, else its total items over the page size (8 when
// the reply gives none).
SavedLocationsPaging pagingAfterReply(const std::optional<PaginationInfo>& meta, int requestedPage);

} // namespace kivo::home
