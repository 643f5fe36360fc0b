#pragma once
// The condition catalogue: everything the user sees about the look of the weather follows from the
// provider's icon code through these lookups. Every resource name the screens load comes from here, so a
// renamed asset changes in one place. All lookups are pure and never fail: unknown codes fall back to the
// sunny row.

#include "model/weather_records.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kivo::present {

enum class CustomGradient {
    sunny,
    foggyDay,
    foggyNight,
    cloudyDay,
    cloudyNight,
    rainyDay,
    cloudyWithShowers,
    stormyNight,
    flurries,
    rainAndSnowDay,
    rainAndSnowNight,
    night,
};

QString gradientName(CustomGradient gradient);

// One background clip: the resource is `name` + ".mp4"; only [0, duration) seconds are looped.
struct LoopingVideo {
    QString name;
    double duration = 0;
    CustomGradient gradient = CustomGradient::sunny;

    // The clip of the home page background for an icon code.
    static LoopingVideo forIconCode(std::int64_t iconCode);
    // The clip shown when the page's weather has no current conditions.
    static LoopingVideo sunnyDefault() { return forIconCode(0); }

    QString fileName() const { return name + QStringLiteral(".mp4"); }
    bool operator==(const LoopingVideo&) const = default;
};

QString conditionIcon(std::int64_t iconCode);
QString backgroundStill(std::int64_t iconCode);
QString cardBackground(std::int64_t iconCode);
// The English phrase for a code (a translation key, never shown untranslated); absent for codes the
// provider leaves unassigned and for unknown codes.
std::optional<QString> conditionPhrase(std::int64_t iconCode);

// The text under the current temperature: the translated phrase of the record's code, else the provider's
// own text, translated when the string catalogue knows it.
QString conditionText(const CurrentWeather& current);

// The full sets of resource names, for packaging and for checking that every referenced asset ships.
QStringList allConditionIcons();
QStringList allBackgroundStills();
QStringList allCardBackgrounds();
QStringList allVideoNames();

} // namespace kivo::present
