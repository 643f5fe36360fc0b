/*
 * Adapts analytics calls to the platform analytics client. KivoAnalyticsProxy re-emits each call
 * as a signal, and the FireAnalytics it creates receives those signals directly and writes to the
 * client after cleaning names. Parameter maps pass through cleanedParameters(), which renames keys
 * and converts values with analyticsVariant(). User properties become text through
 * userPropertyText() and are set one key at a time. FirebaseAnalyticsReporter writes to the same
 * client without any cleaning.
 */
#include "kivo_analytics.h"

#include "platform/analytics_client.h"

#include <QDateTime>
#include <QTimeZone>

#include <charconv>
#include <cmath>

namespace kivo {

namespace {

template <class Real> QString realText(Real value) {
    // Non-finite values get fixed spellings, with "-inf" for negative infinity, before to_chars is
    // asked to format them.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    // With no format argument, to_chars writes the shortest text that reads back as the same
    // value, which fits in 64 bytes.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Example: 1.0 formats as "1" and is given ".0" below, while 1e20 formats as "1e+20" and is
    // left alone because of its "e".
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

} // namespace

QString cleanAnalyticsName(const QString& name) {
    QString cleaned = name;
    // Example: "Home Tap/Swipe" becomes "Home_Tap_Swipe".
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
            // The date is converted to UTC first, so the literal "+0000" offset matches its
            // fields.
            return date.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss +0000"));
        }
        // No text means FireAnalytics::setUserProperties skips that key entirely.
        std::optional<QString> operator()(const QVariantList&) const { return std::nullopt; }
        std::optional<QString> operator()(const QUuid& uuid) const {
            return uuid.toString(QUuid::WithoutBraces).toUpper();
        }
    };
    return std::visit(Visitor{}, value);
}

FireAnalytics::FireAnalytics(platform::AnalyticsClient& client, QObject* parent)
    : QObject(parent)
    , m_client(client) {}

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

KivoAnalyticsProxy::KivoAnalyticsProxy(QObject* parent)
    : QObject(parent) {}

KivoAnalyticsProxy::KivoAnalyticsProxy(platform::AnalyticsClient& client, QObject* parent)
    : QObject(parent) {
    // Parented to the proxy, so it is deleted with it and found by fireAnalytics(). Direct
    // connections call it synchronously, in emit order.
    auto* fire = new FireAnalytics(client, this);
    connect(this, &KivoAnalyticsProxy::eventLogged, fire, &FireAnalytics::logEvent, Qt::DirectConnection);
    connect(this, &KivoAnalyticsProxy::defaultEventParametersSet, fire,
            &FireAnalytics::setDefaultEventParameters, Qt::DirectConnection);
    connect(this, &KivoAnalyticsProxy::userPropertiesSet, fire, &FireAnalytics::setUserProperties,
            Qt::DirectConnection);
}

FireAnalytics* KivoAnalyticsProxy::fireAnalytics() const {
    // Only direct children are searched, so a proxy built with the default constructor returns
    // null.
    return findChild<FireAnalytics*>(QString(), Qt::FindDirectChildrenOnly);
}

FirebaseAnalyticsReporter::FirebaseAnalyticsReporter(platform::AnalyticsClient& client)
    : m_client(client) {}

void FirebaseAnalyticsReporter::log(const QString& name, const QVariantMap& parameters) {
    // The name is passed on without cleanAnalyticsName().
    m_client.logEvent(name, parameters.isEmpty() ? std::nullopt : std::optional<QVariantMap>(parameters));
}

} // namespace kivo
