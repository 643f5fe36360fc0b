#pragma once
// The weather-code table: the WMO codes a public forecast writes, each by day and by night, and the
// condition code the app's catalogue knows for it.

#include <optional>
#include <vector>

namespace kivo::gatewaysim {

// One row of the table: a WMO code, by day or by night, and the condition code the app's catalogue knows.
struct WmoCondition {
    int wmo;
    bool day;
    int icon;
};

// Every WMO code the forecast documents, once by day and once by night.
extern const std::vector<WmoCondition> kWmoConditions;

// The condition code of a WMO code by day or night; nothing for a code the forecast does not document.
std::optional<int> conditionForWmo(int wmo, bool day);

// Freezing drizzle or freezing rain: the codes whose wet hours count as ice.
bool freezingWmo(int wmo);

} // namespace kivo::gatewaysim
