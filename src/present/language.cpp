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
    "Sunny",
    "Mostly sunny",
    "Partly sunny",
    "Intermittent Clouds",
    "Hazy sunshine",
    "Mostly cloudy",
    "Cloudy",
    "Dreary (Overcast)",
    "Fog",
    "Showers",
    "Mostly cloudy with showers",
    "Partly sunny with showers",
    "T-storms",
    "Mostly cloudy with t-storms",
    "Partly sunny with t-storms",
    "Rain",
    "Flurries",
    "Mostly cloudy with flurries",
    "Partly sunny with flurries",
    "Snow",
    "Mostly cloudy with snow",
    "Ice",
    "Sleet",
    "Freezing rain",
    "Rain and snow",
    "Hot",
    "Cold",
    "Windy",
    "Clear",
    "Mostly clear",
    "Partly cloudy",
    "Hazy moonlight",
    "Partly cloudy with showers",
    "Partly cloudy with t-storms",
    // days, months, hours
    "Now",
    "Today",
    "Tomorrow",
    "Sunday",
    "Monday",
    "Tuesday",
    "Wednesday",
    "Thursday",
    "Friday",
    "Saturday",
    "January %@",
    "February %@",
    "March %@",
    "April %@",
    "May %@",
    "June %@",
    "July %@",
    "August %@",
    "September %@",
    "October %@",
    "November %@",
    "December %@",
    "Hours",
    // detail tiles and level words
    "Sunrise",
    "Sunset",
    "UV Index",
    "Air Quality",
    "Hours of Sun",
    "Precipitation",
    "Wind",
    "Humidity",
    "Feels Like",
    "Visibility",
    "Pressure",
    "Low",
    "Moderate",
    "High",
    "Good",
    "Unhealthy",
    // offline notice
    "No internet connection",
    "You currently have no internet connection.",
    "You currently have no internet connection. The information displayed below was last updated at",
    // screens and alerts
    "Checking conditions...",
    "Getting the latest forecast for your locations",
    "Saved locations are full",
    "Delete a city from your saved locations before adding another.",
    "Ok",
    "Cancel",
    "Loading Results...",
    "Hourly Forecast",
    "15-Day Forecast",
    "Locations",
    "Use Current Location",
    "Search for a city",
    "No Results Found",
    "Type at least 2 words",
    "An error occurred",
    "Please try again. If the error persists, contact our support.",
    "Retry",
    "Location Permission",
    "Permission denied, in order to continue, please allow it in Settings.",
    "Go to settings",
    "My Location",
    "Daily details",
    "Hourly details",
    "Units",
    "Temperature",
    "Wind Speed",
    "%@/h",
    "Settings",
    "Delete",
    // provider condition texts
    "Mostly Sunny",
    "Partly Sunny",
    "Hazy Sunshine",
    "Mostly Cloudy",
    "Mostly Cloudy w/ Showers",
    "Partly Sunny w/ Showers",
    "T-Storms",
    "Mostly Cloudy w/ T-Storms",
    "Partly Sunny w/ T-Storms",
    "Mostly Cloudy w/ Flurries",
    "Partly Sunny w/ Flurries",
    "Mostly Cloudy w/ Snow",
    "Freezing Rain",
    "Rain and Snow",
    "Mostly Clear",
    "Partly Cloudy",
    "Hazy Moonlight",
    "Partly Cloudy w/ Showers",
    "Partly Cloudy w/ T-Storms",
    // provider category words (UV, air quality, pollen)
    "Very High",
    "Extreme",
    "Excellent",
    "Fair",
    "Poor",
    "Very Poor",
    "Unhealthy for Sensitive Groups",
    "Very Unhealthy",
    "Hazardous",
};

const QSet<QString>& keySet() {
    static const QSet<QString> keys(catalogueKeys().cbegin(), catalogueKeys().cend());
    return keys;
}

} // namespace

QString translate(const QString& key) {
    return translate(key.toUtf8().constData());
}

QString translate(const char* key) {
    return QCoreApplication::translate(kTranslationContext, key);
}

const QStringList& catalogueKeys() {
    static const QStringList keys = [] {
        QStringList built;
        for (const char* key : kKeys)
            built.append(QString::fromUtf8(key));
        return built;
    }();
    return keys;
}

std::optional<QString> catalogueKey(const QString& text) {
    if (!keySet().contains(text))
        return std::nullopt;
    return text;
}

QString translateProviderText(const QString& text) {
    if (auto key = catalogueKey(text))
        return translate(*key);
    return text;
}

} // namespace kivo::present
