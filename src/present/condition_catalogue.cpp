/*
 * Maps a provider icon code to everything drawn for it through one table of 45 rows indexed by
 * code. rowFor() turns a code into a row, each lookup reads one column of that row, and
 * conditionText() prefers the row's phrase over the provider's own text. Codes below 1 or above 44
 * use row 0, whose assets match code 1 but which has no phrase. The all*() functions scan every
 * row for the distinct names in one column.
 */
#include "condition_catalogue.h"

#include "language.h"

#include <array>

namespace kivo::present {

namespace {

using G = CustomGradient;

// One icon code's presentation; every field but phrase is non-null in every row, and video is the
// clip's base name without ".mp4".
struct Row {
    const char* phrase; // nullptr: the code has no phrase
    const char* icon;
    const char* still;
    const char* card;
    const char* video;
    G gradient;
    // Seconds of the clip that are looped, copied into LoopingVideo::duration.
    double loop;
};

// Indexed by icon code; row 0 doubles as the row of every code outside 1…44.
constexpr std::array<Row, 45> kRows{{
    {nullptr, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6},
    {"Sunny", "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6},
    {"Mostly sunny", "mostlySunnyIcon", "Sunny", "Sunny_compressed", "Mostly Sunny", G::sunny, 6},
    {"Partly sunny", "partlySunnyIcon", "Sunny", "Sunny_compressed", "Mostly Sunny", G::sunny, 6},
    {"Intermittent Clouds", "intermittentCloudsDayIcon", "Partly cloudy", "Partly cloudy_compressed",
     "Partly cloudy", G::cloudyDay, 6},
    {"Hazy sunshine", "hazySunshineIcon", "Partly cloudy", "Partly cloudy_compressed", "Partly cloudy",
     G::cloudyDay, 6},
    {"Mostly cloudy", "mostlyCloudyDayIcon", "Partly cloudy", "Partly cloudy_compressed", "Mostly Cloudy",
     G::cloudyDay, 6},
    {"Cloudy", "cloudyIcon", "Grey Cloudy", "Grey_cloudy_compressed", "Grey Cloudy", G::cloudyNight, 6},
    {"Dreary (Overcast)", "drearyOvercastIcon", "Grey Cloudy", "Grey_cloudy_compressed", "Grey Cloudy",
     G::cloudyNight, 6},
    {nullptr, "sunnyIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2},
    {nullptr, "sunnyIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2},
    {"Fog", "fogIcon", "Fog", "Fog_compressed", "Fog", G::foggyNight, 5},
    {"Showers", "showersIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2},
    {"Mostly cloudy with showers", "mostlyCloudyWithShowersDayIcon", "Rain", "Rain_compressed", "Rain",
     G::rainyDay, 2},
    {"Partly sunny with showers", "partlySunnyWithShowersIcon", "Rain", "Rain_compressed", "Rain",
     G::rainyDay, 2},
    {"T-storms", "tStormsIcon", "Thunder", "Thunder_compressed", "Thunder", G::rainyDay, 4},
    {"Mostly cloudy with t-storms", "mostlyCloudyWithTStormsDayIcon", "Thunder", "Thunder_compressed",
     "Thunder", G::rainyDay, 4},
    {"Partly sunny with t-storms", "partlySunnyWithTStormsIcon", "Thunder", "Thunder_compressed", "Thunder",
     G::rainyDay, 4},
    {"Rain", "rainIcon", "Rain", "Rain_compressed", "Rain", G::rainyDay, 2},
    {"Flurries", "flurriesIcon", "Rain", "Rain_compressed", "Flurries", G::flurries, 4},
    {"Mostly cloudy with flurries", "mostlyCloudyWithFlurriesDayIcon", "Rain", "Rain_compressed", "Rain",
     G::rainyDay, 2},
    {"Partly sunny with flurries", "partlySunnyWithFlurriesIcon", "Rain", "Rain_compressed", "Rain",
     G::rainyDay, 2},
    {"Snow", "snowIcon", "Snow", "Snow_compressed", "Snow", G::flurries, 2},
    {"Mostly cloudy with snow", "mostlyCloudyWithSnowDayIcon", "Soft snow", "Soft snow_compressed",
     "Soft snow", G::flurries, 3},
    {"Ice", "iceIcon", "Ice", "Ice_compressed", "Ice", G::stormyNight, 3},
    {"Sleet", "sleetIcon", "Snow", "Snow_compressed", "Snow", G::flurries, 2},
    {"Freezing rain", "freezingRainIcon", "Rain and snow", "RainAndSnow_compressed", "Rain and snow",
     G::rainAndSnowDay, 2},
    {nullptr, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6},
    {nullptr, "sunnyIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6},
    {"Rain and snow", "rainAndSnowIcon", "Rain and snow", "RainAndSnow_compressed", "Rain and snow",
     G::rainAndSnowDay, 2},
    {"Hot", "hotIcon", "Sunny", "Sunny_compressed", "Sunny", G::sunny, 6},
    {"Cold", "coldIcon", "Ice", "Ice_compressed", "Ice", G::stormyNight, 3},
    {"Windy", "windyIcon", "Windy", "Windy_compressed", "Windy", G::sunny, 4},
    {"Clear", "clearIcon", "Night", "Night_compressed", "Clear Night", G::night, 6},
    {"Mostly clear", "mostlyClearIcon", "Night cloudy", "Night cloudy_compressed", "Mostly Clear Night",
     G::night, 6},
    {"Partly cloudy", "partlyCloudyIcon", "Night cloudy", "Night cloudy_compressed", "Night cloudy",
     G::cloudyNight, 6},
    {"Intermittent Clouds", "intermittentCloudsNightIcon", "Night cloudy", "Night cloudy_compressed",
     "Night cloudy", G::cloudyNight, 6},
    {"Hazy moonlight", "hazyMoonlightIcon", "Night cloudy", "Night cloudy_compressed", "Night cloudy",
     G::cloudyNight, 6},
    {"Mostly cloudy", "mostlyCloudyNightIcon", "Night cloudy", "Night cloudy_compressed",
     "Mostly Cloudy Night", G::cloudyNight, 5},
    {"Partly cloudy with showers", "partlyCloudyWithShowersIcon", "Night rain", "Night rain_compressed",
     "Night rain", G::stormyNight, 2},
    {"Mostly cloudy with showers", "mostlyCloudyWithShowersNightIcon", "Night rain", "Night rain_compressed",
     "Night rain", G::stormyNight, 2},
    {"Partly cloudy with t-storms", "partlyCloudyWithTStormsIcon", "Night Thunder",
     "Night Thunder_compressed", "Night Thunder", G::stormyNight, 4},
    {"Mostly cloudy with t-storms", "mostlyCloudyWithTStormsNightIcon", "Night Thunder",
     "Night Thunder_compressed", "Night Thunder", G::stormyNight, 4},
    {"Mostly cloudy with flurries", "mostlyCloudyWithFlurriesNightIcon", "Night", "Night_compressed", "Night",
     G::night, 3},
    {"Mostly cloudy with snow", "mostlyCloudyWithSnowNightIcon", "Night cloudy", "Night_compressed", "Night",
     G::night, 3},
}};

// Example: 15 gives row 15 (T-storms), while 0, -3 and 45 all give row 0. The range test runs
// before the cast, so a negative code never wraps into a huge index.
const Row& rowFor(std::int64_t code) {
    return code >= 1 && code < std::int64_t(kRows.size()) ? kRows[std::size_t(code)] : kRows[0];
}

// Collects one column's names without repeats, in the order they first appear; Field is a pointer
// to a Row member, so row.*field reads that column. Row 0 repeats row 1's names, so it adds none.
template <class Field> QStringList distinct(Field field) {
    QStringList names;
    for (const Row& row : kRows) {
        const QString name = QString::fromUtf8(row.*field);
        if (!names.contains(name))
            names.append(name);
    }
    return names;
}

} // namespace

// kNames is indexed by the enumerator's value, so its order must match CustomGradient's
// declaration; a new enumerator needs a name at the same position.
QString gradientName(CustomGradient gradient) {
    static const char* const kNames[] = {"sunny",       "foggyDay",       "foggyNight",        "cloudyDay",
                                         "cloudyNight", "rainyDay",       "cloudyWithShowers", "stormyNight",
                                         "flurries",    "rainAndSnowDay", "rainAndSnowNight",  "night"};
    // Read as Latin-1, since every name here is plain ASCII.
    return QString::fromLatin1(kNames[static_cast<int>(gradient)]);
}

// Example: code 15 yields name "Thunder", duration 4 and gradient rainyDay, so fileName() is
// "Thunder.mp4"; the row's phrase plays no part.
LoopingVideo LoopingVideo::forIconCode(std::int64_t iconCode) {
    const Row& row = rowFor(iconCode);
    return {QString::fromUtf8(row.video), row.loop, row.gradient};
}

QString conditionIcon(std::int64_t iconCode) {
    return QString::fromUtf8(rowFor(iconCode).icon);
}
QString backgroundStill(std::int64_t iconCode) {
    return QString::fromUtf8(rowFor(iconCode).still);
}
QString cardBackground(std::int64_t iconCode) {
    return QString::fromUtf8(rowFor(iconCode).card);
}

// Codes 9, 10, 27 and 28, and every code sent to row 0, have no phrase, so the result is absent
// for them.
std::optional<QString> conditionPhrase(std::int64_t iconCode) {
    const char* phrase = rowFor(iconCode).phrase;
    if (!phrase)
        return std::nullopt;
    return QString::fromUtf8(phrase);
}

// Example: code 7 shows the translation of "Cloudy". Code 9, which has no phrase, or a record
// without a code, falls back to weatherIconText, and with no text either the result is empty.
QString conditionText(const CurrentWeather& current) {
    if (current.weatherIcon) {
        if (auto phrase = conditionPhrase(*current.weatherIcon))
            return translate(*phrase);
    }
    // Provider text that the catalogue lists is translated; any other text is shown as sent.
    return translateProviderText(QString::fromStdString(current.weatherIconText.value_or(std::string())));
}

// Each list is rebuilt on every call; none holds an empty name, because no row has a null icon,
// still, card or video.
QStringList allConditionIcons() {
    return distinct(&Row::icon);
}
QStringList allBackgroundStills() {
    return distinct(&Row::still);
}
QStringList allCardBackgrounds() {
    return distinct(&Row::card);
}
QStringList allVideoNames() {
    return distinct(&Row::video);
}

} // namespace kivo::present
