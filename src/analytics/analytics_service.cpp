/*
 * Maps the typed analytics vocabulary to names and sends every call through the KivoAnalyticsProxy
 * fan-out held by AnalyticsService. Typed events turn their parameter keys into text names through
 * a fixed table. Calls by name first pass their QVariantMap through accepted(), which keeps the
 * values analyticsProperty() converts and sends the rest as their description text. windowLayout()
 * turns a window-to-screen width ratio into one of the layout parameters, and reportWindowLayout()
 * sends it as the one typed event.
 */
#include "analytics_service.h"

#include "platform/analytics_client.h"

#include <QDebug>

#include <array>

namespace kivo {

namespace {

struct ParameterName {
    AnalyticsParameter parameter;
    const char* name;
};
// Linear lookup table for analyticsParameterName. The "/" in these names becomes "_" once
// FireAnalytics cleans keys, so "iPad_Landscape_1/3" arrives as "iPad_Landscape_1_3".
constexpr std::array<ParameterName, 7> kParameterNames{{
    {AnalyticsParameter::iPadLandscapeFull, "iPad_Landscape_Full"},
    {AnalyticsParameter::iPadLandscapeHalf, "iPad_Landscape_1/2"},
    {AnalyticsParameter::iPadLandscapeOneThird, "iPad_Landscape_1/3"},
    {AnalyticsParameter::iPadLandscapeTwoThirds, "iPad_Landscape_2/3"},
    {AnalyticsParameter::iPadPortraitFull, "iPad_Portrait_Full"},
    {AnalyticsParameter::iPadPortraitOneThird, "iPad_Portrait_1/3"},
    {AnalyticsParameter::iPadPortraitTwoThirds, "iPad_Portrait_2/3"},
}};

// Values of an accepted kind pass as they are; any other becomes its description, with the warning
// line the operation names.
std::optional<AnalyticsProperties> accepted(const std::optional<QVariantMap>& values, const char* operation) {
    // An absent map stays absent rather than becoming an empty one, so the client can still tell
    // that no parameters were given.
    if (!values)
        return std::nullopt;
    AnalyticsProperties properties;
    for (auto it = values->cbegin(); it != values->cend(); ++it) {
        if (std::optional<AnalyticsProperty> property = analyticsProperty(it.value())) {
            properties.insert(it.key(), *property);
            continue;
        }
        const QString description = analyticsDescription(it.value());
        qDebug().noquote()
            << QStringLiteral(
                   "⚠️ Analytics %1 warning: Unable to cast %2 of type %3 to AnalyticsProperty")
                   .arg(QLatin1String(operation), description,
                        QLatin1String(it.value().typeName() ? it.value().typeName() : "invalid"));
        // The key is kept, so an unconvertible value never drops a parameter. A QVariant with no
        // type logs its type as "invalid".
        properties.insert(it.key(), description);
    }
    return properties;
}

} // namespace

QString analyticsEventName(AnalyticsEvent event) {
    switch (event) {
    case AnalyticsEvent::iPadLayout:
        return AnalyticsEventName::iPadLayout;
    }
    // Reached only for a value outside the enum's one case, and it yields an empty event name.
    return {};
}

QString analyticsParameterName(AnalyticsParameter parameter) {
    for (const ParameterName& entry : kParameterNames) {
        if (entry.parameter == parameter)
            return QString::fromLatin1(entry.name);
    }
    // A parameter missing from the table gives an empty name.
    return {};
}

QStringList AnalyticsEventName::all() {
    return {homeStart,
            homeEnd,
            homeTapLocations,
            homeTapSwipe,
            homeRefreshWeather,
            homeSwipeTabs,
            weatherNorthStarConversion,
            locationsTapSearch,
            locationsTapCurrentLocation,
            locationsTapRecents,
            locationsTapClose,
            locationEnd,
            settingsTapKivoAI,
            iPadLayout};
}

AnalyticsService::AnalyticsService(std::shared_ptr<KivoAnalyticsProxy> analytics)
    : m_analytics(std::move(analytics)) {}

// Function-local static initialisation runs once, even with concurrent first calls. The heap-held
// pointer is never deleted, so no destructor runs for it at process exit.
std::shared_ptr<AnalyticsService> AnalyticsService::shared() {
    // Never released, like the client under it.
    static const auto* const instance =
        new std::shared_ptr<AnalyticsService>(over(platform::AnalyticsClient::shared()));
    return *instance;
}

std::shared_ptr<AnalyticsService> AnalyticsService::over(platform::AnalyticsClient& client) {
    return std::make_shared<AnalyticsService>(std::make_shared<KivoAnalyticsProxy>(client));
}

void AnalyticsService::logEvent(
    AnalyticsEvent event, const std::optional<QMap<AnalyticsParameter, AnalyticsProperty>>& parameters) {
    // No parameters is passed on as absent, not as an empty map.
    if (!parameters) {
        m_analytics->logEvent(analyticsEventName(event), std::nullopt);
        return;
    }
    AnalyticsProperties named;
    for (auto it = parameters->cbegin(); it != parameters->cend(); ++it)
        named.insert(analyticsParameterName(it.key()), it.value());
    m_analytics->logEvent(analyticsEventName(event), named);
}

void AnalyticsService::logEvent(const QString& name, const std::optional<QVariantMap>& parameters) {
    m_analytics->logEvent(name, accepted(parameters, "trackEvent"));
}

void AnalyticsService::setUserProperties(const QVariantMap& properties) {
    // The argument is always a map, so accepted() always returns one here and the empty default is
    // not reached.
    m_analytics->setUserProperties(accepted(properties, "setUserProfile").value_or(AnalyticsProperties{}));
}

void AnalyticsService::setDefaultEventParameters(const std::optional<QVariantMap>& parameters) {
    // Default parameters go through the same conversion as named events, and their warnings are
    // labelled "trackEvent" too.
    m_analytics->setDefaultEventParameters(accepted(parameters, "trackEvent"));
}

std::optional<AnalyticsParameter> windowLayout(bool isTablet, double windowWidth, double screenWidth,
                                               bool isLandscape) {
    if (!isTablet)
        return std::nullopt;
    // A screen width of 0 gives an infinite or undefined ratio, which the last case takes.
    const double ratio = windowWidth / screenWidth;
    // Example: a 320-wide window on a 1024-wide screen gives 0.3125, which is one third; 1024 of
    // 1024 gives 1, which is full. A negative ratio fails every range and also ends as full.
    if (ratio >= 0 && ratio < 0.4)
        return isLandscape ? AnalyticsParameter::iPadLandscapeOneThird
                           : AnalyticsParameter::iPadPortraitOneThird;
    if (ratio >= 0.4 && ratio < 0.6)
        return AnalyticsParameter::iPadLandscapeHalf;
    if (ratio >= 0.6 && ratio < 1)
        return isLandscape ? AnalyticsParameter::iPadLandscapeTwoThirds
                           : AnalyticsParameter::iPadPortraitTwoThirds;
    return isLandscape ? AnalyticsParameter::iPadLandscapeFull : AnalyticsParameter::iPadPortraitFull;
}

void reportWindowLayout(AnalyticsProtocol& analytics, bool isTablet, double windowWidth, double screenWidth,
                        bool isLandscape) {
    const std::optional<AnalyticsParameter> layout =
        windowLayout(isTablet, windowWidth, screenWidth, isLandscape);
    // Phones send nothing.
    if (!layout)
        return;
    // The layout's name doubles as its value, so the one-third landscape key carries the text
    // "iPad_Landscape_1/3".
    analytics.logEvent(AnalyticsEvent::iPadLayout, QMap<AnalyticsParameter, AnalyticsProperty>{
                                                       {*layout, analyticsParameterName(*layout)}});
}

} // namespace kivo
