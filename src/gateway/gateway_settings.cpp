/*
 * Reads the gateway client's settings from the command line, falling back to the environment, and
 * checks the host, key and identity values before they go into URLs and headers. Each setting
 * pairs an option name with a variable; lookUp feeds both to settingValue, readGatewaySettings
 * keeps the defaults for host and key when neither gives a value, and problem() reports the first
 * unusable field. makeGatewayHeaderProvider turns the header values into a provider that builds a
 * fresh header map on each call.
 */
#include "gateway_settings.h"

#include <QHostAddress>

#include <algorithm>

namespace kivo {

std::optional<QString> settingValue(const QStringList& arguments, const QProcessEnvironment& environment,
                                    const QString& name, const QString& variable) {
    const QString flag = QStringLiteral("--") + name;
    const QString prefix = flag + QLatin1Char('=');
    std::optional<QString> found;
    // The last occurrence wins, as with most command lines.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        // A trailing "--NAME" with nothing after it is ignored, and a consumed value is skipped by
        // the ++i, so "--gateway --api-key" takes "--api-key" as the gateway.
        if (arguments[i] == flag && i + 1 < arguments.size())
            found = arguments[++i];
        else if (arguments[i].startsWith(prefix))
            found = arguments[i].mid(prefix.size());
    }
    // An explicit empty value, as in "--gateway=", falls back to the environment rather than
    // counting as given.
    if (found && !found->isEmpty())
        return found;
    const QString value = environment.value(variable);
    return value.isEmpty() ? std::nullopt : std::optional(value);
}

namespace {

struct Setting {
    const char* name;
    const char* environment;
};

constexpr Setting kGateway{"gateway", "KIVO_GATEWAY"};
constexpr Setting kApiKey{"api-key", "KIVO_API_KEY"};
constexpr Setting kCaFile{"ca-file", "KIVO_CA_FILE"};
constexpr Setting kAppId{"app-id", "KIVO_APP_ID"};
constexpr Setting kUserId{"user-id", "KIVO_USER_ID"};
constexpr Setting kLanguage{"language", "KIVO_LANGUAGE"};

std::optional<QString> lookUp(const QStringList& arguments, const QProcessEnvironment& environment,
                              const Setting& setting) {
    return settingValue(arguments, environment, QLatin1String(setting.name),
                        QLatin1String(setting.environment));
}

bool isAsciiAlnum(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

bool isHostLabel(QStringView label) {
    // Labels follow host-name rules: 1 to 63 characters, no hyphen at either end.
    if (label.isEmpty() || label.size() > 63 || label.front() == QLatin1Char('-') ||
        label.back() == QLatin1Char('-'))
        return false;
    return std::all_of(label.begin(), label.end(),
                       [](QChar c) { return isAsciiAlnum(c) || c == QLatin1Char('-'); });
}

bool isPort(QStringView text) {
    // ASCII digits only, since QChar::isDigit also accepts digits of other scripts; at most five,
    // so "00080" passes as 80 while "65536" fails the range.
    if (text.isEmpty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
        return false;
    const int port = text.toInt();
    return port >= 1 && port <= 65535;
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\t'); });
}

QString settingName(const Setting& setting) {
    return QStringLiteral("--") + QLatin1String(setting.name) + QStringLiteral(" (") +
           QLatin1String(setting.environment) + QLatin1Char(')');
}

} // namespace

bool isGatewayHost(const QString& text) {
    QStringView host(text);
    // Bracketed IPv6: "[::1]:8443" gives the address "::1" and the port "8443"; a zone index after
    // '%' is refused.
    if (host.startsWith(QLatin1Char('['))) {
        const auto close = host.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        const QStringView rest = host.mid(close + 1);
        if (!rest.isEmpty() && !(rest.startsWith(QLatin1Char(':')) && isPort(rest.mid(1))))
            return false;
        const QHostAddress address(host.mid(1, close - 1).toString());
        return address.protocol() == QAbstractSocket::IPv6Protocol &&
               !host.mid(1, close - 1).contains(QLatin1Char('%'));
    }
    // The first colon splits off the port, so an unbracketed IPv6 such as "::1" fails: its port
    // text ":1" holds a colon.
    if (const auto colon = host.indexOf(QLatin1Char(':')); colon >= 0) {
        if (!isPort(host.mid(colon + 1)))
            return false;
        host = host.first(colon);
    }
    if (host.isEmpty() || host.size() > 253)
        return false;
    // Splitting keeps empty parts, so "a..b" or a trailing dot fails isHostLabel; an IPv4 literal
    // passes as labels of digits.
    const auto labels = host.split(QLatin1Char('.'));
    return std::all_of(labels.begin(), labels.end(), [](QStringView label) { return isHostLabel(label); });
}

bool isGatewayApiKey(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiAlnum);
}

std::optional<QString> GatewaySettings::problem() const {
    // Checks run in this order and only the first problem is reported; the CA file and the
    // language are not checked.
    if (!isGatewayHost(host))
        return settingName(kGateway) +
               QStringLiteral(" takes a host name or IP address with an optional :PORT");
    if (!isGatewayApiKey(apiKey))
        return settingName(kApiKey) + QStringLiteral(" takes letters and digits only");
    if (appId && hasControlCharacter(*appId))
        return settingName(kAppId) + QStringLiteral(" holds a control character");
    if (userId && hasControlCharacter(*userId))
        return settingName(kUserId) + QStringLiteral(" holds a control character");
    return std::nullopt;
}

GatewaySettings readGatewaySettings(const QStringList& arguments, const QProcessEnvironment& environment) {
    GatewaySettings settings;
    // Host and key keep their defaults when absent; the other fields stay empty optionals.
    if (auto host = lookUp(arguments, environment, kGateway))
        settings.host = *host;
    if (auto key = lookUp(arguments, environment, kApiKey))
        settings.apiKey = *key;
    settings.caFile = lookUp(arguments, environment, kCaFile);
    settings.appId = lookUp(arguments, environment, kAppId);
    settings.userId = lookUp(arguments, environment, kUserId);
    settings.language = lookUp(arguments, environment, kLanguage);
    return settings;
}

QStringList gatewaySettingNames() {
    QStringList names;
    for (const Setting& s : {kGateway, kApiKey, kCaFile, kAppId, kUserId, kLanguage})
        names.append(QLatin1String(s.name));
    return names;
}

KivoAppsServer::HeaderProvider makeGatewayHeaderProvider(GatewayHeaderValues values) {
    // The values are moved into the closure, so each call reads the current appId and vendorId
    // results while userId and bundleId stay as given.
    return [values = std::move(values)]() -> std::optional<HeaderMap> {
        // An unset appId function, or one that returns nothing, sends the empty text; an unset
        // vendorId does too.
        HeaderMap headers{
            {QStringLiteral("X-Schema-Version"), QStringLiteral("2")},
            {QStringLiteral("Kivo-App-Id"), values.appId ? values.appId().value_or(QString()) : QString()},
            {QStringLiteral("Kivo-User-Id"), values.userId},
            {QStringLiteral("Kivo-Idfv"), values.vendorId ? values.vendorId() : QString()},
        };
        if (values.bundleId)
            headers[QStringLiteral("Kivo-App-Bundle-Id")] = *values.bundleId;
        return headers;
    };
}

} // namespace kivo
