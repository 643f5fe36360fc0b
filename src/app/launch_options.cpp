/*
 * Turns kivo-weather's command line into LaunchOptions. addOptions declares every option so the
 * parser accepts them; parseLaunchOptions answers help and version first, then reads the shared
 * app settings, then checks each application option in turn. It stops at the first problem with a
 * one-line error and leaves the remaining fields at their defaults.
 */
#include "launch_options.h"

#include "screen.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace kivo {

namespace {

// Strict parsing rejects malformed text; a text with no scheme, such as "settings", is relative
// and gives nothing.
std::optional<QUrl> absoluteUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

void addOptions(QCommandLineParser& parser) {
    // The shared settings are declared too, so the parser does not reject them as unknown;
    // readAppSettings reads their values later.
    QStringList valued = appSettingNames();
    valued << QStringLiteral("data-dir") << QStringLiteral("position") << QStringLiteral("nmea")
           << QStringLiteral("location-permission") << QStringLiteral("user-activity")
           << QStringLiteral("notification-response") << QStringLiteral("action")
           << QStringLiteral("screenshot") << QStringLiteral("size") << QStringLiteral("open");
    for (const QString& name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    parser.addOption(QCommandLineOption(QStringLiteral("after-load")));
    parser.addOption(QCommandLineOption(QStringLiteral("no-welcome")));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    parser.addOption(QCommandLineOption(QStringLiteral("version")));
    // A single dash introduces a long name, so "-open x" reads like "--open x".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

} // namespace

QString launchUsage() {
    return QStringLiteral(
        "usage: kivo-weather [URL] [--user-activity URL] [--notification-response JSON [--action ID]]\n"
        "                    [--screenshot FILE [--size WxH] [--after-load]] [--open SCREEN] [--no-welcome]\n"
        "                    [--data-dir DIR] [--gateway HOST[:PORT]] [--api-key KEY] [--ca-file FILE]\n"
        "                    [--app-id ID] [--user-id ID] [--language CODE] [--environment ENV]\n"
        "                    [--info FILE] [--config-key-file FILE]\n"
        "                    [--position LAT,LON | --nmea FILE] [--location-permission granted|denied|ask]\n"
        "       kivo-weather --help | --version\n"
        "SCREEN: search, settings, units, daily:N, hourly:N\n");
}

LaunchOptionsResult parseLaunchOptions(const QStringList& arguments, const QProcessEnvironment& environment) {
    LaunchOptionsResult result;
    LaunchOptions& o = result.options;
    QCommandLineParser parser;
    addOptions(parser);
    // A question about the program is answered whatever else the line holds.
    const bool parsed = parser.parse(arguments);
    result.help = parser.isSet(QStringLiteral("help"));
    result.version = parser.isSet(QStringLiteral("version"));
    if (result.help || result.version)
        return result;
    if (!parsed) {
        result.error = parser.errorText();
        return result;
    }

    // Gets the whole argument list again, with the environment, and does its own reading.
    AppSettingsResult app = readAppSettings(arguments, environment);
    if (!app.error.isEmpty()) {
        result.error = app.error;
        return result;
    }
    o.app = std::move(app.settings);

    // An absent option gives nothing; an option given with an empty value gives an empty string,
    // which each later check treats in its own way.
    const auto value = [&](const char* name) -> std::optional<QString> {
        const QString n = QLatin1String(name);
        if (!parser.isSet(n))
            return std::nullopt;
        return parser.value(n);
    };
    o.dataDirectory = value("data-dir");
    o.location.position = value("position");
    o.location.nmeaFile = value("nmea");
    o.location.permission = value("location-permission");

    const QStringList positional = parser.positionalArguments();
    // More than one bare argument is an error rather than a choice of the first.
    if (positional.size() > 1) {
        result.error = QStringLiteral("at most one URL may be given");
        return result;
    }
    if (!positional.isEmpty()) {
        o.url = absoluteUrl(positional.first());
        if (!o.url) {
            result.error = QStringLiteral("the URL must be an absolute URL");
            return result;
        }
    }
    if (const auto activity = value("user-activity")) {
        o.userActivity = absoluteUrl(*activity);
        if (!o.userActivity) {
            result.error = QStringLiteral("--user-activity takes an absolute URL");
            return result;
        }
    }
    // Kept as raw bytes, even when the given text is empty.
    if (const auto response = value("notification-response"))
        o.notificationResponse = response->toUtf8();
    // An empty action counts as none, so "--action ''" alone is not an error.
    o.actionIdentifier = value("action").value_or(QString());
    if (!o.actionIdentifier.isEmpty() && !o.notificationResponse) {
        result.error = QStringLiteral("--action goes with --notification-response");
        return result;
    }

    o.screenshot = value("screenshot");
    if (o.screenshot && o.screenshot->isEmpty()) {
        result.error = QStringLiteral("--screenshot takes a file name");
        return result;
    }
    if (const auto size = value("size")) {
        // The pattern allows 3 or 4 digits per side and the range check bounds them: "390x844"
        // passes, "150x900" matches but fails the minimum, "12345x500" does not match and so gives
        // width 0 and the same error.
        static const QRegularExpression pattern(QStringLiteral("^([0-9]{3,4})x([0-9]{3,4})$"));
        const QRegularExpressionMatch match = pattern.match(*size);
        const int width = match.hasMatch() ? match.captured(1).toInt() : 0;
        const int height = match.hasMatch() ? match.captured(2).toInt() : 0;
        if (width < 200 || height < 200 || width > 4000 || height > 4000) {
            result.error = QStringLiteral("--size takes WIDTHxHEIGHT, each from 200 to 4000");
            return result;
        }
        o.size = QSize(width, height);
    }
    o.afterLoad = parser.isSet(QStringLiteral("after-load"));
    o.openScreen = value("open");
    // Only the name's form is checked here, through Screen::fromLinkName.
    if (o.openScreen && !Screen::fromLinkName(*o.openScreen)) {
        result.error = QStringLiteral("--open takes search, settings, units, daily:N or hourly:N");
        return result;
    }
    o.noWelcome = parser.isSet(QStringLiteral("no-welcome"));
    return result;
}

} // namespace kivo
