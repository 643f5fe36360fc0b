#pragma once
// The command line of kivo-weather. The settings shared with kivo-tool keep their names:
//
//   --data-dir DIR  --gateway HOST[:PORT]  --api-key KEY  --ca-file FILE  --app-id ID  --user-id ID
//   --language CODE  --environment development|production  --info FILE  --config-key-file FILE
//   --position LAT,LON  --nmea FILE  --location-permission granted|denied|ask
//
// and the application's own:
//
//   URL                               a link the window is asked to open
//   --user-activity URL               a user activity carrying that web-page link
//   --notification-response JSON      a response to a delivered notification (payload as JSON text),
//   --action ID                       with that action identifier (a tap when absent)
//   --screenshot FILE                 render the window, save it as PNG once the launch overlay is gone,
//   --size WxH                        at that size (390x844 unless given),
//   --after-load                      after the visible page's weather is drawn, then exit
//   --open SCREEN                     once the UI is ready: search, settings, units, daily:N, hourly:N
//   --no-welcome                      straight in, without the first-launch page (consent stays off)

#include "app_settings.h"

#include "platform/location_setup.h"

#include <QByteArray>
#include <QSize>
#include <QUrl>

#include <optional>

namespace kivo {

struct LaunchOptions {
    AppSettings app;
    std::optional<QString> dataDirectory;
    platform::LocationSettings location;

    std::optional<QUrl> url;
    std::optional<QUrl> userActivity;
    std::optional<QByteArray> notificationResponse;
    QString actionIdentifier;

    std::optional<QString> screenshot;
    QSize size{390, 844};
    bool afterLoad = false;
    std::optional<QString> openScreen;
    bool noWelcome = false;
};

struct LaunchOptionsResult {
    LaunchOptions options;
    QString error; // one line; empty when every option was understood
    // --help or --version: nothing else was read.
    bool help = false;
    bool version = false;
};

// `arguments` starts with the program name. Links must be absolute URLs; the screen name one of the
// known ones; the size between 200x200 and 4000x4000.
LaunchOptionsResult
parseLaunchOptions(const QStringList& arguments,
                   const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// The usage text.
QString launchUsage();

} // namespace kivo
