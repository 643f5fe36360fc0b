#pragma once
// The launch settings of the application beside the gateway's (gateway/gateway_settings.h). Each comes
// from the command line ("--NAME VALUE" or "--NAME=VALUE"), else from the environment, else from its
// default:
//
//   --environment      KIVO_ENVIRONMENT      development | production      production
//   --info             KIVO_INFO_FILE        information dictionary file   the built-in one
//   --config-key-file  KIVO_CONFIG_KEY_FILE  file holding the decipher key the built-in key
//                      KIVO_CONFIG_KEY       the decipher key itself
//
// The decipher key is never taken from the command line, where every user of the machine can read it;
// a file (as "kivo-tool seal --key-out" writes) or the environment carries it.

#include "build_configuration.h"

#include "gateway/gateway_settings.h"

#include <QProcessEnvironment>
#include <QStringList>

namespace kivo {

struct AppSettings {
    TargetEnvironment environment = TargetEnvironment::production;
    std::optional<QString> infoFile;
    QString configurationKey = QString::fromLatin1(kDefaultConfigurationKey);
    GatewaySettings gateway;
};

struct AppSettingsResult {
    AppSettings settings;
    QString error; // one line, empty when every setting was understood
};

// Unknown names are left alone (other parts read them). A gateway setting the gateway client refuses, an
// unknown environment or an unreadable key file is an error; the settings then hold the defaults for it.
AppSettingsResult
readAppSettings(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The names the reader takes a value for, without "--", the gateway's included.
QStringList appSettingNames();

} // namespace kivo
