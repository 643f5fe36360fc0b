#pragma once
// The account library's deep-link manager, as this application needs it on the desktop: one pending
// link and one pending notification action, and the routing of a URL once it is followed.
//
// Links are outside input. A link of the application's own scheme ("weatherkivo:") or of its web domain
// (https://weatherkivo.app) that names a place or a screen opens it inside the application:
//
//   weatherkivo://locations            https://weatherkivo.app/locations        the locations screen
//   weatherkivo://settings             https://weatherkivo.app/settings         the settings screen
//   weatherkivo://place/CODE           https://weatherkivo.app/place/CODE       the saved place CODE
//
// Any other https link (with a host) goes to the desktop's browser. Everything else — another scheme
// (file, javascript, data, http, unknown ones), an own-scheme link naming nothing, a place code that is
// not 1 to 64 letters, digits, "-" or "_" — is refused. A link is never run, and no log line holds
// its query, fragment or user part; a refused link is logged by its scheme alone.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace kivo {

namespace platform {
class Logger;
}

// The account library's action sources; the application uses the push-notification source and the
// link source (the fourth case, value 3).
enum class ActionSource { pushNotification = 0, inApp = 1, shortcut = 2, link = 3 };
QString actionSourceName(ActionSource source); // "pushNotification", …, "link"

inline const QString kAppUrlScheme = QStringLiteral("weatherkivo");
inline const QString kAppWebDomain = QStringLiteral("weatherkivo.app");

struct PendingDeepLink {
    ActionSource source = ActionSource::link;
    QUrl url;
    friend bool operator==(const PendingDeepLink&, const PendingDeepLink&) = default;
};

enum class LinkOutcome {
    appSpecific,   // the application's own handling took it; nothing opened
    openLocations, // the locations screen
    openSettings,  // the settings screen
    showPlace,     // a saved place, by code
    openInBrowser, // handed to the desktop's browser
    refused,       // not followed
};
QString linkOutcomeName(LinkOutcome outcome);

// Where a URL goes; `placeCode` is set for showPlace only.
struct LinkRoute {
    LinkOutcome outcome = LinkOutcome::refused;
    QString placeCode;
    friend bool operator==(const LinkRoute&, const LinkRoute&) = default;
};
// The routing rule of the header comment, without the application's own handling.
LinkRoute routeForUrl(const QUrl& url);

// What a log line may say about a URL: scheme, host and path of an http(s) or own-scheme link; the
// scheme alone of anything else.
QString loggableUrl(const QUrl& url);

struct HandledLink {
    QUrl url;
    ActionSource source = ActionSource::link;
    LinkRoute route;
    friend bool operator==(const HandledLink&, const HandledLink&) = default;
};

struct HandledAction {
    QString identifier;
    ActionSource source = ActionSource::pushNotification;
    bool taken = false;
    friend bool operator==(const HandledAction&, const HandledAction&) = default;
};

// What the application opens for a routed link. Empty functions do nothing; openInBrowser returns
// whether the desktop took the URL (production: QDesktopServices::openUrl).
struct LinkDestinations {
    std::function<void()> openLocations;
    std::function<void()> openSettings;
    std::function<void(const QString& code)> showPlace;
    std::function<bool(const QUrl& url)> openInBrowser;
};

class DeepLinkManagerBase : public QObject {
    Q_OBJECT
public:
    DeepLinkManagerBase(LinkDestinations destinations, std::shared_ptr<platform::Logger> logger,
                        QObject* parent = nullptr);

    // A later link or identifier replaces the earlier one.
    void enqueue(const QUrl& url, ActionSource source);
    void enqueueActionIdentifier(const QString& identifier);
    std::optional<PendingDeepLink> pendingDeeplink() const { return m_pendingDeeplink; }
    void clearPendingDeeplink() { m_pendingDeeplink.reset(); }
    std::optional<QString> pendingActionIdentifier() const { return m_pendingActionIdentifier; }
    void clearPendingActionIdentifier() { m_pendingActionIdentifier.reset(); }

    // Asks handleAppSpecificUrl first; when that declines, routes the URL (header comment).
    void handleUrl(const QUrl& url, ActionSource source);
    // A notification's custom action button. The desktop library offers no custom actions, so none is
    // taken; returns whether it was.
    bool handleActionIdentifier(const QString& identifier, ActionSource source);

    // Everything handled so far, oldest first.
    const QList<HandledLink>& handledLinks() const { return m_handledLinks; }
    const QList<HandledAction>& handledActions() const { return m_handledActions; }

    virtual bool handleAppSpecificUrl(const QUrl& url, ActionSource source);
    // Follows what is pending when the subclass sees fit; the base has nothing to follow with.
    virtual void checkForPendingDeepLinks() {}

signals:
    void linkHandled(const kivo::HandledLink& link);
    void actionHandled(const kivo::HandledAction& action);

protected:
    platform::Logger* logger() const { return m_logger.get(); }

private:
    LinkDestinations m_destinations;
    std::shared_ptr<platform::Logger> m_logger;
    std::optional<PendingDeepLink> m_pendingDeeplink;
    std::optional<QString> m_pendingActionIdentifier;
    QList<HandledLink> m_handledLinks;
    QList<HandledAction> m_handledActions;
};

} // namespace kivo

Q_DECLARE_METATYPE(kivo::HandledLink)
Q_DECLARE_METATYPE(kivo::HandledAction)
