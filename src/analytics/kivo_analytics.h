#pragma once
// The analytics fan-out: every call goes to each tracker of a list, and the one tracker of this
// application adapts names and values to the analytics client library.

#include "analytics_property.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace kivo {

namespace platform {
class AnalyticsClient;
}

class KivoAnalyticsProtocol {
public:
    virtual ~KivoAnalyticsProtocol() = default;
    virtual void logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters) = 0;
    // An absent map clears the defaults.
    virtual void setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters) = 0;
    virtual void setUserProperties(const AnalyticsProperties& properties) = 0;
};

// Further operations some trackers offer; the proxy passes them on only to those.
class KivoAnalyticsExtendedProtocol : public KivoAnalyticsProtocol {
public:
    virtual void setUserId(const std::optional<QString>& userId) = 0;
    virtual void setCollectionEnabled(bool enabled) = 0;
    virtual void resetAnalyticsData() = 0;
    virtual void setSessionTimeout(int seconds) = 0;
    // Called once at launch, without arguments.
    virtual void trackLaunch() = 0;
};

class FireAnalytics;

class KivoAnalyticsProxyProtocol {
public:
    virtual ~KivoAnalyticsProxyProtocol() = default;
    // The first tracker that is a FireAnalytics, or nothing.
    virtual FireAnalytics* fireAnalytics() const = 0;
};

enum class AnalyticsTracker { firebase };

// Every space, then every "/", becomes "_"; nothing else changes (no length limit, no case change).
QString cleanAnalyticsName(const QString& name);

// The text a user property is set to: texts as they are, integers in decimal, doubles and floats in
// their shortest round-trip form ("1.0", "0.1", "1e+20", "inf", "nan"), Booleans "true"/"false", dates
// as "yyyy-MM-dd HH:mm:ss +0000" in UTC, UUIDs upper-case; nothing for arrays.
std::optional<QString> userPropertyText(const AnalyticsProperty& value);

// Talks to the analytics client library (the process-wide one unless another is given).
class FireAnalytics final : public KivoAnalyticsProtocol {
public:
    explicit FireAnalytics(platform::AnalyticsClient* client = nullptr);

    void logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters) override;
    void setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters) override;
    void setUserProperties(const AnalyticsProperties& properties) override;

private:
    platform::AnalyticsClient& m_client;
};

class KivoAnalyticsProxy final : public KivoAnalyticsExtendedProtocol, public KivoAnalyticsProxyProtocol {
public:
    // One FireAnalytics per entry, in order, each over `client` (the process-wide one when null).
    explicit KivoAnalyticsProxy(const std::vector<AnalyticsTracker>& trackers,
                                platform::AnalyticsClient* client = nullptr);
    // Any trackers, for tests of the fan-out.
    explicit KivoAnalyticsProxy(std::vector<std::shared_ptr<KivoAnalyticsProtocol>> trackers);

    void logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters) override;
    void setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters) override;
    void setUserProperties(const AnalyticsProperties& properties) override;

    void setUserId(const std::optional<QString>& userId) override;
    void setCollectionEnabled(bool enabled) override;
    void resetAnalyticsData() override;
    void setSessionTimeout(int seconds) override;
    void trackLaunch() override;

    FireAnalytics* fireAnalytics() const override;
    const std::vector<std::shared_ptr<KivoAnalyticsProtocol>>& trackers() const { return m_trackers; }

private:
    template <class F> void forEachExtended(F&& f);
    std::vector<std::shared_ptr<KivoAnalyticsProtocol>> m_trackers;
};

// The reporter the maker's shared libraries log their events through: names unchanged, an empty map
// passed as none.
class FirebaseAnalyticsReporter {
public:
    explicit FirebaseAnalyticsReporter(platform::AnalyticsClient* client = nullptr);
    void log(const QString& name, const QVariantMap& parameters);

private:
    platform::AnalyticsClient& m_client;
};

} // namespace kivo
