/*
 * Holds the two out-of-line pieces of the weather records: date-only equality of day lists and the
 * assembly of the cached snapshot.
 */
#include "weather_records.h"

#include <algorithm>

namespace kivo {

bool ForecastDaily::operator==(const ForecastDaily& other) const {
    // The four-iterator std::equal compares lengths as well, so lists of different length are
    // unequal. Only dates are compared, in order.
    return std::equal(daily.begin(), daily.end(), other.daily.begin(), other.daily.end(),
                      [](const DailyItem& a, const DailyItem& b) { return a.date == b.date; });
}

WeatherData assembleWeatherData(WeatherDataDTO info, std::string requestedCode,
                                std::optional<DailyItemForecast> daily,
                                std::optional<HourlyItemForecast> hourly) {
    // All inputs are taken by value, so each field is moved out rather than copied.
    WeatherData data;
    data.expires = std::move(info.expires);
    data.locationName = std::move(requestedCode);
    data.locationType = std::move(info.locationType);
    data.dailyForecast = std::move(daily);
    data.hourlyForecast = std::move(hourly);
    data.current = std::move(info.current);
    return data;
}

} // namespace kivo
