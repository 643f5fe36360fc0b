#pragma once
// What the application does when the user responds to a delivered notification: the payload may carry
// a link ("custom" → "a" → "deeplink"), which goes to the router at once when the window is the active
// one, or waits as the pending link until the router follows it. The payload is outside input: a
// malformed one, a missing link or a text that is not an absolute URL opens nothing, and a link is only
// ever handed to the router's rules (never run, never opened outside them).

#include "deep_link_manager.h"

#include <QByteArray>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace kivo {

// "custom" of a payload. Every member is optional; other members are ignored.
struct UserData {
    std::optional<std::map<QString, QString>> additionalData; // "a": an object of text values
    std::optional<QString> identifier;                        // "i": read, not used
    friend bool operator==(const UserData&, const UserData&) = default;
};

struct PushMessage {
    std::optional<UserData> custom;
    friend bool operator==(const PushMessage&, const PushMessage&) = default;
};

// The message of a payload's JSON text (an object), or nothing when the text is not JSON, not an object,
// or a known member has the wrong kind (null counts as absent). One bad member fails the whole message.
std::optional<PushMessage> decodePushMessage(const QByteArray& userInfo);
// The payload's deep link: nothing without "custom", "a" or "deeplink", or when the link is not an
// absolute URL.
std::optional<QUrl> deepLinkFromPayload(const QByteArray& userInfo);

// The platform's action identifiers: the user tapped the notification, or dismissed it. An empty
// identifier counts as a tap.
inline const QString kNotificationDefaultAction = QStringLiteral("default");
inline const QString kNotificationDismissAction = QStringLiteral("dismiss");

struct NotificationResponse {
    QString actionIdentifier;
    QByteArray userInfo; // the payload as JSON text
};

class PushNotificationService final : public QObject {
    Q_OBJECT
public:
    // isForegroundActive answers whether a window exists and is the active one.
    PushNotificationService(DeepLinkManager* deepLinkManager, std::shared_ptr<platform::Scheduler> scheduler,
                            std::function<bool()> isForegroundActive, QObject* parent = nullptr);

    DeepLinkManager* deepLinkManager() const { return m_deepLinkManager; }

    // A tap or dismissal follows the payload's link; another action identifier goes to the account
    // library's action handling. When the window is active this happens on a later turn of the event
    // loop (the router held weakly); otherwise it waits on the router. The completion handler runs
    // before this returns, always.
    void didReceive(const NotificationResponse& response, const std::function<void()>& completionHandler);

private:
    QPointer<DeepLinkManager> m_deepLinkManager;
    std::shared_ptr<platform::Scheduler> m_scheduler;
    std::function<bool()> m_isForegroundActive;
};

} // namespace kivo
