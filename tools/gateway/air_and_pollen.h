#pragma once
// A public forecast's air-quality answer as the documents carry it: the pollutant that sets the current
// index, and a day's peaks of the index, the pollen counts and UV as category words.

#include "forecast_columns.h"

#include "model/location_records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kivo::gatewaysim {

// The pollutant whose own index is highest now ("PM2.5", "Ozone", ...); empty when none is given.
std::string dominantPollutant(const AirAnswer& air);

// The highest air-quality index, pollen counts and UV index of the hours in [from, to), each as its
// category; an entry the answer has no value for is left out, and there is never a mould entry.
std::vector<AirPollen> airAndPollen(const AirAnswer& air, std::int64_t from, std::int64_t to);

} // namespace kivo::gatewaysim
