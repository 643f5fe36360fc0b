#pragma once
// The pages of the home pager in display order, the index of the visible page and how far the saved
// places have been paged. Every change to the list goes through here, so the list model the screens bind
// to hears of each one, and the visible page is always read from the index: nothing else keeps a copy.

#include "home/favourite_location.h"
#include "home/favourite_locations_model.h"

#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kivo {
class KeyValueStorageProtocol;
namespace present {
class LanguageManager;
}
} // namespace kivo

namespace kivo::home {

class HomePages {
public:
    // `isCurrentLocation` tells the page of the device position (or the fallback place) for the list
    // model; its texts follow the unit choices in `storage` and, given one, the language.
    HomePages(std::shared_ptr<KeyValueStorageProtocol> storage,
              std::function<bool(const FavouriteLocation&)> isCurrentLocation,
              present::LanguageManager* language);
    HomePages(const HomePages&) = delete;
    HomePages& operator=(const HomePages&) = delete;

    // Runs after every change of the list, of a page or of the index.
    void setChangeObserver(std::function<void()> observer) { m_changed = std::move(observer); }

    const std::vector<FavouriteLocation>& all() const { return m_pages; }
    FavouriteLocationsModel& model() { return m_model; }
    int count() const { return int(m_pages.size()); }
    bool empty() const { return m_pages.empty(); }
    bool isValidIndex(int index) const { return index >= 0 && index < count(); }
    // The page at `index`; none when out of range.
    std::optional<FavouriteLocation> at(int index) const;
    // Unchecked: `index` must be valid.
    const FavouriteLocation& operator[](int index) const { return m_pages[std::size_t(index)]; }
    // 0, 1, … for every page, in order.
    std::vector<int> indices() const;
    // The first page with this code (a page without a place or code has an absent one).
    std::optional<int> indexOfCode(const std::optional<QString>& code) const;
    std::optional<int> indexOfId(const QUuid& id) const;

    // ---- the visible page ----
    // Readers take an index that does not fit the list as "no page".
    int activeIndex() const { return m_activeIndex; }
    // True when the index changed.
    bool setActiveIndex(int index);
    std::optional<FavouriteLocation> activePage() const { return at(m_activeIndex); }
    // The page on screen is this page, or a page of the same place.
    bool isActive(const FavouriteLocation& page) const;
    // Where the visible page goes once the pages of a deleted place are gone: none when it stays where it
    // is. `removed` is the index the first of them had, `remaining` the pages left. A page before the
    // visible one moves it back by one; deleting the visible page shows the one that took its place, or
    // the new last page; with no page left the index goes back to 0.
    static std::optional<int> indexAfterRemoval(int active, std::optional<int> removed, int remaining);

    // ---- changes ----
    void replace(std::vector<FavouriteLocation> pages);
    // A further page of saved places, in list order: a place already shown (by code) takes the listed
    // record and keeps its id and weather; the others are appended as new pages.
    void merge(const std::vector<Location>& listed);
    // Removes every page of the saved place with this gateway id; the index the first of them had.
    std::optional<int> removeLocation(const QString& id);
    // Writes a snapshot into the page with `pageId` and into every page of the same code; their place and
    // id stay. True when the visible page was written.
    bool writeWeather(const std::optional<QUuid>& pageId, const QString& code,
                      const FavouriteLocation& weather);

    // ---- paging of the saved places ----
    const SavedLocationsPaging& paging() const { return m_paging; }
    void setPaging(SavedLocationsPaging paging) { m_paging = paging; }

private:
    void changed() const;

    std::vector<FavouriteLocation> m_pages;
    FavouriteLocationsModel m_model;
    int m_activeIndex = 0;
    SavedLocationsPaging m_paging;
    std::function<void()> m_changed;
};

// The gateway id of a page's place; absent without a place or id.
std::optional<QString> locationIdOf(const FavouriteLocation& page);

} // namespace kivo::home
