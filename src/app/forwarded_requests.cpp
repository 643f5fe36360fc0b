/*
 * Carries a later start's command-line request to the running instance, or into the first start's
 * scene. parseForwardableArguments scans the arguments for a URL, a user activity, or a
 * notification response with its action. It checks how they combine and the encoded size, and
 * yields either an error text or an optional request. laterStartRequest turns "nothing asked" into
 * an activate request. sceneConnectionOptions shapes a request for the first start's scene
 * connection. deliverForwardedRequest routes a request to the scene or the notification service,
 * and returns a ForwardedDelivery that the caller uses to decide whether the window comes forward.
 */
#include "forwarded_requests.h"

#include "platform/logger.h"

namespace kivo {

namespace {

using platform::ForwardedRequest;

// The file name given to the logger with each delivery line.
const QString kFile = QStringLiteral("forwarded_requests");
// Option names as written after "--".
const QString kUserActivityOption = QStringLiteral("user-activity");
const QString kNotificationOption = QStringLiteral("notification-response");
const QString kActionOption = QStringLiteral("action");

// An absolute URL, or nothing. Link texts are never repeated in errors or logs: they may carry anything
// in their query.
std::optional<QUrl> absoluteUrl(const QString& text) {
    // "place/12" has no scheme, so it is relative and gives nothing.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

} // namespace

Expected<std::optional<ForwardedRequest>, QString>
parseForwardableArguments(const QStringList& arguments, const QStringList& valueOptions) {
    std::optional<QString> openText;
    std::optional<QString> activityText;
    std::optional<QString> notificationText;
    std::optional<QString> actionText;
    // Points at the slot an option fills, so both "--name=value" and "--name value" write through
    // one path.
    const auto takesForwardable = [&](const QString& name) -> std::optional<QString>* {
        if (name == kUserActivityOption)
            return &activityText;
        if (name == kNotificationOption)
            return &notificationText;
        if (name == kActionOption)
            return &actionText;
        return nullptr;
    };

    bool optionsEnded = false;
    // Index 0 is the program's own path and is skipped.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        // After "--", every argument counts as positional, even one starting with a dash.
        if (optionsEnded || !argument.startsWith(u'-')) {
            // The first URL counts, as when the window is asked to open several.
            if (!openText)
                openText = argument;
            continue;
        }
        if (argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--")))
            continue; // a one-dash option, the toolkit's own; left alone
        const QString body = argument.mid(2);
        const qsizetype equals = body.indexOf(u'=');
        const QString name = equals < 0 ? body : body.left(equals);
        std::optional<QString>* const target = takesForwardable(name);
        if (!target) {
            // Skips the value of another value-taking option. For example, with "--info a.json"
            // and "--info" in valueOptions, "a.json" is not taken as the URL.
            if (equals < 0 && valueOptions.contains(name))
                ++i; // its value, whatever it looks like
            continue;
        }
        // A repeated option keeps its last value, unlike the positional URL, which keeps its
        // first.
        if (equals >= 0) {
            *target = body.mid(equals + 1);
        } else if (i + 1 < arguments.size()) {
            *target = arguments[++i];
        } else {
            // Only a forwardable option that ends the list can lack a value, as in a trailing
            // "--action".
            return QStringLiteral("--%1 needs a value").arg(name);
        }
    }
    // An empty value counts as not given.
    for (std::optional<QString>* value : {&openText, &activityText, &notificationText, &actionText}) {
        if (*value && (*value)->isEmpty())
            value->reset();
    }

    // The action is not a kind of its own; it only qualifies a notification response.
    const int kinds =
        int(openText.has_value()) + int(activityText.has_value()) + int(notificationText.has_value());
    if (kinds > 1)
        return QStringLiteral("give one of a URL, --user-activity or --notification-response");
    if (actionText && !notificationText)
        return QStringLiteral("--action goes with --notification-response");

    ForwardedRequest request;
    // Each kind is checked as its own. The notification JSON is passed on as given, without
    // parsing.
    if (openText) {
        if (!absoluteUrl(*openText))
            return QStringLiteral("the URL to open is not an absolute URL");
        request.kind = ForwardedRequest::Kind::openUrl;
        request.url = *openText;
    } else if (activityText) {
        if (!absoluteUrl(*activityText))
            return QStringLiteral("the --user-activity web page is not an absolute URL");
        request.kind = ForwardedRequest::Kind::continueUserActivity;
        request.url = *activityText;
    } else if (notificationText) {
        request.kind = ForwardedRequest::Kind::notificationResponse;
        request.notificationJson = notificationText->toUtf8();
        request.actionIdentifier = actionText.value_or(QString());
    } else {
        // Nothing to forward is a success holding no request, not an error.
        return std::optional<ForwardedRequest>();
    }
    // The limit applies to the whole encoded request. The error names the limit and never the
    // text.
    if (platform::encodeForwardedRequest(request).size() > platform::kMaxForwardedMessageBytes)
        return QStringLiteral("the request is longer than %1 bytes").arg(platform::kMaxForwardedMessageBytes);
    return std::optional(request);
}

ForwardedRequest laterStartRequest(const std::optional<ForwardedRequest>& request) {
    // Activate carries no URL, JSON or action.
    return request ? *request : ForwardedRequest{ForwardedRequest::Kind::activate, {}, {}, {}};
}

SceneConnectionOptions sceneConnectionOptions(const ForwardedRequest& request) {
    SceneConnectionOptions options;
    switch (request.kind) {
    case ForwardedRequest::Kind::openUrl:
        // An openUrl whose text is not absolute adds no URL.
        if (const std::optional<QUrl> url = absoluteUrl(request.url))
            options.urls << *url;
        break;
    case ForwardedRequest::Kind::continueUserActivity:
        // An activity whose page is not absolute still adds an entry, one holding no URL.
        options.userActivityWebpageUrls << absoluteUrl(request.url);
        break;
    case ForwardedRequest::Kind::notificationResponse:
        options.notificationResponse =
            NotificationResponse{request.actionIdentifier, request.notificationJson};
        break;
    case ForwardedRequest::Kind::activate:
        break; // a first start is brought up anyway
    }
    return options;
}

ForwardedDelivery deliverForwardedRequest(const ForwardedRequest& request, LinkReceivingScene& scene,
                                          PushNotificationService* notifications, bool foregroundActive,
                                          platform::Logger* logger) {
    const auto log = [&](const QString& message, platform::LogLevel level = platform::LogLevel::info) {
        if (logger)
            logger->log(kFile, QStringLiteral("deliverForwardedRequest"), message, level);
    };
    const QString kind = platform::forwardedRequestKindName(request.kind);
    // The requests this switch accepts as handed over report handedOn while the app is
    // foreground-active, otherwise waitsForActivation. Only activate reports bringsForward.
    const ForwardedDelivery accepted =
        foregroundActive ? ForwardedDelivery::handedOn : ForwardedDelivery::waitsForActivation;

    switch (request.kind) {
    case ForwardedRequest::Kind::openUrl: {
        // The URL is checked again here, because the request arrives encoded from another start.
        const std::optional<QUrl> url = absoluteUrl(request.url);
        if (!url) {
            log(QStringLiteral("dropped a forwarded %1 request without an absolute URL").arg(kind),
                platform::LogLevel::warning);
            return ForwardedDelivery::dropped;
        }
        // Only the loggable form of the URL is written, never the text as received.
        log(QStringLiteral("forwarded %1: %2").arg(kind, loggableUrl(*url)));
        scene.openUrls({*url});
        return accepted;
    }
    case ForwardedRequest::Kind::continueUserActivity: {
        // The scene still hears of the activity, but the result is dropped, so the caller does not
        // raise the window.
        if (request.url.isEmpty()) {
            // A user activity without a web page: the window hears of it, and nothing follows.
            scene.continueUserActivity(std::nullopt);
            log(QStringLiteral("forwarded %1 without a web page").arg(kind));
            return ForwardedDelivery::dropped;
        }
        const std::optional<QUrl> url = absoluteUrl(request.url);
        if (!url) {
            log(QStringLiteral("dropped a forwarded %1 request without an absolute URL").arg(kind),
                platform::LogLevel::warning);
            return ForwardedDelivery::dropped;
        }
        log(QStringLiteral("forwarded %1: %2").arg(kind, loggableUrl(*url)));
        scene.continueUserActivity(*url);
        return accepted;
    }
    case ForwardedRequest::Kind::notificationResponse:
        // A notification response arriving before the notification service exists is lost, not
        // queued.
        if (!notifications) {
            log(QStringLiteral("dropped a forwarded %1 request: no notification service yet").arg(kind),
                platform::LogLevel::warning);
            return ForwardedDelivery::dropped;
        }
        log(QStringLiteral("forwarded %1 (%2)")
                .arg(kind, request.actionIdentifier.isEmpty() ? QStringLiteral("a tap")
                                                              : QStringLiteral("a custom action")));
        // The response is built from the action identifier and JSON as received; the second
        // argument is left empty.
        notifications->didReceive({request.actionIdentifier, request.notificationJson}, {});
        return accepted;
    case ForwardedRequest::Kind::activate:
        log(QStringLiteral("forwarded %1").arg(kind));
        return ForwardedDelivery::bringsForward;
    }
    // Reached only for a kind outside the enumerators handled above.
    return ForwardedDelivery::dropped;
}

} // namespace kivo
