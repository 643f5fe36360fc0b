#pragma once
// The category words the gateway's documents carry for UV, air quality and pollen, shared by every
// provider so the app's catalogue reads them alike whatever made the weather.

#include <cmath>
#include <cstdint>
#include <string_view>

namespace kivo::gatewaysim {

struct Category {
    std::int64_t value;
    std::string_view text;
};

// The UV index rounded to a whole number, on the usual five-step scale.
inline Category uvCategory(double uv) {
    const auto v = std::llround(uv);
    if (v <= 2)
        return {1, "Low"};
    if (v <= 5)
        return {2, "Moderate"};
    if (v <= 7)
        return {3, "High"};
    if (v <= 10)
        return {4, "Very High"};
    return {5, "Extreme"};
}

// The US air-quality index, in four words.
inline Category airQualityCategory(std::int64_t index) {
    if (index <= 50)
        return {1, "Good"};
    if (index <= 100)
        return {2, "Moderate"};
    if (index <= 150)
        return {3, "Unhealthy (Sensitive)"};
    return {4, "Unhealthy"};
}

// Where a pollen count starts to read moderate, high and very high.
struct PollenScale {
    double moderate, high, veryHigh;
};

// A pollen count on its scale, in four words.
inline Category pollenCategory(double count, const PollenScale& scale) {
    if (count < scale.moderate)
        return {1, "Low"};
    if (count < scale.high)
        return {2, "Moderate"};
    if (count < scale.veryHigh)
        return {3, "High"};
    return {4, "Very High"};
}

} // namespace kivo::gatewaysim
