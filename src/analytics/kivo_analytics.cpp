#include "kivo_analytics.h"

#include "platform/analytics_client.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace kivo {

namespace {

template <class Real> QString realText(Real value) {
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // A whole number keeps one decimal so that it still reads as a real number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

std::optional<QVariantMap> cleanedParameters(const std::optional<AnalyticsProperties>& parameters) {
    if (!parameters)
        return std::nullopt;
    QVariantMap cleaned;
    // Keys that clean to the same name: the later one in iteration order wins.
    for (auto it = parameters->cbegin(); it != parameters->cend(); ++it)
        cleaned.insert(cleanAnalyticsName(it.key()), analyticsVariant(it.value()));
    return cleaned;
}

platform::AnalyticsClient& clientOrShared(platform::AnalyticsClient* client) {
    return client ? *client : platform::AnalyticsClient::shared();
}

} // namespace

QString cleanAnalyticsName(const QString& name) {
    QString cleaned = name;
    cleaned.replace(QLatin1Char(' '), QLatin1Char('_'));
    cleaned.replace(QLatin1Char('/'), QLatin1Char('_'));
    return cleaned;
}

std::optional<QString> userPropertyText(const AnalyticsProperty& value) {
    struct Visitor {
        std::optional<QString> operator()(const QString& text) const { return text; }
        std::optional<QString> operator()(qint64 number) const { return QString::number(number); }
        std::optional<QString> operator()(double number) const { return realText(number); }
        std::optional<QString> operator()(float number) const { return realText(number); }
        std::optional<QString> operator()(bool flag) const {
            return flag ? QStringLiteral("true") : QStringLiteral("false");
        }
        std::optional<QString> operator()(const QDateTime& date) const {
            return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
        }
        std::optional<QString> operator()(const QVariantList&) const { return std::nullopt; }
        std::optional<QString> operator()(const QUuid& uuid) const {
            return uuid.toString(QUuid::WithoutBraces).toUpper();
        }
    };
    return std::visit(Visitor{}, value);
}

FireAnalytics::FireAnalytics(platform::AnalyticsClient* client)
    : m_client(clientOrShared(client)) {}

void FireAnalytics::logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters) {
    m_client.logEvent(cleanAnalyticsName(name), cleanedParameters(parameters));
}

void FireAnalytics::setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters) {
    m_client.setDefaultEventParameters(cleanedParameters(parameters));
}

void FireAnalytics::setUserProperties(const AnalyticsProperties& properties) {
    for (auto it = properties.cbegin(); it != properties.cend(); ++it) {
        if (const std::optional<QString> text = userPropertyText(it.value()))
            m_client.setUserProperty(*text, cleanAnalyticsName(it.key()));
    }
}

KivoAnalyticsProxy::KivoAnalyticsProxy(const std::vector<AnalyticsTracker>& trackers,
                                       platform::AnalyticsClient* client) {
    for (AnalyticsTracker tracker : trackers) {
        switch (tracker) {
        case AnalyticsTracker::firebase:
            m_trackers.push_back(std::make_shared<FireAnalytics>(client));
            break;
        }
    }
}

KivoAnalyticsProxy::KivoAnalyticsProxy(std::vector<std::shared_ptr<KivoAnalyticsProtocol>> trackers)
    : m_trackers(std::move(trackers)) {}

void KivoAnalyticsProxy::logEvent(const QString& name, const std::optional<AnalyticsProperties>& parameters) {
    for (const auto& tracker : m_trackers)
        tracker->logEvent(name, parameters);
}

void KivoAnalyticsProxy::setDefaultEventParameters(const std::optional<AnalyticsProperties>& parameters) {
    for (const auto& tracker : m_trackers)
        tracker->setDefaultEventParameters(parameters);
}

void KivoAnalyticsProxy::setUserProperties(const AnalyticsProperties& properties) {
    for (const auto& tracker : m_trackers)
        tracker->setUserProperties(properties);
}

template <class F> void KivoAnalyticsProxy::forEachExtended(F&& f) {
    for (const auto& tracker : m_trackers) {
        if (auto* extended = dynamic_cast<KivoAnalyticsExtendedProtocol*>(tracker.get()))
            f(*extended);
    }
}

void KivoAnalyticsProxy::setUserId(const std::optional<QString>& userId) {
    forEachExtended([&](KivoAnalyticsExtendedProtocol& t) { t.setUserId(userId); });
}

void KivoAnalyticsProxy::setCollectionEnabled(bool enabled) {
    forEachExtended([&](KivoAnalyticsExtendedProtocol& t) { t.setCollectionEnabled(enabled); });
}

void KivoAnalyticsProxy::resetAnalyticsData() {
    forEachExtended([](KivoAnalyticsExtendedProtocol& t) { t.resetAnalyticsData(); });
}

void KivoAnalyticsProxy::setSessionTimeout(int seconds) {
    forEachExtended([&](KivoAnalyticsExtendedProtocol& t) { t.setSessionTimeout(seconds); });
}

void KivoAnalyticsProxy::trackLaunch() {
    forEachExtended([](KivoAnalyticsExtendedProtocol& t) { t.trackLaunch(); });
}

FireAnalytics* KivoAnalyticsProxy::fireAnalytics() const {
    for (const auto& tracker : m_trackers) {
        if (auto* fire = dynamic_cast<FireAnalytics*>(tracker.get()))
            return fire;
    }
    return nullptr;
}

FirebaseAnalyticsReporter::FirebaseAnalyticsReporter(platform::AnalyticsClient* client)
    : m_client(clientOrShared(client)) {}

void FirebaseAnalyticsReporter::log(const QString& name, const QVariantMap& parameters) {
    m_client.logEvent(name, parameters.isEmpty() ? std::nullopt : std::optional<QVariantMap>(parameters));
}

} // namespace kivo
