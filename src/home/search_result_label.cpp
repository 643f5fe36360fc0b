#include "search_result_label.h"

#include <QTextBoundaryFinder>

namespace kivo::home {

namespace {

QString text(const Text& value) {
    return value ? QString::fromStdString(*value) : QString();
}

// The position in `s` after its first `count` grapheme clusters (the whole length when it has fewer).
qsizetype afterGraphemes(const QString& s, qsizetype count) {
    if (count <= 0)
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype seen = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0)
            return s.size();
        ++seen;
        if (next >= s.size())
            return s.size();
    }
    return finder.position();
}

qsizetype graphemeCount(const QString& s) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

} // namespace

QString searchResultDisplayName(const Location& location) {
    QString name = text(location.locationName);
    if (location.locationCountry && location.locationCountry->id && location.locationCountry->name)
        name += QStringLiteral(" - ") + text(location.locationCountry->id) + QStringLiteral(", ") +
                text(location.locationCountry->name);
    return name;
}

SearchResultLabel searchResultLabel(const Location& location, const std::optional<QString>& keyword) {
    SearchResultLabel label;
    if (location.locationCountry && location.locationCountry->name)
        label.region = text(location.locationCountry->name);
    if (!keyword)
        return label;
    const QString name = searchResultDisplayName(location);
    const qsizetype split = afterGraphemes(name, graphemeCount(*keyword));
    label.matching = name.left(split);
    const QString rest = name.mid(split);
    const qsizetype dash = rest.indexOf(QStringLiteral(" - "));
    label.city = dash < 0 ? rest : rest.left(dash);
    return label;
}

SearchContent searchContent(bool fieldActive, const QString& searchText,
                            const std::optional<QString>& keyword, bool shouldShowNoResults) {
    if (!fieldActive)
        return SearchContent::savedLocations;
    const qsizetype length = graphemeCount(searchText);
    if (length >= 3)
        return keyword && *keyword == searchText ? SearchContent::suggestions : SearchContent::searching;
    if (length > 0)
        return SearchContent::typeMore;
    return shouldShowNoResults ? SearchContent::suggestions : SearchContent::useCurrentLocation;
}

} // namespace kivo::home
