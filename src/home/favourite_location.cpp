/*
 * Derives a page's code and forecast rows from its optional place and snapshot, and reads a
 * saved-locations reply's paging metadata to tell which page was loaded and whether another
 * follows.
 */
#include "favourite_location.h"

#include <algorithm>

namespace kivo::home {

std::optional<QString> FavouriteLocation::code() const {
    if (!location || !location->code)
        return std::nullopt;
    return QString::fromStdString(*location->code);
}

std::vector<HourlyForecastViewModel> FavouriteLocation::hourlyForecastArrayViewModel() const {
    return weatherData ? makeHourlyStrip(*weatherData) : std::vector<HourlyForecastViewModel>{};
}

std::vector<WeekDayForecastViewModel> FavouriteLocation::weeklyForecast(const QDateTime& now) const {
    return weatherData ? makeWeekList(*weatherData, now) : std::vector<WeekDayForecastViewModel>{};
}

// With neither total pages nor total items in the reply, no further page is assumed.
SavedLocationsPaging pagingAfterReply(const std::optional<PaginationInfo>& meta, int requestedPage) {
    if (!meta)
        return {requestedPage, false};
    const std::int64_t current = meta->page.value_or(requestedPage);
    bool another = false;
    if (meta->totalPages) {
        another = current < *meta->totalPages;
    } else if (meta->totalItems) {
        // A zero or negative page size counts as 1 so the division is defined. Example: 17 items
        // at size 8 give (17 + 7) / 8 = 3 pages, so page 2 has another and page 3 does not.
        const std::int64_t size = std::max<std::int64_t>(meta->pageSize.value_or(8), 1);
        const std::int64_t pages = (*meta->totalItems + size - 1) / size;
        another = current < pages;
    }
    // Page numbers beyond int come only from a broken reply; keep them in range rather than wrap.
    return {int(std::clamp<std::int64_t>(current, 0, 1 << 20)), another};
}

} // namespace kivo::home
