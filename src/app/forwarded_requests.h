#pragma once
// Requests that reach the application from outside its window: from its own command line, or from a
// later start handed over through the single-instance socket. Either way they are what the phone's
// system would deliver to the window: a URL to open, a user activity to continue, or the user's
// response to a notification; a later start that brings none of these asks for the window itself.
//
//   kivo-weather URL                                         open the URL
//   kivo-weather --user-activity URL                         continue a user activity with that web page
//   kivo-weather --notification-response JSON [--action ID]  respond to a notification (no ID: a tap)
//
// Everything here is outside input. A URL that is not absolute is not handed on at all; what becomes of
// an absolute one is the router's rule (links/deep_link_manager_base.h). The notification payload is
// passed as it came, for the notification service's own rules. No log line holds a URL's query.
//
// At start-up (platform/single_instance.h):
//
//   const auto request = parseForwardableArguments(arguments, valueOptionNames);   // error: print, exit 2
//   SingleInstance instance(QStringLiteral("weather-kivo"));
//   if (!instance.listen() && instance.role() == SingleInstance::Role::secondary)
//       → forward(laterStartRequest(*request), timeout), and exit
//   first start: the scene connects with sceneConnectionOptions(**request) when there is a request;
//   requestReceived → deliverForwardedRequest(request, scene, notifications, window active, logger),
//                     and activate the window when it reports waitsForActivation or bringsForward

#include "links/link_entry_points.h"
#include "model/expected.h"
#include "platform/single_instance.h"

#include <QStringList>

#include <optional>

namespace kivo {

namespace platform {
class Logger;
}

// The command line's request, if it makes one; an error line when its forwardable part is not usable.
//
// arguments: the program's arguments, the first (the program name) skipped. valueOptions: the names
// (without "--") of the program's other options that take a value as the next argument, so that value is
// not mistaken for a URL ("--open settings"); "--NAME=VALUE" needs no listing. Other options are left
// alone, and "--" ends the options. The first URL is the one opened, as when the window is asked to open
// several. An empty value counts as not given; "--action" is an error without a notification response,
// and two kinds of request at once are an error. Repeated options: the last one counts.
Expected<std::optional<platform::ForwardedRequest>, QString>
parseForwardableArguments(const QStringList& arguments, const QStringList& valueOptions = {});

// What a later start hands to the running one: its own request, else a request to bring the window to the
// front (someone started the app again: they want to see it).
platform::ForwardedRequest laterStartRequest(const std::optional<platform::ForwardedRequest>& request);

// A first start's own request as the options its window is created with, from which the window takes
// its launch link (a text that is not an absolute URL gives none). A notification response carries its
// action identifier along, for the notification service that receives the same response once it exists.
SceneConnectionOptions sceneConnectionOptions(const platform::ForwardedRequest& request);

// The running window's own entry points for links, as a link reaches a running app on the phone: the
// scene delegate in the application.
class LinkReceivingScene {
public:
    virtual ~LinkReceivingScene() = default;
    // The window is asked to continue a user activity, with its web page when it has one.
    virtual void continueUserActivity(const std::optional<QUrl>& webpageUrl) = 0;
    // The window is asked to open URLs.
    virtual void openUrls(const QList<QUrl>& urls) = 0;
};

// What became of a delivered request.
enum class ForwardedDelivery {
    handedOn,           // given to the router or the notification service, which follow it (by their
                        // rules, which may refuse it) now or on the next turn of the event loop
    waitsForActivation, // pending on the router until the window becomes active: bring it forward
    dropped,            // nothing to do with it (no absolute URL, no notification service)
    bringsForward,      // an activation request: the window comes to the front, nothing else follows
};

// The request as the window's own event: the scene asked to open a URL or to continue a user activity, or
// the notification service receiving a notification response. They decide by the window's state through
// their own callbacks; `foregroundActive` is that same state as the caller saw it
// when the request arrived, and only decides what is reported: in the background a request waits on the
// router, and the caller should activate the window, whose activation then follows it (0.5 s later, once
// the interface is ready). `logger` may be null.
ForwardedDelivery deliverForwardedRequest(const platform::ForwardedRequest& request,
                                          LinkReceivingScene& scene, PushNotificationService* notifications,
                                          bool foregroundActive, platform::Logger* logger = nullptr);

} // namespace kivo
