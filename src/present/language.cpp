/*
 * Holds the list of every source text the application translates and answers two questions about
 * it. The first is what a text reads in the current language, through QCoreApplication::translate
 * under kTranslationContext. The second is whether a provider's text is one of the listed keys.
 * The list is turned once into a QStringList in declaration order and, from that, once into a QSet
 * for exact lookups. translateProviderText() joins the two, so only listed provider words are
 * translated and anything else passes through unchanged.
 */
#include "language.h"

#include <QCoreApplication>
#include <QSet>

namespace kivo::present {

namespace {

// Texts the screens, tiles and rules show, then the provider's own words that can reach the screen
// (condition texts and category words sent by the gateway). Adding a text here without adding it to every
// translation file fails the translation tests.
constexpr const char* kKeys[] = {
    // condition phrases
    QT_TRANSLATE_NOOP("Kivo", "Sunny"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly sunny"),
    QT_TRANSLATE_NOOP("Kivo", "Partly sunny"),
    QT_TRANSLATE_NOOP("Kivo", "Intermittent Clouds"),
    QT_TRANSLATE_NOOP("Kivo", "Hazy sunshine"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly cloudy"),
    QT_TRANSLATE_NOOP("Kivo", "Cloudy"),
    QT_TRANSLATE_NOOP("Kivo", "Dreary (Overcast)"),
    QT_TRANSLATE_NOOP("Kivo", "Fog"),
    QT_TRANSLATE_NOOP("Kivo", "Showers"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly cloudy with showers"),
    QT_TRANSLATE_NOOP("Kivo", "Partly sunny with showers"),
    QT_TRANSLATE_NOOP("Kivo", "T-storms"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly cloudy with t-storms"),
    QT_TRANSLATE_NOOP("Kivo", "Partly sunny with t-storms"),
    QT_TRANSLATE_NOOP("Kivo", "Rain"),
    QT_TRANSLATE_NOOP("Kivo", "Flurries"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly cloudy with flurries"),
    QT_TRANSLATE_NOOP("Kivo", "Partly sunny with flurries"),
    QT_TRANSLATE_NOOP("Kivo", "Snow"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly cloudy with snow"),
    QT_TRANSLATE_NOOP("Kivo", "Ice"),
    QT_TRANSLATE_NOOP("Kivo", "Sleet"),
    QT_TRANSLATE_NOOP("Kivo", "Freezing rain"),
    QT_TRANSLATE_NOOP("Kivo", "Rain and snow"),
    QT_TRANSLATE_NOOP("Kivo", "Hot"),
    QT_TRANSLATE_NOOP("Kivo", "Cold"),
    QT_TRANSLATE_NOOP("Kivo", "Windy"),
    QT_TRANSLATE_NOOP("Kivo", "Clear"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly clear"),
    QT_TRANSLATE_NOOP("Kivo", "Partly cloudy"),
    QT_TRANSLATE_NOOP("Kivo", "Hazy moonlight"),
    QT_TRANSLATE_NOOP("Kivo", "Partly cloudy with showers"),
    QT_TRANSLATE_NOOP("Kivo", "Partly cloudy with t-storms"),
    // days, months, hours
    QT_TRANSLATE_NOOP("Kivo", "Now"),
    QT_TRANSLATE_NOOP("Kivo", "Today"),
    QT_TRANSLATE_NOOP("Kivo", "Tomorrow"),
    QT_TRANSLATE_NOOP("Kivo", "Sunday"),
    QT_TRANSLATE_NOOP("Kivo", "Monday"),
    QT_TRANSLATE_NOOP("Kivo", "Tuesday"),
    QT_TRANSLATE_NOOP("Kivo", "Wednesday"),
    QT_TRANSLATE_NOOP("Kivo", "Thursday"),
    QT_TRANSLATE_NOOP("Kivo", "Friday"),
    QT_TRANSLATE_NOOP("Kivo", "Saturday"),
    QT_TRANSLATE_NOOP("Kivo", "January %@"),
    QT_TRANSLATE_NOOP("Kivo", "February %@"),
    QT_TRANSLATE_NOOP("Kivo", "March %@"),
    QT_TRANSLATE_NOOP("Kivo", "April %@"),
    QT_TRANSLATE_NOOP("Kivo", "May %@"),
    QT_TRANSLATE_NOOP("Kivo", "June %@"),
    QT_TRANSLATE_NOOP("Kivo", "July %@"),
    QT_TRANSLATE_NOOP("Kivo", "August %@"),
    QT_TRANSLATE_NOOP("Kivo", "September %@"),
    QT_TRANSLATE_NOOP("Kivo", "October %@"),
    QT_TRANSLATE_NOOP("Kivo", "November %@"),
    QT_TRANSLATE_NOOP("Kivo", "December %@"),
    QT_TRANSLATE_NOOP("Kivo", "Hours"),
    // detail tiles and level words
    QT_TRANSLATE_NOOP("Kivo", "Sunrise"),
    QT_TRANSLATE_NOOP("Kivo", "Sunset"),
    QT_TRANSLATE_NOOP("Kivo", "UV Index"),
    QT_TRANSLATE_NOOP("Kivo", "Air Quality"),
    QT_TRANSLATE_NOOP("Kivo", "Hours of Sun"),
    QT_TRANSLATE_NOOP("Kivo", "Precipitation"),
    QT_TRANSLATE_NOOP("Kivo", "Wind"),
    QT_TRANSLATE_NOOP("Kivo", "Humidity"),
    QT_TRANSLATE_NOOP("Kivo", "Feels Like"),
    QT_TRANSLATE_NOOP("Kivo", "Visibility"),
    QT_TRANSLATE_NOOP("Kivo", "Pressure"),
    QT_TRANSLATE_NOOP("Kivo", "Low"),
    QT_TRANSLATE_NOOP("Kivo", "Moderate"),
    QT_TRANSLATE_NOOP("Kivo", "High"),
    QT_TRANSLATE_NOOP("Kivo", "Good"),
    QT_TRANSLATE_NOOP("Kivo", "Unhealthy"),
    // offline notice
    QT_TRANSLATE_NOOP("Kivo", "No internet connection"),
    QT_TRANSLATE_NOOP("Kivo", "You currently have no internet connection."),
    QT_TRANSLATE_NOOP(
        "Kivo",
        "You currently have no internet connection. The information displayed below was last updated at"),
    // screens and alerts
    QT_TRANSLATE_NOOP("Kivo", "Checking conditions..."),
    QT_TRANSLATE_NOOP("Kivo", "Getting the latest forecast for your locations"),
    QT_TRANSLATE_NOOP("Kivo", "Saved locations are full"),
    QT_TRANSLATE_NOOP("Kivo", "Delete a city from your saved locations before adding another."),
    QT_TRANSLATE_NOOP("Kivo", "Ok"),
    QT_TRANSLATE_NOOP("Kivo", "Cancel"),
    QT_TRANSLATE_NOOP("Kivo", "Loading Results..."),
    QT_TRANSLATE_NOOP("Kivo", "Hourly Forecast"),
    QT_TRANSLATE_NOOP("Kivo", "15-Day Forecast"),
    QT_TRANSLATE_NOOP("Kivo", "Locations"),
    QT_TRANSLATE_NOOP("Kivo", "Use Current Location"),
    QT_TRANSLATE_NOOP("Kivo", "Search for a city"),
    QT_TRANSLATE_NOOP("Kivo", "No Results Found"),
    QT_TRANSLATE_NOOP("Kivo", "Type at least 2 words"),
    QT_TRANSLATE_NOOP("Kivo", "An error occurred"),
    QT_TRANSLATE_NOOP("Kivo", "Please try again. If the error persists, contact our support."),
    QT_TRANSLATE_NOOP("Kivo", "Retry"),
    QT_TRANSLATE_NOOP("Kivo", "Location Permission"),
    QT_TRANSLATE_NOOP("Kivo", "Permission denied, in order to continue, please allow it in Settings."),
    QT_TRANSLATE_NOOP("Kivo", "Go to settings"),
    QT_TRANSLATE_NOOP("Kivo", "My Location"),
    QT_TRANSLATE_NOOP("Kivo", "Daily details"),
    QT_TRANSLATE_NOOP("Kivo", "Hourly details"),
    QT_TRANSLATE_NOOP("Kivo", "Units"),
    QT_TRANSLATE_NOOP("Kivo", "Temperature"),
    QT_TRANSLATE_NOOP("Kivo", "Wind Speed"),
    QT_TRANSLATE_NOOP("Kivo", "%@/h"),
    QT_TRANSLATE_NOOP("Kivo", "Settings"),
    QT_TRANSLATE_NOOP("Kivo", "Delete"),
    QT_TRANSLATE_NOOP("Kivo", "Close"),
    QT_TRANSLATE_NOOP("Kivo", "Done"),
    QT_TRANSLATE_NOOP("Kivo", "Continue"),
    QT_TRANSLATE_NOOP("Kivo", "Welcome to Weather Kivo"),
    QT_TRANSLATE_NOOP("Kivo", "Weather Kivo uses your location, while you use the app, to show the weather " // NOLINT(bugprone-suspicious-missing-comma)
                              "where you are. It is sent only to look up your place and its forecast."),
    QT_TRANSLATE_NOOP("Kivo", "Share anonymous usage data to help improve the app"),
    QT_TRANSLATE_NOOP("Kivo", "Language"),
    QT_TRANSLATE_NOOP("Kivo", "Privacy"),
    QT_TRANSLATE_NOOP("Kivo", "Share usage analytics"),
    QT_TRANSLATE_NOOP("Kivo", "Use my location"),
    QT_TRANSLATE_NOOP("Kivo", "Kivo AI"),
    QT_TRANSLATE_NOOP("Kivo", "Ask about the weather where you are and in your saved places: what to wear, "
                              "whether to take an umbrella, when the rain will stop."),
    QT_TRANSLATE_NOOP("Kivo", "Weather data by Open-Meteo.com (CC BY 4.0)"),
    // the settings page's About section
    QT_TRANSLATE_NOOP("Kivo", "About"),
    QT_TRANSLATE_NOOP("Kivo", "Version"),
    QT_TRANSLATE_NOOP("Kivo", "Weather data"),
    QT_TRANSLATE_NOOP("Kivo", "Made-up weather from the local gateway"),
    QT_TRANSLATE_NOOP("Kivo", "The weather gateway"),
    QT_TRANSLATE_NOOP("Kivo", "Gateway"),
    QT_TRANSLATE_NOOP("Kivo", "On this computer (%1)"),
    QT_TRANSLATE_NOOP("Kivo", "Artwork"),
    QT_TRANSLATE_NOOP("Kivo", "Drawn for Weather Kivo, %1"),
    QT_TRANSLATE_NOOP("Kivo", "Project page"),
    QT_TRANSLATE_NOOP("Kivo", "Allow Weather Kivo to use your approximate location?"),
    QT_TRANSLATE_NOOP("Kivo", "Don't Allow"),
    QT_TRANSLATE_NOOP("Kivo", "Allow While Using App"),
    QT_TRANSLATE_NOOP("Kivo", "H:"),
    QT_TRANSLATE_NOOP("Kivo", "L:"),
    // provider condition texts
    QT_TRANSLATE_NOOP("Kivo", "Mostly Sunny"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Sunny"),
    QT_TRANSLATE_NOOP("Kivo", "Hazy Sunshine"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly Cloudy"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly Cloudy w/ Showers"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Sunny w/ Showers"),
    QT_TRANSLATE_NOOP("Kivo", "T-Storms"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly Cloudy w/ T-Storms"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Sunny w/ T-Storms"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly Cloudy w/ Flurries"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Sunny w/ Flurries"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly Cloudy w/ Snow"),
    QT_TRANSLATE_NOOP("Kivo", "Freezing Rain"),
    QT_TRANSLATE_NOOP("Kivo", "Rain and Snow"),
    QT_TRANSLATE_NOOP("Kivo", "Mostly Clear"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Cloudy"),
    QT_TRANSLATE_NOOP("Kivo", "Hazy Moonlight"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Cloudy w/ Showers"),
    QT_TRANSLATE_NOOP("Kivo", "Partly Cloudy w/ T-Storms"),
    // provider category words (UV, air quality, pollen)
    QT_TRANSLATE_NOOP("Kivo", "Very High"),
    QT_TRANSLATE_NOOP("Kivo", "Extreme"),
    QT_TRANSLATE_NOOP("Kivo", "Excellent"),
    QT_TRANSLATE_NOOP("Kivo", "Fair"),
    QT_TRANSLATE_NOOP("Kivo", "Poor"),
    QT_TRANSLATE_NOOP("Kivo", "Very Poor"),
    QT_TRANSLATE_NOOP("Kivo", "Unhealthy for Sensitive Groups"),
    QT_TRANSLATE_NOOP("Kivo", "Very Unhealthy"),
    QT_TRANSLATE_NOOP("Kivo", "Hazardous"),
};

// The lookup side of catalogueKeys(): a hash set, so catalogueKey() tests membership without
// scanning the list.
const QSet<QString>& keySet() {
    // Built on the first call. Both calls in the initialiser return the same static list, so the
    // two iterators belong to one container. Membership is exact and case-sensitive: "Mostly
    // Sunny" and "Mostly sunny" are separate keys, and both are listed.
    static const QSet<QString> keys(catalogueKeys().cbegin(), catalogueKeys().cend());
    return keys;
}

} // namespace

// The UTF-8 bytes live in a temporary that lasts to the end of the statement, which covers the
// whole translate() call; QCoreApplication::translate reads its source text as UTF-8, so non-ASCII
// keys come through intact.
QString translate(const QString& key) {
    return translate(key.toUtf8().constData());
}

// Entries are found only if kTranslationContext names the same context the list above is marked
// with for extraction. A key with no translation, or no installed translator, comes back as the
// key itself, so the English text shows.
QString translate(const char* key) {
    return QCoreApplication::translate(kTranslationContext, key);
}

// Initialised once even when first callers run concurrently, by the rules for function-local
// statics, and kept in the order of kKeys. At run time QT_TRANSLATE_NOOP yields only the source
// text, and adjacent literals inside one entry are joined into a single key before it is stored
// here.
const QStringList& catalogueKeys() {
    static const QStringList keys = [] {
        QStringList built;
        // Each key is read as UTF-8, matching how translate() passes keys on.
        for (const char* key : kKeys)
            built.append(QString::fromUtf8(key));
        return built;
    }();
    // Returned by reference to the static, so callers may keep the reference for the rest of the
    // process.
    return keys;
}

// Returns the text itself rather than a copy from the list, since a match means the two are equal;
// an empty text is not a key and gives nothing.
std::optional<QString> catalogueKey(const QString& text) {
    if (!keySet().contains(text))
        return std::nullopt;
    return text;
}

// Example: "Mostly Cloudy w/ Showers" is listed and comes back translated, while "Light rain" is
// not and comes back exactly as sent. The key set also holds the screens' own texts, so a provider
// text that equals one of them, such as "Rain", is translated as well.
QString translateProviderText(const QString& text) {
    if (auto key = catalogueKey(text))
        return translate(*key);
    // Unlisted text is returned unaltered, with its case and whitespace kept.
    return text;
}

} // namespace kivo::present
