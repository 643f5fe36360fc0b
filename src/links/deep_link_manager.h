#pragma once
// The application's one link router. Links that arrive before the interface is ready, or while the
// window is not the active one, wait as the single pending link (a later one replaces it) and are
// followed 0.5 s after the window next becomes active, once the interface has reported ready — or
// 0.5 s after that report, so a link that launched the application is not left waiting for a second
// activation. The delays go through the injected scheduler; a router released while a delayed step
// waits makes that step do nothing.

#include "deep_link_manager_base.h"
#include "kivo_dynamic_links.h"

#include <chrono>

namespace kivo {

namespace platform {
class Scheduler;
}

inline constexpr std::chrono::milliseconds kPendingLinkDelay{500};

class DeepLinkManager final : public DeepLinkManagerBase {
    Q_OBJECT
public:
    // handler may be null (URLs then go straight to handleUrl); scheduler must not be.
    DeepLinkManager(std::shared_ptr<DynamicLinksHandling> handler,
                    std::shared_ptr<platform::Scheduler> scheduler, LinkDestinations destinations,
                    std::shared_ptr<platform::Logger> logger, QObject* parent = nullptr);

    const std::shared_ptr<DynamicLinksHandling>& handler() const { return m_handler; }

    bool appUILoaded() const { return m_appUILoaded; }
    // The application's interface is ready; never undone. Follows what is pending 0.5 s later.
    void setAppUILoaded();

    // True for a URL whose last path component is "other": the link counts as consumed.
    bool handleAppSpecificUrl(const QUrl& url, ActionSource source) override;
    // Once the interface is ready: 0.5 s later, pendingLinkStep(). Before that, nothing.
    void checkForPendingDeepLinks() override;
    // The pending action identifier first (to the account library, as from a notification); else the
    // pending link: followed through the resolver when it came as a link, handed on as it is otherwise.
    void pendingLinkStep();

    // The asynchronous path: resolve, then route. Nothing for an absent URL.
    void followLink(const std::optional<QUrl>& url);
    // The synchronous path; always true.
    bool openLink(const QUrl& url);

private:
    void route(const KivoDynamicLink& link, const QUrl& incoming);

    std::shared_ptr<DynamicLinksHandling> m_handler;
    std::shared_ptr<platform::Scheduler> m_scheduler;
    bool m_appUILoaded = false;
};

} // namespace kivo
