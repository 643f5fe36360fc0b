/*
 * Answers the gateway's requests with made-up weather over a shared, read-only city catalogue.
 * Each weather call builds a fresh SyntheticWeather for the given place and passes it the
 * request's time, and where taken its cache lifetime and language; nothing is kept between calls.
 * The server first turns a code into a Place through place(), then hands that Place to info,
 * daily, hourly or location, while search and nearest go to the catalogue themselves and describe
 * each place found as a Location.
 */
#include "weather_provider.h"

#include "synthetic_weather.h"

namespace kivo::gatewaysim {
namespace {

class SyntheticProvider final : public WeatherProvider {
public:
    explicit SyntheticProvider(std::shared_ptr<const CityCatalogue> places)
        : m_places(std::move(places)) {}

    std::optional<Place> place(std::string_view code, bool countryCode) override {
        // A country code names its capital; any other code is looked up as a place code first.
        const Place* found = countryCode ? m_places->capitalOf(code) : m_places->byCode(code);
        // The app asks its forecasts with whatever code its snapshot used, a country code included.
        if (!found && !countryCode && code.size() == 2)
            found = m_places->capitalOf(code);
        return found ? std::optional<Place>(*found) : std::nullopt;
    }

    ProviderResult<WeatherDataDTO> info(const Place& place, const ProviderRequest& r) override {
        return SyntheticWeather(place).info(r.nowMs, r.ttlSeconds, r.language);
    }

    ProviderResult<DailyItemForecast> daily(const Place& place, int days, bool metric,
                                            const ProviderRequest& r) override {
        return SyntheticWeather(place).daily(r.nowMs, days, metric, r.ttlSeconds, r.language);
    }

    ProviderResult<HourlyItemForecast> hourly(const Place& place, int hours, bool metric,
                                              const ProviderRequest& r) override {
        return SyntheticWeather(place).hourly(r.nowMs, hours, metric);
    }

    ProviderResult<Location> location(const Place& place, const ProviderRequest& r) override {
        return SyntheticWeather(place).location(r.nowMs, r.language);
    }

    ProviderResult<std::vector<Location>> search(std::string_view keyword, std::size_t limit,
                                                 const ProviderRequest& r) override {
        std::vector<Location> found;
        for (const Place* p : m_places->search(keyword, limit))
            found.push_back(SyntheticWeather(*p).location(r.nowMs, r.language));
        return found;
    }

    ProviderResult<Location> nearest(double latitude, double longitude, const ProviderRequest& r) override {
        const Place* p = m_places->nearest(latitude, longitude);
        // The catalogue gives null when it has no place to offer, which becomes a 404 answer with
        // a not_found error body.
        if (!p)
            return ProviderError{404, "not_found", "no place near this position"};
        return SyntheticWeather(*p).location(r.nowMs, r.language);
    }

private:
    std::shared_ptr<const CityCatalogue> m_places;
};

} // namespace

std::unique_ptr<WeatherProvider> makeSyntheticProvider(std::shared_ptr<const CityCatalogue> places) {
    return std::make_unique<SyntheticProvider>(std::move(places));
}

} // namespace kivo::gatewaysim
