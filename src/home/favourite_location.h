#pragma once
// One page of the home pager: a place, the last snapshot shown for it and the rows derived from that
// snapshot; and the values a batch refresh hands back to the home view model.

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
    std::vector<HourlyForecastViewModel> hourlyForecastArrayViewModel;
    std::vector<WeekDayForecastViewModel> weeklyForecast;
    // When the snapshot was fetched from the gateway, when known.
    std::optional<QDateTime> updatedAt;

    // A new page: fresh id, no snapshot, no rows.
    static FavouriteLocation make(std::optional<Location> location) {
        FavouriteLocation page;
        page.location = std::move(location);
        return page;
    }

    // The place's code: the key of its weather requests and cache entry. Absent without a place or code.
    std::optional<QString> code() const;
    // Sets the snapshot and rebuilds both row lists from it.
    void setWeather(WeatherData snapshot, const QDateTime& now);

    // The same place: name, code and type agree (absent equals absent); ids and weather do not count.
    bool operator==(const FavouriteLocation& other) const;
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
