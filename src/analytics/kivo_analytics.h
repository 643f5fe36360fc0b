#pragma once
// The analytics fan-out: every call becomes a signal of the proxy, and its receivers are the trackers.
// The one tracker of this application adapts names and values to the analytics client library.

#include "analytics_property.h"

#include <QObject>
#include <QString>

#include <optional>

namespace kivo {

namespace platform {
class AnalyticsClient;
}

// Every space, then every "/", becomes "_"; nothing else changes (no length limit, no case change).
QString cleanAnalyticsName(const QString& name);

// The text a user property is set to: texts as they are, integers in decimal, doubles and floats in
// their shortest round-trip form ("1.0", "0.1", "1e+20", "inf", "nan"), Booleans "true"/"false", dates
// as "yyyy-MM-dd HH:mm:ss +0000" in UTC, UUIDs upper-case; nothing for arrays.
std::optional<QString> userPropertyText(const AnalyticsProperty& value);

// Talks to the analytics client library: cleans event, parameter and property names and writes each
// call to the client.
class FireAnalytics final : public QObject {
    Q_OBJECT
public:
    explicit FireAnalytics(platform::AnalyticsClient& client, QObject* parent = nullptr);

    void logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters);
    // An absent map clears the defaults.
    void setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters);
    void setUserProperties(const AnalyticsProperties& properties);

private:
    platform::AnalyticsClient& m_client;
};

// Fans every call out to its trackers: each operation emits a signal, and the trackers connected to it
// hear it in the order they connected, synchronously on the caller's thread (connect them directly).
// The further operations (user identifier through launch) reach only trackers that connect to them;
// FireAnalytics does not, so in this application they have no effect. Without trackers every call is
// accepted and does nothing.
class KivoAnalyticsProxy final : public QObject {
    Q_OBJECT
public:
    // No trackers yet.
    explicit KivoAnalyticsProxy(QObject* parent = nullptr);
    // The application's: one FireAnalytics over `client`, owned by the proxy.
    explicit KivoAnalyticsProxy(platform::AnalyticsClient& client, QObject* parent = nullptr);

    void logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters) {
        emit eventLogged(name, parameters);
    }
    void setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters) {
        emit defaultEventParametersSet(parameters);
    }
    void setUserProperties(const AnalyticsProperties& properties) { emit userPropertiesSet(properties); }

    void setUserId(const std::optional<QString>& userId) { emit userIdSet(userId); }
    void setCollectionEnabled(bool enabled) { emit collectionEnabledSet(enabled); }
    void resetAnalyticsData() { emit analyticsDataReset(); }
    void setSessionTimeout(int seconds) { emit sessionTimeoutSet(seconds); }
    // Called once at launch, without arguments.
    void trackLaunch() { emit launchTracked(); }

    // The first tracker that is a FireAnalytics, or nothing.
    FireAnalytics* fireAnalytics() const;

signals:
    void eventLogged(const QString& name, const std::optional<kivo::AnalyticsProperties>& parameters);
    void defaultEventParametersSet(const std::optional<kivo::AnalyticsProperties>& parameters);
    void userPropertiesSet(const kivo::AnalyticsProperties& properties);
    void userIdSet(const std::optional<QString>& userId);
    void collectionEnabledSet(bool enabled);
    void analyticsDataReset();
    void sessionTimeoutSet(int seconds);
    void launchTracked();
};

// The reporter the maker's shared libraries log their events through: names unchanged, an empty map
// passed as none.
class FirebaseAnalyticsReporter {
public:
    explicit FirebaseAnalyticsReporter(platform::AnalyticsClient& client);
    void log(const QString& name, const QVariantMap& parameters);

private:
    platform::AnalyticsClient& m_client;
};

} // namespace kivo
