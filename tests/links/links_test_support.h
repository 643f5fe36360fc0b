#pragma once
// A router as the application builds it, over virtual time, with its destinations and log recorded.

#include "links/deep_link_manager.h"
#include "links/link_entry_points.h"
#include "platform/logger.h"
#include "platform/scheduler.h"

#include <QStringList>

#include <memory>

namespace kivo::test {

// Counts resolutions, then resolves as the application's resolver does.
class CountingResolver final : public DynamicLinksHandling {
public:
    mutable int dynamicLinkCalls = 0;
    mutable int resolveCalls = 0;
    std::optional<KivoDynamicLink> dynamicLink(const QUrl& url) const override {
        ++dynamicLinkCalls;
        return m_inner.dynamicLink(url);
    }
    void resolve(const std::optional<QUrl>& url, const Completion& completion) const override {
        ++resolveCalls;
        m_inner.resolve(url, completion);
    }

private:
    KivoDynamicLinksHandler m_inner;
};

struct LinkRig {
    std::shared_ptr<platform::ManualScheduler> scheduler = std::make_shared<platform::ManualScheduler>();
    std::shared_ptr<platform::RecordingLogger> logger = std::make_shared<platform::RecordingLogger>();
    std::shared_ptr<CountingResolver> resolver = std::make_shared<CountingResolver>();
    // What the application opened, in order: "locations", "settings", "place CODE", "browser URL".
    std::shared_ptr<QStringList> opened = std::make_shared<QStringList>();
    bool browserTakes = true;
    bool active = false;
    std::unique_ptr<DeepLinkManager> router;
    std::unique_ptr<LinkEntryPoints> entry;

    explicit LinkRig(bool withResolver = true) {
        LinkDestinations destinations;
        destinations.openLocations = [opened = opened] { opened->append(QStringLiteral("locations")); };
        destinations.openSettings = [opened = opened] { opened->append(QStringLiteral("settings")); };
        destinations.showPlace = [opened = opened](const QString& code) {
            opened->append(QStringLiteral("place ") + code);
        };
        destinations.openInBrowser = [this](const QUrl& url) {
            opened->append(QStringLiteral("browser ") + url.toString());
            return browserTakes;
        };
        router = std::make_unique<DeepLinkManager>(withResolver ? resolver : nullptr, scheduler,
                                                   std::move(destinations), logger);
        entry = std::make_unique<LinkEntryPoints>(router.get(), [this] { return active; });
    }

    // Every log line, for checks that nothing secret was written.
    QString logText() const {
        QString text;
        for (const platform::LogLine& line : logger->lines())
            text += line.file + u' ' + line.method + u' ' + line.message + u'\n';
        return text;
    }
};

} // namespace kivo::test
