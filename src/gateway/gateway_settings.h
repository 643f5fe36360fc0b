#pragma once
// The gateway client's settings. Each comes from the command line ("--NAME VALUE" or "--NAME=VALUE"),
// else from the environment, else from its default:
//
//   --gateway   KIVO_GATEWAY    host[:port] of the gateway        127.0.0.1:47443 (the local gateway)
//   --api-key   KIVO_API_KEY    key in every gateway URL           H4TQ7ZKM2XPB9WDC6RJF8NVG
//   --ca-file   KIVO_CA_FILE    extra trusted CA certificates      none (system CAs only)
//   --app-id    KIVO_APP_ID     "Kivo-App-Id" header                none (the configuration's value)
//   --user-id   KIVO_USER_ID    "Kivo-User-Id" header               none (the account library's value)
//   --language  KIVO_LANGUAGE   language of the weather requests   none (from the device locale)

#include "gateway/kivo_apps_server.h"
#include "gateway/weather_api_manager.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <functional>
#include <optional>

namespace kivo {

inline constexpr auto kDefaultGatewayHost = "127.0.0.1:47443";
inline constexpr auto kDefaultGatewayApiKey = "H4TQ7ZKM2XPB9WDC6RJF8NVG";

struct GatewaySettings {
    QString host = QString::fromLatin1(kDefaultGatewayHost);
    QString apiKey = QString::fromLatin1(kDefaultGatewayApiKey);
    std::optional<QString> caFile;
    std::optional<QString> appId;
    std::optional<QString> userId;
    std::optional<QString> language;

    GatewayEndpoint endpoint() const { return {host, apiKey}; }

    // Why a setting cannot be used, as one line naming it; nothing when all can. The host and the key go
    // into every URL and the identities into every request's headers, so the host must be a host name
    // or IP literal with an optional port, the key letters and digits only, and the identities free of
    // control characters (tab aside).
    std::optional<QString> problem() const;
};

// A setting's value: "--NAME VALUE" or "--NAME=VALUE" among the arguments (the first, the program name, is
// skipped; the last occurrence wins; "--" ends the options), else the environment variable. An empty value
// counts as not given.
std::optional<QString> settingValue(const QStringList& arguments, const QProcessEnvironment& environment,
                                    const QString& name, const QString& variable);

// A host name (letters, digits and hyphens in dot-separated labels) or an IP literal ("[…]" for IPv6),
// optionally followed by ":PORT" (1 to 65535); nothing else.
bool isGatewayHost(const QString& text);
// One or more ASCII letters and digits.
bool isGatewayApiKey(const QString& text);

// arguments: the program's arguments (the first, the program name, is skipped; names it does not know are
// left alone). An empty value given on the command line or in the environment counts as not given.
GatewaySettings
readGatewaySettings(const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The setting names the reader takes a value for, without "--" (for callers that parse the rest).
QStringList gatewaySettingNames();

// The values of the request headers; each function is called for every request, so values are current.
struct GatewayHeaderValues {
    std::function<std::optional<QString>()> appId;
    QString userId;
    std::function<QString()> vendorId;
    std::optional<QString> bundleId;
};

// The provider of "X-Schema-Version", "Kivo-App-Id", "Kivo-User-Id", "Kivo-Idfv" and (when there is a
// bundle identifier) "Kivo-App-Bundle-Id". An app id that cannot be read is sent as the empty text.
KivoAppsServer::HeaderProvider makeGatewayHeaderProvider(GatewayHeaderValues values);

} // namespace kivo
