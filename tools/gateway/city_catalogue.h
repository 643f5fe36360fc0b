#pragma once
// The gateway's list of world places: loaded once from the bundled GeoNames extract, then read from any
// request thread (it never changes after loading).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kivo::gatewaysim {

struct Place {
    std::string code; // the GeoNames id, used as the provider location code
    std::string name;
    std::string asciiName;
    std::string countryCode;
    std::string countryName;
    double latitude = 0;
    double longitude = 0;
    std::string timeZone; // IANA id
    std::int64_t population = 0;
    std::string area; // the first-level administrative division (state, province, region); may be empty
};

class CityCatalogue {
public:
    // Reads the tab-separated extract; nullptr and a message when the file is missing or holds no place.
    static std::shared_ptr<const CityCatalogue> load(const std::filesystem::path& file, std::string* error);

    std::size_t size() const { return m_places.size(); }
    const Place& at(std::size_t index) const { return m_places.at(index); }
    const Place* byCode(std::string_view code) const;
    // The most populous place of a country (ISO 3166-1 alpha-2, any letter case).
    const Place* capitalOf(std::string_view countryCode) const;
    // The place nearest to a position by great-circle distance.
    const Place* nearest(double latitude, double longitude) const;
    // Case- and accent-insensitive name search: names that start with the keyword first, then names with a
    // word that starts with it, then names that merely contain it; most populous first within each group.
    std::vector<const Place*> search(std::string_view keyword, std::size_t limit) const;

    // Lower case without accents, for comparing names.
    static std::string fold(std::string_view utf8);

private:
    std::vector<Place> m_places;
    std::vector<std::string> m_folded;      // per place: folded name
    std::vector<std::string> m_foldedAscii; // per place: folded ASCII name
    std::unordered_map<std::string, std::size_t> m_byCode;
    std::unordered_map<std::string, std::size_t> m_byCountry; // most populous place per country
};

} // namespace kivo::gatewaysim
