/*
 * Keeps the ordered page list of the home pager and tells the list model of each change before and
 * after it happens: a reset for whole replacements, one batch for appends, and one notice per page
 * removed or rewritten. The model is built over a pointer to the same vector, so it reads the list
 * directly and relies on these calls to stay in step with it. Each operation that changed
 * something ends by running the single change observer once (a replacement always counts), which
 * is how the owner learns that the visible page may differ.
 */
#include "home_pages.h"

#include <algorithm>
#include <numeric>

namespace kivo::home {

std::optional<QString> locationIdOf(const FavouriteLocation& page) {
    if (!page.location || !page.location->id)
        return std::nullopt;
    return QString::fromStdString(*page.location->id);
}

HomePages::HomePages(std::shared_ptr<KeyValueStorageProtocol> storage,
                     std::function<bool(const FavouriteLocation&)> isCurrentLocation,
                     present::LanguageManager* language)
    : m_model(&m_pages, std::move(storage), std::move(isCurrentLocation), language) {}

// Does nothing until an observer is set.
void HomePages::changed() const {
    if (m_changed)
        m_changed();
}

std::optional<FavouriteLocation> HomePages::at(int index) const {
    if (!isValidIndex(index))
        return std::nullopt;
    // A copy of the page, not a reference into the list.
    return m_pages[std::size_t(index)];
}

std::vector<int> HomePages::indices() const {
    std::vector<int> indices(m_pages.size());
    std::iota(indices.begin(), indices.end(), 0);
    return indices;
}

// Compares optionals, so an absent code matches the first page whose code is also absent.
std::optional<int> HomePages::indexOfCode(const std::optional<QString>& code) const {
    const auto match = std::find_if(m_pages.begin(), m_pages.end(),
                                    [&code](const FavouriteLocation& page) { return page.code() == code; });
    return match == m_pages.end() ? std::nullopt : std::optional<int>(int(match - m_pages.begin()));
}

std::optional<int> HomePages::indexOfId(const QUuid& id) const {
    const auto match = std::find_if(m_pages.begin(), m_pages.end(),
                                    [&id](const FavouriteLocation& page) { return page.id == id; });
    return match == m_pages.end() ? std::nullopt : std::optional<int>(int(match - m_pages.begin()));
}

bool HomePages::setActiveIndex(int index) {
    // No range check: any index is stored, and readers take one outside the list as no page. The
    // observer runs only when the value differs.
    if (m_activeIndex == index)
        return false;
    m_activeIndex = index;
    changed();
    return true;
}

bool HomePages::isActive(const FavouriteLocation& page) const {
    if (!isValidIndex(m_activeIndex))
        return false;
    const FavouriteLocation& visible = m_pages[std::size_t(m_activeIndex)];
    // A page without a code matches only by id; a page with one also matches any visible page of
    // the same code.
    return visible.id == page.id || (page.code() && visible.code() == page.code());
}

std::optional<int> HomePages::indexAfterRemoval(int active, std::optional<int> removed, int remaining) {
    // Worked cases: active 3, removed 1, remaining 4 gives 2; active 2, removed 2, remaining 2
    // gives 1, the new last page; a removal after the visible page, or no removal, gives no move.
    if (remaining <= 0)
        return 0;
    if (removed && *removed < active)
        return std::max(active - 1, 0);
    if (removed && *removed == active)
        return std::min(remaining - 1, active);
    return std::nullopt;
}

void HomePages::replace(std::vector<FavouriteLocation> pages) {
    // The whole list is swapped between the start and end of a model reset, so views rebuild. The
    // observer runs even when the new list equals the old.
    m_model.beginReset();
    m_pages = std::move(pages);
    m_model.endReset();
    changed();
}

void HomePages::merge(const std::vector<Location>& listed) {
    std::vector<FavouriteLocation> appended;
    bool updated = false;
    for (const Location& location : listed) {
        const std::optional<QString> code =
            location.code ? std::optional<QString>(QString::fromStdString(*location.code)) : std::nullopt;
        if (const std::optional<int> shown = indexOfCode(code)) {
            // Only the place record is replaced, so the page keeps its id and weather.
            m_pages[std::size_t(*shown)].location = location;
            m_model.pageChanged(*shown);
            updated = true;
            continue;
        }
        // Listed places that share a code collapse into one new page, which holds the last record
        // seen.
        const auto pending =
            std::find_if(appended.begin(), appended.end(),
                         [&code](const FavouriteLocation& page) { return page.code() == code; });
        if (pending != appended.end())
            pending->location = location;
        else
            appended.push_back(FavouriteLocation::make(location));
    }
    if (!appended.empty()) {
        // New pages arrive in one append notice at the end, in list order.
        m_model.beginAppend(int(appended.size()));
        for (FavouriteLocation& page : appended)
            m_pages.push_back(std::move(page));
        m_model.endAppend();
    }
    if (updated || !appended.empty())
        changed();
}

std::optional<int> HomePages::removeLocation(const QString& id) {
    std::optional<int> first;
    // Walking from the end keeps the indices still to visit unchanged by each erase. It also
    // leaves `first` at the lowest index removed.
    for (int i = count() - 1; i >= 0; --i) {
        if (locationIdOf(m_pages[std::size_t(i)]) != id)
            continue;
        m_model.beginRemove(i);
        m_pages.erase(m_pages.begin() + i);
        m_model.endRemove();
        first = i;
    }
    if (first)
        changed();
    return first;
}

bool HomePages::writeWeather(const std::optional<QUuid>& pageId, const QString& code,
                             const FavouriteLocation& weather) {
    bool visible = false;
    bool written = false;
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        FavouriteLocation& page = m_pages[i];
        // A page is written when it has the given id or the given code. An absent `pageId` never
        // equals a page id, so then only the code matters.
        if (page.id != pageId && page.code() != code)
            continue;
        // Only the weather and its time are copied; the place and the id stay.
        page.weatherData = weather.weatherData;
        page.updatedAt = weather.updatedAt;
        m_model.pageChanged(int(i));
        written = true;
        visible = visible || int(i) == m_activeIndex;
    }
    if (written)
        changed();
    return visible;
}

} // namespace kivo::home
