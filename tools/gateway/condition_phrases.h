#pragma once
// The words of the app's condition codes in the languages the gateway answers in, for every provider.

#include <string>

namespace kivo::gatewaysim {

// Condition phrase of an icon code in the requested language (English when there is no translation);
// empty for a code the catalogue does not know.
std::string conditionPhrase(int icon, const std::string& language);

} // namespace kivo::gatewaysim
