#pragma once
// The two halves of a forecast day: the hours a day is laid out by on the place's clocks, and one half
// (daytime or night) folded from the hourly columns of a public forecast into the daily document's record.
// The words for rain intensity and wind are shared with the synthetic weather's halves.

#include "forecast_columns.h"
#include "local_clock.h"

#include "model/location_records.h"

#include <QDate>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivo::gatewaysim {

// The hours a forecast day is laid out by, on the place's clocks: the day from midnight to midnight (23
// or 25 hours long on the day of a change), its daytime from 07:00 to 19:00 and the night from 19:00 to
// 07:00 the next morning. The day's date is its 07:00.
struct DayHours {
    std::int64_t start, morning, evening, end, nextMorning;
};

// Nothing when one of those hours does not exist on the place's clocks.
std::optional<DayHours> dayHours(const LocalClock& clock, const QDate& date);

// The half of the hours in [from, to): its condition is the most severe hour's, as the forecast's own daily
// code is the day's most severe hour; a daytime without hourly codes takes `fallbackWmo`. Nothing when no
// code is known.
std::optional<Day> makeHalf(const Columns& hourly, std::int64_t from, std::int64_t to, bool isDay,
                            bool metric, std::optional<double> fallbackWmo, const std::string& language);

// "Light", "Moderate" or "Heavy" for the wettest hour's rate in mm/h.
std::string_view precipitationIntensity(double maxRate);
// What the long phrase adds for the strongest wind of a half in km/h: "; windy", "; breezy" or nothing.
std::string_view windClause(double maxWind);

} // namespace kivo::gatewaysim
