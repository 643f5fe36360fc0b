#pragma once
// Where the gateway's weather and places come from. The server speaks the app's protocol and resolves
// nothing itself: it hands each request to one provider, which answers with the same documents whichever
// provider it is (made-up weather by default, or a public forecast service).

#include "city_catalogue.h"

#include "model/expected.h"
#include "model/location_records.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivo::gatewaysim {

// Why a provider has no answer, as the gateway answers it: the HTTP status and the JSON error body's
// "error" and "message".
struct ProviderError {
    int status = 502;
    std::string code;
    std::string message;
};

template <class T> using ProviderResult = Expected<T, ProviderError>;

// What every answer depends on besides the place.
struct ProviderRequest {
    std::int64_t nowMs = 0;
    std::int64_t ttlSeconds = 600;
    std::string language = "en";
};

class WeatherProvider {
public:
    virtual ~WeatherProvider() = default;

    // The place a location code names; for a country code, its most populous place. Nothing when no
    // place has the code.
    virtual std::optional<Place> place(std::string_view code, bool countryCode) = 0;

    virtual ProviderResult<WeatherDataDTO> info(const Place& place, const ProviderRequest& request) = 0;
    virtual ProviderResult<DailyItemForecast> daily(const Place& place, int days, bool metric,
                                                    const ProviderRequest& request) = 0;
    virtual ProviderResult<HourlyItemForecast> hourly(const Place& place, int hours, bool metric,
                                                      const ProviderRequest& request) = 0;
    // The place with its current condition, today's range and its local time.
    virtual ProviderResult<Location> location(const Place& place, const ProviderRequest& request) = 0;
    virtual ProviderResult<std::vector<Location>> search(std::string_view keyword, std::size_t limit,
                                                         const ProviderRequest& request) = 0;
    // The place nearest to a position, with its weather.
    virtual ProviderResult<Location> nearest(double latitude, double longitude,
                                             const ProviderRequest& request) = 0;
};

// Deterministic made-up weather over the bundled city list: the gateway's default.
std::unique_ptr<WeatherProvider> makeSyntheticProvider(std::shared_ptr<const CityCatalogue> places);

} // namespace kivo::gatewaysim
