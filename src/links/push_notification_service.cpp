/*
 * Decodes notification payloads into an optional link and hands the user's response to the router.
 * member classifies each JSON member, and decodeUserData and decodePushMessage reject the whole
 * message on any wrong-kind member. deepLinkFromPayload then requires an absolute URL under
 * custom, a, deeplink. didReceive queues the link or action on the router when the window is
 * inactive, schedules it with zero delay when active, and calls the completion handler in every
 * case.
 */
#include "push_notification_service.h"

#include "platform/scheduler.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace kivo {

namespace {

// Absent and null members are both "not there"; any other kind than `expected` is a decoding failure.
enum class Member { absent, present, wrongKind };

Member member(const QJsonObject& object, const QString& key, QJsonValue::Type expected, QJsonValue& value) {
    // value is written even for absent members, so callers read it only after a present result.
    // For example, {"i":null} is absent, while {"i":5} is wrongKind.
    value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return Member::absent;
    return value.type() == expected ? Member::present : Member::wrongKind;
}

std::optional<UserData> decodeUserData(const QJsonObject& object) {
    UserData data;
    QJsonValue value;
    switch (member(object, QStringLiteral("a"), QJsonValue::Object, value)) {
    case Member::wrongKind:
        return std::nullopt;
    case Member::absent:
        break;
    case Member::present: {
        std::map<QString, QString> additional;
        const QJsonObject entries = value.toObject();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            // A non-text value such as {"deeplink":1} fails the whole object; it is not skipped.
            if (!it.value().isString())
                return std::nullopt;
            additional.emplace(it.key(), it.value().toString());
        }
        data.additionalData = std::move(additional);
        break;
    }
    }
    switch (member(object, QStringLiteral("i"), QJsonValue::String, value)) {
    case Member::wrongKind:
        return std::nullopt;
    case Member::absent:
        break;
    case Member::present:
        data.identifier = value.toString();
        break;
    }
    return data;
}

} // namespace

std::optional<PushMessage> decodePushMessage(const QByteArray& userInfo) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(userInfo, &error);
    // Empty or malformed text fails here. A top-level array parses but fails too.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    PushMessage message;
    QJsonValue value;
    switch (member(document.object(), QStringLiteral("custom"), QJsonValue::Object, value)) {
    case Member::wrongKind:
        return std::nullopt;
    case Member::absent:
        break;
    case Member::present:
        message.custom = decodeUserData(value.toObject());
        // A bad custom member fails the whole message, not just that member.
        if (!message.custom)
            return std::nullopt;
        break;
    }
    // A payload without custom yields a message with empty custom, which deepLinkFromPayload turns
    // into no link.
    return message;
}

std::optional<QUrl> deepLinkFromPayload(const QByteArray& userInfo) {
    const std::optional<PushMessage> message = decodePushMessage(userInfo);
    // An empty a object is treated like a missing one.
    if (!message || !message->custom || !message->custom->additionalData ||
        message->custom->additionalData->empty())
        return std::nullopt;
    const auto& additional = *message->custom->additionalData;
    const auto link = additional.find(QStringLiteral("deeplink"));
    if (link == additional.end())
        return std::nullopt;
    const QUrl url(link->second, QUrl::StrictMode);
    // StrictMode makes text with parse errors invalid, and isRelative rejects scheme-less text
    // such as "/place/x". The scheme itself is left to the router's rules.
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

PushNotificationService::PushNotificationService(DeepLinkManager* deepLinkManager,
                                                 std::shared_ptr<platform::Scheduler> scheduler,
                                                 std::function<bool()> isForegroundActive, QObject* parent)
    : QObject(parent)
    , m_deepLinkManager(deepLinkManager)
    , m_scheduler(std::move(scheduler))
    , m_isForegroundActive(std::move(isForegroundActive)) {}

void PushNotificationService::didReceive(const NotificationResponse& response,
                                         const std::function<void()>& completionHandler) {
    const QString& action = response.actionIdentifier;
    // Activity is sampled once so that both branches below agree on it; a missing callback counts
    // as inactive.
    const bool active = m_isForegroundActive && m_isForegroundActive();
    // Reads null once the router is destroyed, and then only the completion handler runs.
    DeepLinkManager* router = m_deepLinkManager;
    if (router) {
        // Empty, default and dismiss all follow the payload link, so a dismissal is handled like a
        // tap.
        if (action.isEmpty() || action == kNotificationDefaultAction ||
            action == kNotificationDismissAction) {
            if (const std::optional<QUrl> url = deepLinkFromPayload(response.userInfo)) {
                if (!active) {
                    router->enqueue(*url, ActionSource::pushNotification);
                } else {
                    // The scheduler's context is the router: nothing happens if it is gone by then.
                    m_scheduler->schedule(std::chrono::milliseconds(0), router, [router, url = *url] {
                        router->handleUrl(url, ActionSource::pushNotification);
                    });
                }
            }
        } else if (!active) {
            // Only the latest action identifier is kept. Any link in the payload is ignored for
            // custom actions.
            router->enqueueActionIdentifier(action);
        } else {
            m_scheduler->schedule(std::chrono::milliseconds(0), router, [router, action] {
                router->handleActionIdentifier(action, ActionSource::pushNotification);
            });
        }
    }
    // Runs whether or not anything was routed, including when there is no router.
    if (completionHandler)
        completionHandler();
}

} // namespace kivo
