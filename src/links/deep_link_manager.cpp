/*
 * Routes incoming links and actions. Once the interface reports ready, each check schedules
 * pendingLinkStep after kPendingLinkDelay, and that step handles a pending action identifier or
 * else the pending link. A link goes through the dynamic-link handler when there is one, either
 * asynchronously (followLink, then resolve) or synchronously (openLink, then dynamicLink). route
 * drops resolved links whose path is "other" and hands the rest to handleUrl with the URL that
 * came in.
 */
#include "deep_link_manager.h"

#include "platform/scheduler.h"

#include <QPointer>

namespace kivo {

DeepLinkManager::DeepLinkManager(std::shared_ptr<DynamicLinksHandling> handler,
                                 std::shared_ptr<platform::Scheduler> scheduler,
                                 LinkDestinations destinations, std::shared_ptr<platform::Logger> logger,
                                 QObject* parent)
    : DeepLinkManagerBase(std::move(destinations), std::move(logger), parent)
    , m_handler(std::move(handler))
    , m_scheduler(std::move(scheduler)) {
    Q_ASSERT(m_scheduler);
}

void DeepLinkManager::setAppUILoaded() {
    // Repeated calls neither schedule again nor undo anything.
    if (m_appUILoaded)
        return;
    m_appUILoaded = true;
    checkForPendingDeepLinks();
}

bool DeepLinkManager::handleAppSpecificUrl(const QUrl& url, ActionSource) {
    return lastPathComponent(url) == QStringLiteral("other");
}

void DeepLinkManager::checkForPendingDeepLinks() {
    // Before the interface is ready nothing is scheduled; setAppUILoaded runs this check once it
    // is.
    if (!m_appUILoaded)
        return;
    // The scheduler's context is this router: a released router cancels the step.
    m_scheduler->schedule(kPendingLinkDelay, this, [this] { pendingLinkStep(); });
}

void DeepLinkManager::pendingLinkStep() {
    // One item per step: an identifier wins, and a pending link waits for the next check. Each
    // item is cleared before it is handled.
    if (const std::optional<QString> identifier = pendingActionIdentifier()) {
        clearPendingActionIdentifier();
        handleActionIdentifier(*identifier, ActionSource::pushNotification);
        return;
    }
    if (const std::optional<PendingDeepLink> pending = pendingDeeplink()) {
        clearPendingDeeplink();
        if (pending->source == ActionSource::link)
            followLink(pending->url);
        else
            handleUrl(pending->url, pending->source);
    }
}

void DeepLinkManager::route(const KivoDynamicLink& link, const QUrl& incoming) {
    if (link.path == QStringLiteral("other"))
        return;
    handleUrl(incoming, ActionSource::link);
}

void DeepLinkManager::followLink(const std::optional<QUrl>& url) {
    if (!url)
        return;
    if (!m_handler) {
        handleUrl(*url, ActionSource::link);
        return;
    }
    QPointer<DeepLinkManager> self(this);
    m_handler->resolve(url, [self, incoming = *url](const KivoDynamicLink& link) {
        // The callback may run after the router is released; it then does nothing.
        if (self)
            self->route(link, incoming);
    });
}

bool DeepLinkManager::openLink(const QUrl& url) {
    // Without a handler, or when the handler gives no dynamic link, the URL goes straight to
    // handleUrl.
    const std::optional<KivoDynamicLink> link = m_handler ? m_handler->dynamicLink(url) : std::nullopt;
    if (!link)
        handleUrl(url, ActionSource::link);
    else
        route(*link, url);
    return true;
}

} // namespace kivo
