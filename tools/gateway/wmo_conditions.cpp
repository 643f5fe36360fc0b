#include "wmo_conditions.h"

namespace kivo::gatewaysim {

// WMO codes as the provider documents them. By night the app shows only its night conditions (33 to 44),
// as the synthetic weather does, so fog and freezing rain borrow the nearest night picture.
const std::vector<WmoCondition> kWmoConditions = {
    {0, true, 1},   {0, false, 33},  // clear sky
    {1, true, 2},   {1, false, 34},  // mainly clear
    {2, true, 3},   {2, false, 35},  // partly cloudy
    {3, true, 8},   {3, false, 38},  // overcast
    {45, true, 11}, {45, false, 37}, // fog
    {48, true, 11}, {48, false, 37}, // depositing rime fog
    {51, true, 12}, {51, false, 40}, // light drizzle
    {53, true, 12}, {53, false, 40}, // moderate drizzle
    {55, true, 18}, {55, false, 40}, // dense drizzle
    {56, true, 24}, {56, false, 40}, // light freezing drizzle
    {57, true, 26}, {57, false, 40}, // dense freezing drizzle
    {61, true, 12}, {61, false, 40}, // slight rain
    {63, true, 18}, {63, false, 40}, // moderate rain
    {65, true, 18}, {65, false, 40}, // heavy rain
    {66, true, 26}, {66, false, 40}, // light freezing rain
    {67, true, 26}, {67, false, 40}, // heavy freezing rain
    {71, true, 19}, {71, false, 43}, // slight snow fall
    {73, true, 22}, {73, false, 44}, // moderate snow fall
    {75, true, 22}, {75, false, 44}, // heavy snow fall
    {77, true, 19}, {77, false, 43}, // snow grains
    {80, true, 14}, {80, false, 39}, // slight rain showers
    {81, true, 13}, {81, false, 40}, // moderate rain showers
    {82, true, 12}, {82, false, 40}, // violent rain showers
    {85, true, 21}, {85, false, 43}, // slight snow showers
    {86, true, 23}, {86, false, 44}, // heavy snow showers
    {95, true, 15}, {95, false, 42}, // thunderstorm
    {96, true, 16}, {96, false, 42}, // thunderstorm with slight hail
    {99, true, 16}, {99, false, 42}, // thunderstorm with heavy hail
};

std::optional<int> conditionForWmo(int wmo, bool day) {
    for (const auto& row : kWmoConditions)
        if (row.wmo == wmo && row.day == day)
            return row.icon;
    return std::nullopt;
}

bool freezingWmo(int wmo) {
    return wmo == 56 || wmo == 57 || wmo == 66 || wmo == 67;
}

} // namespace kivo::gatewaysim
