#pragma once
// Home pages for the background tests: the real pages model over a list the test edits, with a current-
// conditions icon code per page (which picks its still and clip) or no weather at all.

#include "home/favourite_locations_model.h"
#include "support/in_memory_preferences.h"

#include <memory>
#include <optional>
#include <vector>

namespace kivo::test {

// Icon codes of nine different clips: Sunny, Mostly Sunny, Partly cloudy, Mostly Cloudy, Grey Cloudy,
// Fog, Rain, Thunder, Flurries.
inline const std::vector<int> kNineClipCodes = {1, 2, 4, 6, 7, 11, 12, 15, 19};

class BackgroundPages {
public:
    BackgroundPages()
        : m_model(&m_pages, m_preferences, {}) {}

    home::FavouriteLocationsModel* model() { return &m_model; }
    int count() const { return int(m_pages.size()); }

    // A page whose current conditions carry `iconCode`; none: weather without current conditions.
    void append(std::optional<int> iconCode) { insertPage(makePage(iconCode, true)); }
    // A page whose weather has not arrived yet.
    void appendWithoutWeather() { insertPage(makePage(std::nullopt, false)); }
    void appendCodes(const std::vector<int>& codes) {
        for (int code : codes)
            append(code);
    }
    void remove(int row) {
        m_model.beginRemove(row);
        m_pages.erase(m_pages.begin() + row);
        m_model.endRemove();
    }
    void setIconCode(int row, int iconCode) {
        m_pages[std::size_t(row)].weatherData = weather(iconCode);
        m_model.pageChanged(row);
    }

private:
    static WeatherData weather(std::optional<int> iconCode) {
        WeatherData data;
        if (iconCode) {
            data.current = CurrentWeather{};
            data.current->weatherIcon = *iconCode;
        }
        return data;
    }
    home::FavouriteLocation makePage(std::optional<int> iconCode, bool withWeather) {
        Location place;
        place.locationName = "Place " + std::to_string(m_pages.size());
        place.code = "code-" + std::to_string(m_pages.size());
        home::FavouriteLocation page = home::FavouriteLocation::make(place);
        if (withWeather)
            page.weatherData = weather(iconCode);
        return page;
    }
    void insertPage(home::FavouriteLocation page) {
        m_model.beginAppend(1);
        m_pages.push_back(std::move(page));
        m_model.endAppend();
    }

    std::vector<home::FavouriteLocation> m_pages;
    std::shared_ptr<InMemoryPreferences> m_preferences = std::make_shared<InMemoryPreferences>();
    home::FavouriteLocationsModel m_model;
};

} // namespace kivo::test
