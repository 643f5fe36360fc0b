/*
 * Reads the launch settings from command-line arguments and the environment, collecting every
 * problem rather than stopping at the first. It also reports the accepted option names.
 */
#include "app_settings.h"

#include <QFile>

namespace kivo {

namespace {

// The key is the file's first line; anything longer than a key is not one.
std::optional<QString> readKeyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // readLine(256) reads at most 255 bytes, and trimming drops the line break and surrounding
    // spaces.
    const QByteArray line = file.readLine(256).trimmed();
    return line.isEmpty() ? std::nullopt : std::optional(QString::fromLatin1(line));
}

} // namespace

AppSettingsResult readAppSettings(const QStringList& arguments, const QProcessEnvironment& environment) {
    AppSettingsResult result;
    AppSettings& settings = result.settings;
    settings.gateway = readGatewaySettings(arguments, environment);
    QStringList errors;
    if (const std::optional<QString> problem = settings.gateway.problem())
        errors << *problem;

    if (auto text = settingValue(arguments, environment, QStringLiteral("environment"),
                                 QStringLiteral("KIVO_ENVIRONMENT"))) {
        if (auto chosen = targetEnvironmentFromText(*text))
            settings.environment = *chosen;
        else
            errors << QStringLiteral("the environment must be development or production");
    }
    settings.infoFile =
        settingValue(arguments, environment, QStringLiteral("info"), QStringLiteral("KIVO_INFO_FILE"));

    if (auto keyFile = settingValue(arguments, environment, QStringLiteral("config-key-file"),
                                    QStringLiteral("KIVO_CONFIG_KEY_FILE"))) {
        // A key file that is given but unreadable or blank is an error, and KIVO_CONFIG_KEY is
        // then not consulted.
        if (auto key = readKeyFile(*keyFile))
            settings.configurationKey = *key;
        else
            errors << QStringLiteral("cannot read a key from %1").arg(*keyFile);
    } else {
        // Used only when no key file is given; an empty variable leaves the key unset.
        const QString key = environment.value(QStringLiteral("KIVO_CONFIG_KEY"));
        if (!key.isEmpty())
            settings.configurationKey = key;
    }
    // Example: a bad environment and an unreadable key file give "the environment must be
    // development or production; cannot read a key from PATH". With no problems, the result is an
    // empty string.
    result.error = errors.join(QStringLiteral("; "));
    return result;
}

QStringList appSettingNames() {
    // KIVO_CONFIG_KEY has no option name, so it does not appear here.
    return gatewaySettingNames() + QStringList{QStringLiteral("environment"), QStringLiteral("info"),
                                               QStringLiteral("config-key-file")};
}

} // namespace kivo
