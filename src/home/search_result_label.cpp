/*
 * Splits a search result's place name around the text a keyword matched and picks the block shown
 * under the search field. fold turns a string into lower-case text without accents and records,
 * for each folded character, the grapheme cluster of the original it came from. findKeyword
 * searches the folded keyword in the folded name and maps the hit back through those records to a
 * range of the original name, which searchResultLabel cuts into leading, matching and city.
 * searchResultLabels counts how often each name and region pair occurs to decide which rows also
 * show their area, and characterCount's grapheme count drives the minimum-length rules.
 */
#include "search_result_label.h"

#include <QTextBoundaryFinder>

#include <map>

namespace kivo::home {

namespace {

QString text(const Text& value) {
    // An absent value becomes an empty QString, so the callers can join or compare names without
    // checking.
    return value ? QString::fromStdString(*value) : QString();
}

// A text in lower case without accents, with the grapheme cluster each of its characters came from, so a
// match in the folded text maps back to whole characters of the original.
struct FoldedText {
    QString text;
    std::vector<qsizetype> begins; // per folded character: where its cluster starts in the original
    std::vector<qsizetype> ends;   // per folded character: where its cluster ends
};

FoldedText fold(const QString& s) {
    FoldedText folded;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype begin = 0;
    // Each step takes one grapheme cluster; the loop stops once the finder reports no boundary
    // past the current start.
    for (qsizetype end = finder.toNextBoundary(); end > begin; end = finder.toNextBoundary()) {
        // NFKD splits an accented letter into its base letter and combining marks, so dropping the
        // marks below removes the accent: "Ü" becomes "U" plus a diaeresis mark, and "U" then
        // folds to "u".
        const QString cluster = s.mid(begin, end - begin).normalized(QString::NormalizationForm_KD);
        QString kept;
        for (const QChar c : cluster) {
            if (!c.isMark())
                kept += c;
        }
        kept = kept.toCaseFolded();
        folded.text += kept;
        // Every folded character of this cluster gets the same original range. A cluster made only
        // of marks adds none, and one that expands into several characters adds several, so a hit
        // that starts or ends inside an expansion still covers the whole cluster.
        folded.begins.insert(folded.begins.end(), kept.size(), begin);
        folded.ends.insert(folded.ends.end(), kept.size(), end);
        begin = end;
    }
    return folded;
}

// Where the keyword occurs in the name, as a range of the name's own text: the first occurrence at the
// start of a word, else the first anywhere.
std::optional<std::pair<qsizetype, qsizetype>> findKeyword(const QString& name, const QString& keyword) {
    const QString wanted = fold(keyword.trimmed()).text;
    if (wanted.isEmpty())
        return std::nullopt;
    const FoldedText folded = fold(name);
    qsizetype found = -1;
    // Searching again from at + 1 also finds overlapping occurrences; the first hit is kept as the
    // fallback in case no hit starts a word.
    for (qsizetype at = folded.text.indexOf(wanted); at >= 0; at = folded.text.indexOf(wanted, at + 1)) {
        if (found < 0)
            found = at;
        // A word starts at the beginning or after any character that is not a letter or number. In
        // "Oberhof Berg", "ber" is found at 1 after "o" and then at 8 after the space, so 8 is
        // used.
        if (at == 0 || !folded.text.at(at - 1).isLetterOrNumber()) {
            found = at;
            break;
        }
    }
    if (found < 0)
        return std::nullopt;
    // The range is half-open in the original name. For "Überlingen" with "berlin", the hit is at 1
    // with the last folded character at 6, which gives the range 1 to 7, "berlin", when Ü is a
    // single code unit.
    return std::pair{folded.begins[found], folded.ends[found + wanted.size() - 1]};
}

} // namespace

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // Each boundary after the start closes one cluster: "Zü" gives boundaries 1 and 2, a count of
    // 2.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

bool isSearchableKeyword(const QString& keyword) {
    return characterCount(keyword) >= kMinimumSearchCharacters;
}

QString searchResultDisplayName(const Location& location) {
    QString name = text(location.locationName);
    if (location.locationCountry && location.locationCountry->id && location.locationCountry->name)
        name += QStringLiteral(" - ") + text(location.locationCountry->id) + QStringLiteral(", ") +
                text(location.locationCountry->name);
    return name;
}

SearchResultLabel searchResultLabel(const Location& location, const std::optional<QString>& keyword) {
    SearchResultLabel label;
    // The region is filled whether or not there is a keyword.
    if (location.locationCountry && location.locationCountry->name)
        label.region = text(location.locationCountry->name);
    if (!keyword)
        return label;
    const QString name = text(location.locationName);
    if (const auto match = findKeyword(name, *keyword)) {
        label.leading = name.left(match->first);
        label.matching = name.mid(match->first, match->second - match->first);
        label.city = name.mid(match->second);
    } else {
        // Without a match the whole name goes into city and matching stays empty.
        label.city = name;
    }
    return label;
}

std::vector<SearchResultLabel> searchResultLabels(const std::vector<Location>& results,
                                                  const std::optional<QString>& keyword) {
    std::vector<SearchResultLabel> labels;
    labels.reserve(results.size());
    // Counts the results per name and region pair; the area can only be decided once the whole
    // list has been counted, so it is added in a second pass.
    std::map<std::pair<QString, QString>, int> readings;
    for (const Location& location : results) {
        labels.push_back(searchResultLabel(location, keyword));
        ++readings[{text(location.locationName), labels.back().region}];
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        // For example, two "Springfield" rows that both have the region "United States" each get
        // their area, and a "Springfield" elsewhere does not; an absent area leaves the field
        // empty.
        if (readings[{text(results[i].locationName), labels[i].region}] > 1)
            labels[i].area = text(results[i].administrativeArea);
    }
    return labels;
}

SearchContent searchContent(bool fieldActive, const QString& searchText,
                            const std::optional<QString>& keyword, bool shouldShowNoResults) {
    if (!fieldActive)
        return SearchContent::savedLocations;
    // With the minimum of 3, an active field holding "Be" shows typeMore. "Ber" shows suggestions
    // only once the keyword equals "Ber", and searching while the keyword is still older text or
    // absent.
    const int length = characterCount(searchText);
    if (length >= kMinimumSearchCharacters)
        return keyword && *keyword == searchText ? SearchContent::suggestions : SearchContent::searching;
    if (length > 0)
        return SearchContent::typeMore;
    return shouldShowNoResults ? SearchContent::suggestions : SearchContent::useCurrentLocation;
}

} // namespace kivo::home
