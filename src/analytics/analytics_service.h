#pragma once
// The application's analytics vocabulary and the facade that sends it. Analytics is write-only: nothing
// in the application reads it back.

#include "analytics_property.h"
#include "kivo_analytics.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace kivo {

// Events sent through the typed operation.
enum class AnalyticsEvent { iPadLayout };
QString analyticsEventName(AnalyticsEvent event);

// Parameter names of the typed operation: the window layouts.
enum class AnalyticsParameter {
    iPadLandscapeFull,
    iPadLandscapeHalf,
    iPadLandscapeOneThird,
    iPadLandscapeTwoThirds,
    iPadPortraitFull,
    iPadPortraitOneThird,
    iPadPortraitTwoThirds,
};
// The name as sent before clean-up, e.g. "iPad_Landscape_1/3".
QString analyticsParameterName(AnalyticsParameter parameter);

// Every event the application sends by name.
namespace AnalyticsEventName {
inline const QString homeStart = QStringLiteral("Home_Start");
inline const QString homeEnd = QStringLiteral("Home_End");
inline const QString homeTapLocations = QStringLiteral("Home_Tap_Locations");
inline const QString homeTapSwipe = QStringLiteral("Home_Tap_Swipe");
inline const QString homeRefreshWeather = QStringLiteral("Home_Refresh_Weather");
inline const QString homeSwipeTabs = QStringLiteral("Home_Swipe_Tabs");
inline const QString weatherNorthStarConversion = QStringLiteral("Weather_North_Star_Conversion");
inline const QString locationsTapSearch = QStringLiteral("Locations_Tap_Search");
inline const QString locationsTapCurrentLocation = QStringLiteral("Locations_Tap_CurrentLocation");
inline const QString locationsTapRecents = QStringLiteral("Locations_Tap_Recents");
inline const QString locationsTapClose = QStringLiteral("Locations_Tap_Close");
inline const QString locationEnd = QStringLiteral("Location_End");
inline const QString settingsTapKivoAI = QStringLiteral("Settings_Tap_KivoAI");
inline const QString iPadLayout = QStringLiteral("iPad_Layout");
// All of the above, in this order.
QStringList all();
} // namespace AnalyticsEventName

class AnalyticsProtocol {
public:
    virtual ~AnalyticsProtocol() = default;
    // Each parameter key becomes its name; values pass unchanged.
    virtual void logEvent(AnalyticsEvent event,
                          const std::optional<QMap<AnalyticsParameter, AnalyticsProperty>>& parameters) = 0;
    // A parameter value of no accepted kind is sent as its description, with a debug warning.
    virtual void logEvent(const QString& name, const std::optional<QVariantMap>& parameters) = 0;
    // Same replacement rule as logEvent.
    virtual void setUserProperties(const QVariantMap& properties) = 0;

    void logEvent(AnalyticsEvent event) { logEvent(event, std::nullopt); }
    void logEvent(const QString& name) { logEvent(name, std::nullopt); }
};

class AnalyticsService final : public AnalyticsProtocol {
public:
    explicit AnalyticsService(std::shared_ptr<KivoAnalyticsProxy> analytics);

    // The process-wide instance, created on first use and never released: a KivoAnalyticsProxy with
    // one FireAnalytics over the process-wide analytics client.
    static std::shared_ptr<AnalyticsService> shared();
    // The application's fan-out (one FireAnalytics) over the given client instead of the shared one:
    // what tests and drivers inject, reading what was sent from the client's sent() signal or its log.
    static std::shared_ptr<AnalyticsService> over(platform::AnalyticsClient& client);

    using AnalyticsProtocol::logEvent;
    void logEvent(AnalyticsEvent event,
                  const std::optional<QMap<AnalyticsParameter, AnalyticsProperty>>& parameters) override;
    void logEvent(const QString& name, const std::optional<QVariantMap>& parameters) override;
    void setUserProperties(const QVariantMap& properties) override;
    // For the shared account library: its default parameters go to the fan-out unchanged.
    void setDefaultEventParameters(const std::optional<QVariantMap>& parameters);

    // The fan-out, for its further operations (the launch report).
    const std::shared_ptr<KivoAnalyticsProxy>& analytics() const { return m_analytics; }

private:
    std::shared_ptr<KivoAnalyticsProxy> m_analytics;
};

// The window layout a tablet reports: ratio = window width / screen width; below 0.4 one third, below
// 0.6 one half (always "landscape"), below 1 two thirds, else full. Nothing on a phone.
std::optional<AnalyticsParameter> windowLayout(bool isTablet, double windowWidth, double screenWidth,
                                               bool isLandscape);
// Sends "iPad_Layout" with the layout as both parameter name and text value; nothing on a phone. Sent
// on every call, also when the layout did not change.
void reportWindowLayout(AnalyticsProtocol& analytics, bool isTablet, double windowWidth, double screenWidth,
                        bool isLandscape);

} // namespace kivo
