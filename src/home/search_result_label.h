#pragma once
// The rules of the locations screen that are not view-model state: which block the result area shows
// for the search field's state, and how a result row splits its label into the typed prefix, the rest of
// the city name and the region.

#include "model/location_records.h"

#include <QString>

#include <optional>

namespace kivo::home {

// A result row's label, left to right.
struct SearchResultLabel {
    QString matching; // the first characters of the display name, as many as the keyword has
    QString city;     // the rest of the display name up to its first " - "
    QString region;   // the country name, when the place has one
    bool operator==(const SearchResultLabel&) const = default;
};

// The display name of a result: the place name, then " - ID, Country" when both are known.
QString searchResultDisplayName(const Location& location);

// Characters are counted as the user sees them (grapheme clusters), so a prefix never ends inside a
// combined character or a surrogate pair; a keyword longer than the name matches the whole name.
SearchResultLabel searchResultLabel(const Location& location, const std::optional<QString>& keyword);

// What the area under the search field shows.
enum class SearchContent {
    savedLocations,     // the field is inactive
    typeMore,           // one or two characters typed
    searching,          // nothing until the view model's results for this text arrive
    suggestions,        // the results (or "No Results Found")
    useCurrentLocation, // the field is active and empty
};

SearchContent searchContent(bool fieldActive, const QString& searchText,
                            const std::optional<QString>& keyword, bool shouldShowNoResults);

} // namespace kivo::home
