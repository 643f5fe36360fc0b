#include "gateway_settings.h"

namespace kivo {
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

std::optional<QString> fromArguments(const QStringList& arguments, const char* name) {
    const QString flag = QStringLiteral("--") + QLatin1String(name);
    const QString prefix = flag + QLatin1Char('=');
    std::optional<QString> found;
    // The last occurrence wins, as with most command lines.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--"))
            break;
        if (arguments[i] == flag && i + 1 < arguments.size())
            found = arguments[++i];
        else if (arguments[i].startsWith(prefix))
            found = arguments[i].mid(prefix.size());
    }
    if (found && found->isEmpty())
        return std::nullopt;
    return found;
}

std::optional<QString> lookUp(const QStringList& arguments, const QProcessEnvironment& environment,
                              const Setting& setting) {
    if (auto value = fromArguments(arguments, setting.name))
        return value;
    const QString value = environment.value(QLatin1String(setting.environment));
    if (!value.isEmpty())
        return value;
    return std::nullopt;
}

} // namespace

GatewaySettings readGatewaySettings(const QStringList& arguments, const QProcessEnvironment& environment) {
    GatewaySettings settings;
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
    return [values = std::move(values)]() -> std::optional<HeaderMap> {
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
