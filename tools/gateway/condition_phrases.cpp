/*
 * Maps a numeric condition icon to its phrase in English, Spanish, French or German.
 * conditionPhrase first reduces the requested language tag to one of the table's languages with
 * languageOf. It then scans the table for the icon and copies that language's column. Icons absent
 * from the table yield an empty string in every language.
 */
#include "condition_phrases.h"

#include <string_view>

namespace kivo::gatewaysim {
namespace {

// One row per icon: the icon number and the same condition in each of the four languages.
struct Phrase {
    int icon;
    std::string_view en, es, fr, de;
};

// Each icon appears once, and the search is a linear scan. Different icons may share the same
// wording, as 4 and 36 do.
constexpr Phrase kPhrases[] = {
    {1, "Sunny", "Soleado", "Ensoleillé", "Sonnig"},
    {2, "Mostly sunny", "Mayormente soleado", "Plutôt ensoleillé", "Überwiegend sonnig"},
    {3, "Partly sunny", "Parcialmente soleado", "Partiellement ensoleillé", "Teilweise sonnig"},
    {4, "Intermittent Clouds", "Nubes intermitentes", "Nuages intermittents", "Wechselnd bewölkt"},
    {5, "Hazy sunshine", "Sol brumoso", "Soleil voilé", "Diesiger Sonnenschein"},
    {6, "Mostly cloudy", "Mayormente nublado", "Plutôt nuageux", "Überwiegend bewölkt"},
    {7, "Cloudy", "Nublado", "Nuageux", "Bewölkt"},
    {8, "Dreary (Overcast)", "Cubierto", "Couvert", "Bedeckt"},
    {11, "Fog", "Niebla", "Brouillard", "Nebel"},
    {12, "Showers", "Chubascos", "Averses", "Schauer"},
    {13, "Mostly cloudy with showers", "Mayormente nublado con chubascos", "Plutôt nuageux avec averses",
     "Überwiegend bewölkt mit Schauern"},
    {14, "Partly sunny with showers", "Parcialmente soleado con chubascos",
     "Partiellement ensoleillé avec averses", "Teilweise sonnig mit Schauern"},
    {15, "T-storms", "Tormentas", "Orages", "Gewitter"},
    {16, "Mostly cloudy with t-storms", "Mayormente nublado con tormentas", "Plutôt nuageux avec orages",
     "Überwiegend bewölkt mit Gewittern"},
    {17, "Partly sunny with t-storms", "Parcialmente soleado con tormentas",
     "Partiellement ensoleillé avec orages", "Teilweise sonnig mit Gewittern"},
    {18, "Rain", "Lluvia", "Pluie", "Regen"},
    {19, "Flurries", "Copos de nieve", "Averses de neige", "Schneegestöber"},
    {20, "Mostly cloudy with flurries", "Mayormente nublado con copos de nieve",
     "Plutôt nuageux avec averses de neige", "Überwiegend bewölkt mit Schneegestöber"},
    {21, "Partly sunny with flurries", "Parcialmente soleado con copos de nieve",
     "Partiellement ensoleillé avec averses de neige", "Teilweise sonnig mit Schneegestöber"},
    {22, "Snow", "Nieve", "Neige", "Schnee"},
    {23, "Mostly cloudy with snow", "Mayormente nublado con nieve", "Plutôt nuageux avec neige",
     "Überwiegend bewölkt mit Schnee"},
    {24, "Ice", "Hielo", "Glace", "Eis"},
    {25, "Sleet", "Aguanieve", "Grésil", "Graupel"},
    {26, "Freezing rain", "Lluvia helada", "Pluie verglaçante", "Eisregen"},
    {29, "Rain and snow", "Lluvia y nieve", "Pluie et neige", "Regen und Schnee"},
    {30, "Hot", "Caluroso", "Chaud", "Heiß"},
    {31, "Cold", "Frío", "Froid", "Kalt"},
    {32, "Windy", "Ventoso", "Venteux", "Windig"},
    {33, "Clear", "Despejado", "Dégagé", "Klar"},
    {34, "Mostly clear", "Mayormente despejado", "Plutôt dégagé", "Überwiegend klar"},
    {35, "Partly cloudy", "Parcialmente nublado", "Partiellement nuageux", "Teilweise bewölkt"},
    {36, "Intermittent Clouds", "Nubes intermitentes", "Nuages intermittents", "Wechselnd bewölkt"},
    {37, "Hazy moonlight", "Luz de luna brumosa", "Clair de lune voilé", "Diesiges Mondlicht"},
    {38, "Mostly cloudy", "Mayormente nublado", "Plutôt nuageux", "Überwiegend bewölkt"},
    {39, "Partly cloudy with showers", "Parcialmente nublado con chubascos",
     "Partiellement nuageux avec averses", "Teilweise bewölkt mit Schauern"},
    {40, "Mostly cloudy with showers", "Mayormente nublado con chubascos", "Plutôt nuageux avec averses",
     "Überwiegend bewölkt mit Schauern"},
    {41, "Partly cloudy with t-storms", "Parcialmente nublado con tormentas",
     "Partiellement nuageux avec orages", "Teilweise bewölkt mit Gewittern"},
    {42, "Mostly cloudy with t-storms", "Mayormente nublado con tormentas", "Plutôt nuageux avec orages",
     "Überwiegend bewölkt mit Gewittern"},
    {43, "Mostly cloudy with flurries", "Mayormente nublado con copos de nieve",
     "Plutôt nuageux avec averses de neige", "Überwiegend bewölkt mit Schneegestöber"},
    {44, "Mostly cloudy with snow", "Mayormente nublado con nieve", "Plutôt nuageux avec neige",
     "Überwiegend bewölkt mit Schnee"},
};

// "es-419" and "es" both read Spanish; anything without a table reads English.
std::string_view languageOf(const std::string& language) {
    // Cuts the tag at the first hyphen or underscore; with neither, find_first_of gives npos and
    // the whole tag is kept. So "de_AT" gives "de". The comparison is case-sensitive, so "ES"
    // reads English.
    const auto base = std::string_view(language).substr(0, language.find_first_of("-_"));
    // The returned view points at these literals, not at the caller's string, so it stays valid
    // after the call.
    for (std::string_view known : {"es", "fr", "de"})
        if (base == known)
            return known;
    return "en";
}

} // namespace

std::string conditionPhrase(int icon, const std::string& language) {
    const auto lang = languageOf(language);
    // Returns on the first row with the icon; with each icon listed once, that row is the only
    // match.
    for (const auto& p : kPhrases) {
        if (p.icon != icon)
            continue;
        // Copies the phrase out, so the caller owns a string independent of the table.
        return std::string(lang == "es" ? p.es : lang == "fr" ? p.fr : lang == "de" ? p.de : p.en);
    }
    // Reached for an icon with no row, such as 9; the result is then empty whatever the language.
    return {};
}

} // namespace kivo::gatewaysim
