/*
 * Turns a provider's air-quality answer into the documents' fields. dominantPollutant compares the
 * current per-pollutant index values and names the largest. airAndPollen reduces the hourly
 * columns inside a time window to their peaks and maps each peak to a category word and value. One
 * peak helper serves every entry, so an entry appears only when at least one hour in the window
 * has a value in one of its columns.
 */
#include "air_and_pollen.h"

#include "weather_categories.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>

namespace kivo::gatewaysim {
namespace {

// Pollen in grains per cubic metre: where a plant's count starts to read moderate, high and very high.
constexpr PollenScale kTreePollen{15, 90, 1500};
constexpr PollenScale kGrassPollen{5, 20, 200};
constexpr PollenScale kRagweedPollen{10, 50, 500};

} // namespace

std::string dominantPollutant(const AirAnswer& a) {
    // The order matters only for ties: a later pollutant replaces the best only when strictly
    // higher, so on equal values the earlier one in this list wins.
    static constexpr std::pair<std::string_view, std::string_view> kinds[] = {
        {"us_aqi_pm2_5", "PM2.5"},         {"us_aqi_pm10", "PM10"},
        {"us_aqi_ozone", "Ozone"},         {"us_aqi_nitrogen_dioxide", "NO2"},
        {"us_aqi_sulphur_dioxide", "SO2"}, {"us_aqi_carbon_monoxide", "CO"}};
    std::string_view best;
    // Starting below zero lets an index of zero still be chosen; when no column has a current
    // value, best stays empty and the result is an empty string.
    double most = -1;
    for (const auto& [name, text] : kinds)
        if (const auto v = a.now(name); v && *v > most) {
            most = *v;
            best = text;
        }
    return std::string(best);
}

std::vector<AirPollen> airAndPollen(const AirAnswer& a, std::int64_t from, std::int64_t to) {
    // Takes the highest value over the hours whose time lies in [from, to), across all the named
    // columns. For example, alder 12, birch 40 and olive missing in one hour give 40. The result
    // stays empty when no named column has a value in the window.
    const auto peak = [&](std::initializer_list<std::string_view> names) {
        std::optional<double> most;
        for (std::size_t i = 0; i < a.hourly.times.size(); ++i) {
            if (a.hourly.times[i] < from || a.hourly.times[i] >= to)
                continue;
            for (const auto name : names)
                if (const auto v = a.hourly.at(name, i))
                    most = std::max(most.value_or(*v), *v);
        }
        return most;
    };
    std::vector<AirPollen> out;
    if (const auto aqi = peak({"us_aqi"})) {
        // The peak is rounded to a whole index before its category is looked up, so 50.5 is read
        // as 51.
        const Category c = airQualityCategory(std::llround(*aqi));
        out.push_back(AirPollen{AirPollenName::airQuality, std::string(c.text), c.value});
    }
    const auto pollen = [&](AirPollenName name, std::initializer_list<std::string_view> sources,
                            const PollenScale& scale) {
        if (const auto grains = peak(sources)) {
            const Category c = pollenCategory(*grains, scale);
            out.push_back(AirPollen{name, std::string(c.text), c.value});
        }
    };
    // The provider has no mould count, so that entry is left out.
    pollen(AirPollenName::grass, {"grass_pollen"}, kGrassPollen);
    pollen(AirPollenName::ragweed, {"ragweed_pollen"}, kRagweedPollen);
    // The tree entry takes the single highest count among the three tree columns, not their sum.
    pollen(AirPollenName::tree, {"alder_pollen", "birch_pollen", "olive_pollen"}, kTreePollen);
    if (const auto uv = peak({"uv_index"})) {
        const Category c = uvCategory(*uv);
        out.push_back(AirPollen{AirPollenName::uvIndex, std::string(c.text), c.value});
    }
    return out;
}

} // namespace kivo::gatewaysim
