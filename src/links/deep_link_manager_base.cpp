/*
 * Sorts incoming URLs into an in-app screen, a saved place, a browser hand-off or a refusal, then
 * carries the choice out through the injected destination callbacks. handleUrl first offers the
 * URL to the virtual handleAppSpecificUrl; when that declines, routeForUrl decides through
 * pathSegments and inAppRoute. The chosen outcome is dispatched, logged through loggableUrl,
 * appended to the handled list and announced by signal. The pending link and the pending action
 * identifier are single slots that enqueue calls overwrite and that stay until cleared.
 * Notification actions are only logged, recorded and announced, never taken.
 */
#include "deep_link_manager_base.h"

#include "platform/logger.h"

#include <QRegularExpression>

namespace kivo {

namespace {

const QString kFile = QStringLiteral("DeepLinkManager");

// The pattern is anchored at both ends and compiled once. "ab-1" passes, while an empty code, "a
// b" or a 65-character code fails.
bool isPlaceCode(const QString& code) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(code).hasMatch();
}

QStringList pathSegments(const QUrl& url) {
    // Percent escapes are decoded before splitting, so "/place/%41" gives "place","A" and an
    // encoded slash also splits. Empty pieces are dropped, so "//locations/" gives only
    // "locations".
    return url.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts);
}

// The screen or place that path segments name; nothing when they name none.
std::optional<LinkRoute> inAppRoute(const QStringList& segments) {
    // Matching is exact and case-sensitive, and the segment count must fit: "locations/x" and
    // "Settings" name nothing.
    if (segments.size() == 1 && segments[0] == QStringLiteral("locations"))
        return LinkRoute{LinkOutcome::openLocations, {}};
    if (segments.size() == 1 && segments[0] == QStringLiteral("settings"))
        return LinkRoute{LinkOutcome::openSettings, {}};
    if (segments.size() == 2 && segments[0] == QStringLiteral("place") && isPlaceCode(segments[1]))
        return LinkRoute{LinkOutcome::showPlace, segments[1]};
    return std::nullopt;
}

} // namespace

QString actionSourceName(ActionSource source) {
    switch (source) {
    case ActionSource::pushNotification:
        return QStringLiteral("pushNotification");
    case ActionSource::inApp:
        return QStringLiteral("inApp");
    case ActionSource::shortcut:
        return QStringLiteral("shortcut");
    case ActionSource::link:
        return QStringLiteral("link");
    }
    // Reached only for a value outside the listed enumerators, such as a cast integer; log lines
    // then carry an empty name.
    return QString();
}

QString linkOutcomeName(LinkOutcome outcome) {
    switch (outcome) {
    case LinkOutcome::appSpecific:
        return QStringLiteral("appSpecific");
    case LinkOutcome::openLocations:
        return QStringLiteral("openLocations");
    case LinkOutcome::openSettings:
        return QStringLiteral("openSettings");
    case LinkOutcome::showPlace:
        return QStringLiteral("showPlace");
    case LinkOutcome::openInBrowser:
        return QStringLiteral("openInBrowser");
    case LinkOutcome::refused:
        return QStringLiteral("refused");
    }
    // As in actionSourceName, only a value outside the enumerators gets the empty name.
    return QString();
}

// An invalid URL or an unknown scheme gets the default route, which is refused. The scheme is
// lowered first, so mixed-case own-scheme links still match.
LinkRoute routeForUrl(const QUrl& url) {
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == kAppUrlScheme) {
        // weatherkivo://settings puts the screen in the host; weatherkivo:/settings in the path.
        QStringList segments = pathSegments(url);
        if (!url.host().isEmpty())
            segments.prepend(url.host());
        // An own-scheme link that names nothing is refused rather than sent to the browser.
        return inAppRoute(segments).value_or(LinkRoute{});
    }
    if (scheme == QStringLiteral("https") && !url.host().isEmpty()) {
        const QString host = url.host().toLower();
        if (host == kAppWebDomain || host == QStringLiteral("www.") + kAppWebDomain) {
            if (auto route = inAppRoute(pathSegments(url)))
                return *route;
        }
        return {LinkOutcome::openInBrowser, {}};
    }
    // http, file, data and any other scheme end here refused, as does https without a host.
    return {};
}

QString loggableUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (url.isValid() &&
        (scheme == QStringLiteral("https") || scheme == QStringLiteral("http") || scheme == kAppUrlScheme)) {
        // Scheme, host, port and path remain, while user info, query and fragment are cut.
        return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toDisplayString(QUrl::FullyEncoded);
    }
    // The rest of a data: or javascript: link is its payload; a file link names a local path.
    return scheme.isEmpty() ? QStringLiteral("(no scheme)") : scheme + u':';
}

DeepLinkManagerBase::DeepLinkManagerBase(LinkDestinations destinations,
                                         std::shared_ptr<platform::Logger> logger, QObject* parent)
    : QObject(parent)
    , m_destinations(std::move(destinations))
    , m_logger(std::move(logger)) {
    // Registers both record types with Qt's meta-type system so the two signals can carry them
    // over queued connections.
    qRegisterMetaType<kivo::HandledLink>();
    qRegisterMetaType<kivo::HandledAction>();
}

void DeepLinkManagerBase::enqueue(const QUrl& url, ActionSource source) {
    // Overwrites any earlier pending link; nothing here follows it.
    m_pendingDeeplink = PendingDeepLink{source, url};
}

void DeepLinkManagerBase::enqueueActionIdentifier(const QString& identifier) {
    m_pendingActionIdentifier = identifier;
}

// The base declines every URL, leaving routeForUrl to decide. A subclass that returns true makes
// the outcome appSpecific, and nothing further opens.
bool DeepLinkManagerBase::handleAppSpecificUrl(const QUrl&, ActionSource) {
    return false;
}

void DeepLinkManagerBase::handleUrl(const QUrl& url, ActionSource source) {
    HandledLink handled{url, source, {}};
    if (handleAppSpecificUrl(url, source))
        handled.route = {LinkOutcome::appSpecific, {}};
    else
        handled.route = routeForUrl(url);

    const QString method = QStringLiteral("following a link");
    switch (handled.route.outcome) {
    case LinkOutcome::appSpecific:
        break;
    case LinkOutcome::openLocations:
        if (m_destinations.openLocations)
            m_destinations.openLocations();
        break;
    case LinkOutcome::openSettings:
        if (m_destinations.openSettings)
            m_destinations.openSettings();
        break;
    case LinkOutcome::showPlace:
        if (m_destinations.showPlace)
            m_destinations.showPlace(handled.route.placeCode);
        break;
    case LinkOutcome::openInBrowser:
        // A missing callback and a callback returning false both log a warning. The recorded
        // outcome stays openInBrowser either way.
        if (!m_destinations.openInBrowser || !m_destinations.openInBrowser(url)) {
            if (m_logger)
                m_logger->log(kFile, method, QStringLiteral("the browser did not take ") + loggableUrl(url),
                              platform::LogLevel::warning);
        }
        break;
    // A refusal gets its own warning naming the source. The generic line below skips refusals, so
    // each one is logged once.
    case LinkOutcome::refused:
        if (m_logger)
            m_logger->log(kFile, method,
                          QStringLiteral("⚠️ refused a link: ") + loggableUrl(url) +
                              QStringLiteral(" from ") + actionSourceName(source),
                          platform::LogLevel::warning);
        break;
    }
    if (m_logger && handled.route.outcome != LinkOutcome::refused)
        m_logger->log(kFile, method,
                      linkOutcomeName(handled.route.outcome) + QStringLiteral(": ") + loggableUrl(url) +
                          QStringLiteral(" from ") + actionSourceName(source));
    // Appended before the signal, so a slot that reads handledLinks() already sees this entry.
    // Every URL is recorded, refused ones included.
    m_handledLinks.append(handled);
    emit linkHandled(handled);
}

bool DeepLinkManagerBase::handleActionIdentifier(const QString& identifier, ActionSource source) {
    // taken is always false here. The log line names only the source, but the record and signal
    // still go out for every action.
    const HandledAction handled{identifier, source, false};
    if (m_logger)
        m_logger->log(kFile, QStringLiteral("following a notification action"),
                      QStringLiteral("no handling for a notification action from ") +
                          actionSourceName(source));
    m_handledActions.append(handled);
    emit actionHandled(handled);
    return handled.taken;
}

} // namespace kivo
