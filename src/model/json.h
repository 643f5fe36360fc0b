#pragma once
// Strict JSON coding of the gateway documents and the cached records.
//
// Decoding fails the whole document on the first bad value: wrong JSON type, a required field missing
// or null, a fraction or an out-of-range number in an integer field, an unknown enumeration text,
// malformed JSON or bytes after the root value. Unknown keys are skipped and null reads as absent.
// The error names the path of the bad value, e.g. "forecast.hourly[3].temperature.unitType".
//
// Encoding writes the same keys, leaves absent fields out and writes reals in their shortest
// round-trip form, so decode(encode(x)) reproduces x bit for bit.

#include "expected.h"
#include "location_records.h"

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace kivo {

struct JsonError {
    std::string path; // empty for the document itself
    std::string reason;
    std::string message() const { return (path.empty() ? std::string("(document)") : path) + ": " + reason; }
    bool operator==(const JsonError&) const = default;
};

template <class T> using JsonResult = Expected<T, JsonError>;

// Available for the document roots: WeatherDataDTO, WeatherData, DailyItemForecast, HourlyItemForecast,
// Location and LocationList.
template <class T> JsonResult<T> decodeJson(std::string_view json);

template <class T> std::string encodeJson(const T& value);

#define KIVO_JSON_ROOT(T)                                                                                    \
    extern template JsonResult<T> decodeJson<T>(std::string_view);                                           \
    extern template std::string encodeJson<T>(const T&);
KIVO_JSON_ROOT(WeatherDataDTO)
KIVO_JSON_ROOT(WeatherData)
KIVO_JSON_ROOT(DailyItemForecast)
KIVO_JSON_ROOT(HourlyItemForecast)
KIVO_JSON_ROOT(Location)
KIVO_JSON_ROOT(LocationList)
#undef KIVO_JSON_ROOT

// The wire texts of AirPollenName ("AirQuality", "Grass", …).
std::string_view airPollenNameText(AirPollenName name);
std::optional<AirPollenName> airPollenNameFromText(std::string_view text);

} // namespace kivo
