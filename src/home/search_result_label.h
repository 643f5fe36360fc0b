#pragma once
// The rules of the locations screen that are not view-model state: which block the result area shows
// for the search field's state, and how a result row splits its label around the text the keyword
// matched, the area that tells apart places of the same name, and the region.

#include "model/location_records.h"

#include <QString>

#include <optional>
#include <vector>

namespace kivo::home {

// A result row's label, left to right. The name reads leading + matching + city.
struct SearchResultLabel {
    QString leading;  // the name before the matched text
    QString matching; // the part of the name the keyword matched; empty when the name does not contain it
    QString city;     // the rest of the name
    QString area;     // the administrative area, only where another result would read the same without it
    QString region;   // the country name, when the place has one
    bool operator==(const SearchResultLabel&) const = default;
};

// The display name of a result: the place name, then " - ID, Country" when both are known.
QString searchResultDisplayName(const Location& location);

// The keyword is looked for in the place name ignoring case and accents ("berlin" matches the "berlin"
// of "Überlingen"), preferring an occurrence at the start of a word; the matched text is the name's own
// characters, whole grapheme clusters. Without a keyword the name parts are empty.
SearchResultLabel searchResultLabel(const Location& location, const std::optional<QString>& keyword);
// The labels of a result list, in its order: results whose name and country would read the same also
// show their administrative area, when they have one.
std::vector<SearchResultLabel> searchResultLabels(const std::vector<Location>& results,
                                                  const std::optional<QString>& keyword);

// What a person counts as characters: grapheme clusters ("Zü" is two; a flag, or an accented letter
// built from two code points, is one).
int characterCount(const QString& text);
// A keyword is looked up, and its results shown, from this many characters on.
inline constexpr int kMinimumSearchCharacters = 3;
bool isSearchableKeyword(const QString& keyword);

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
