/*
 * Loads the tab-separated place list into an unchanging catalogue and answers lookups on it. load
 * builds, in one pass, the place vector, two parallel vectors of folded names, and two index maps
 * keyed by id and by upper-cased country code, so one index addresses a place and its folded names
 * alike. byCode and capitalOf go through the maps, nearest scans every place, and search ranks
 * matches in the folded names.
 */
#include "city_catalogue.h"

#include "text_parsing.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>

namespace kivo::gatewaysim {
namespace {

// Keeps empty fields, so "a\t\tb" gives three fields and a line without a tab gives one.
std::vector<std::string_view> splitTabs(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        out.push_back(
            line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return out;
        start = tab + 1;
    }
}

// Only ASCII letters are changed; country codes are expected to be plain letters.
std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool startsWordAt(const std::string& name, std::size_t pos) {
    if (pos == 0)
        return true;
    const char before = name[pos - 1];
    // A word starts at the beginning of the name or after a space, hyphen, apostrophe, opening
    // parenthesis or dot. So "denis" starts a word in "saint-denis".
    return before == ' ' || before == '-' || before == '\'' || before == '(' || before == '.';
}

} // namespace

std::string CityCatalogue::fold(std::string_view utf8) {
    // Compatibility decomposition splits an accented letter into its base letter and a non-spacing
    // mark. The loop drops the mark, so "é" becomes "e".
    const QString decomposed = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()))
                                   .normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        // Case folding, rather than lower-casing, makes comparisons independent of letter case.
        out.append(c.toCaseFolded());
    }
    // Letters without a decomposition that people type in their plain form.
    out.replace(QChar(0x00DF), QLatin1String("ss")).replace(QChar(0x0142), QLatin1Char('l'));
    out.replace(QChar(0x00F8), QLatin1Char('o')).replace(QChar(0x0111), QLatin1Char('d'));
    out.replace(QChar(0x00E6), QLatin1String("ae")).replace(QChar(0x0131), QLatin1Char('i'));
    // simplified trims and collapses inner whitespace, so " New  York " folds to "new york".
    return out.simplified().toStdString();
}

std::shared_ptr<const CityCatalogue> CityCatalogue::load(const std::filesystem::path& file,
                                                         std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read the place list " + file.string();
        return nullptr;
    }
    auto catalogue = std::make_shared<CityCatalogue>();
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const auto cols = splitTabs(line);
        // Rows with fewer than nine columns are skipped without an error.
        if (cols.size() < 9)
            continue;
        Place place;
        place.code = cols[0];
        place.name = cols[1];
        place.asciiName = cols[2];
        place.countryCode = cols[3];
        place.countryName = cols[4];
        place.timeZone = cols[7];
        // The tenth column came later: a list without it still loads, its places without an area.
        if (cols.size() > 9)
            place.area = cols[9];
        // Every check runs before anything is appended, so a skipped row never leaves the parallel
        // vectors with different lengths.
        if (!parseWhole(cols[5], place.latitude) || !parseWhole(cols[6], place.longitude) ||
            !parseWhole(cols[8], place.population) || place.code.empty() || place.name.empty())
            continue;
        catalogue->m_folded.push_back(fold(place.name));
        catalogue->m_foldedAscii.push_back(fold(place.asciiName));
        const std::size_t index = catalogue->m_places.size();
        // emplace keeps the first place when an id repeats, so byCode finds that one.
        catalogue->m_byCode.emplace(place.code, index);
        auto [it, inserted] = catalogue->m_byCountry.emplace(upper(place.countryCode), index);
        // A later place replaces the country's entry only when strictly more populous; on a tie
        // the earlier place stays.
        if (!inserted && catalogue->m_places[it->second].population < place.population)
            it->second = index;
        // Moved in last because index was taken as the size before this push, matching the
        // positions in m_folded and m_foldedAscii.
        catalogue->m_places.push_back(std::move(place));
    }
    // A file whose every row was skipped counts as a failure, not as an empty catalogue.
    if (catalogue->m_places.empty()) {
        if (error)
            *error = "the place list " + file.string() + " holds no place";
        return nullptr;
    }
    return catalogue;
}

const Place* CityCatalogue::byCode(std::string_view code) const {
    const auto it = m_byCode.find(std::string(code));
    // The pointer into m_places stays valid for the catalogue's life, since nothing is added after
    // load.
    return it == m_byCode.end() ? nullptr : &m_places[it->second];
}

const Place* CityCatalogue::capitalOf(std::string_view countryCode) const {
    const auto it = m_byCountry.find(upper(countryCode));
    return it == m_byCountry.end() ? nullptr : &m_places[it->second];
}

const Place* CityCatalogue::nearest(double latitude, double longitude) const {
    constexpr double rad = std::numbers::pi / 180.0;
    const double lat1 = latitude * rad;
    const double lon1 = longitude * rad;
    const Place* best = nullptr;
    // Compares the haversine term itself, which grows with distance, so no square root or arc sine
    // is needed. It never exceeds 1, so the starting value of 2 is always beaten by the first
    // place. Ties keep the earlier place.
    double bestHav = 2;
    for (const auto& place : m_places) {
        const double lat2 = place.latitude * rad;
        const double dLat = lat2 - lat1;
        const double dLon = place.longitude * rad - lon1;
        const double hav = std::sin(dLat / 2) * std::sin(dLat / 2) +
                           std::cos(lat1) * std::cos(lat2) * std::sin(dLon / 2) * std::sin(dLon / 2);
        if (hav < bestHav) {
            bestHav = hav;
            best = &place;
        }
    }
    return best;
}

std::vector<const Place*> CityCatalogue::search(std::string_view keyword, std::size_t limit) const {
    const std::string key = fold(keyword);
    if (key.empty() || limit == 0)
        return {};
    struct Hit {
        int rank;
        std::size_t index;
    };
    std::vector<Hit> hits;
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        // Rank 3 means no match; 0 is a match at the start, 1 at a word start, 2 anywhere else.
        // The best rank over both names is kept, and the scan stops once rank 0 is found. For
        // example, "york" in "new york" gets rank 1.
        int rank = 3;
        for (const std::string* name : {&m_folded[i], &m_foldedAscii[i]}) {
            std::size_t pos = name->find(key);
            while (pos != std::string::npos && rank > 0) {
                rank = std::min(rank, pos == 0 ? 0 : startsWordAt(*name, pos) ? 1 : 2);
                pos = name->find(key, pos + 1);
            }
        }
        if (rank < 3)
            hits.push_back({rank, i});
    }
    // The index breaks the last tie, so equal rank and population always come out in file order.
    std::sort(hits.begin(), hits.end(), [this](const Hit& a, const Hit& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (m_places[a.index].population != m_places[b.index].population)
            return m_places[a.index].population > m_places[b.index].population;
        return a.index < b.index;
    });
    std::vector<const Place*> out;
    for (std::size_t i = 0; i < hits.size() && i < limit; ++i)
        out.push_back(&m_places[hits[i].index]);
    return out;
}

} // namespace kivo::gatewaysim
