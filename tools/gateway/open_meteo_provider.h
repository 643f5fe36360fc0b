#pragma once
// Real forecasts from Open-Meteo's public, keyless API: the forecast, geocoding and air-quality endpoints,
// mapped onto the gateway's documents. What leaves the machine is what a request needs: coordinates, or
// the keyword typed, and the language; never a user or device identifier. Each answer is kept for ten
// minutes in the gateway's SQLite file, so one place costs at most one forecast and one air-quality
// request in that time however many app requests ask about it.

#include "weather_provider.h"
#include "wmo_conditions.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kivo::gatewaysim {

inline constexpr std::string_view kOpenMeteoAttribution = "Weather data by Open-Meteo.com (CC BY 4.0)";
inline constexpr std::string_view kOpenMeteoUserAgent = "WeatherKivo-LocalGateway/1.0 (+local)";

struct OpenMeteoOptions {
    // Empty: the public endpoints. Otherwise "https://HOST[:PORT]", which replaces scheme, host and port
    // of all three endpoints while their paths stay.
    std::string baseUrl;
    // One more authority to trust besides the system's store.
    std::filesystem::path caFile;
    std::chrono::milliseconds timeout{10000};
    // How long an answer of the provider is used before it is asked again.
    std::chrono::seconds cacheFor{600};
    std::filesystem::path cacheFile; // the gateway's SQLite file
    std::function<void(std::string_view)> log;
};

// Opens the cache and checks the options; nullptr with a message when either fails.
std::unique_ptr<WeatherProvider> makeOpenMeteoProvider(OpenMeteoOptions options,
                                                       std::shared_ptr<const CityCatalogue> places,
                                                       std::string* error);

} // namespace kivo::gatewaysim
