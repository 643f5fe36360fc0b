#include "desktop_links.h"

#include <QDesktopServices>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kivo {

namespace {

// Qt names the whole link in its own warnings (no browser found, the launcher failed), query and all,
// and a link's query may carry a token. While the link is handed over, every message passes through
// here and any spelling of the link in it is replaced by the form the app's own lines use.
struct LinkRedaction {
    QStringList spellings;
    QString loggable;
    QtMessageHandler previous = nullptr;
};
std::mutex g_redactionMutex;
LinkRedaction* g_redaction = nullptr;
// What a message arriving from another thread just after the handover goes to.
std::atomic<QtMessageHandler> g_outside = nullptr;

void redactingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QString redacted = message;
    QtMessageHandler previous = nullptr;
    {
        std::lock_guard lock(g_redactionMutex);
        if (!g_redaction) {
            previous = g_outside.load();
        } else {
            previous = g_redaction->previous;
            for (const QString& spelling : g_redaction->spellings)
                redacted.replace(spelling, g_redaction->loggable);
        }
    }
    if (previous)
        previous(type, context, redacted);
}

} // namespace

bool openInDesktopBrowser(const QUrl& url) {
    if (!url.isValid() || url.scheme().toLower() != QStringLiteral("https") || url.host().isEmpty())
        return false;
    LinkRedaction redaction;
    redaction.loggable = loggableUrl(url);
    // Longest first, so a spelling that contains another is replaced whole.
    redaction.spellings = {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString(),
                           url.toString(QUrl::PrettyDecoded | QUrl::RemoveUserInfo)};
    redaction.spellings.removeDuplicates();
    std::sort(redaction.spellings.begin(), redaction.spellings.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    {
        std::lock_guard lock(g_redactionMutex);
        g_redaction = &redaction;
        redaction.previous = qInstallMessageHandler(redactingHandler);
        g_outside = redaction.previous;
    }
    const bool opened = QDesktopServices::openUrl(url);
    {
        std::lock_guard lock(g_redactionMutex);
        qInstallMessageHandler(redaction.previous);
        g_redaction = nullptr;
    }
    return opened;
}

LinkDestinations desktopLinkDestinations(std::function<void()> openLocations,
                                         std::function<void()> openSettings,
                                         std::function<void(const QString& code)> showPlace) {
    return {std::move(openLocations), std::move(openSettings), std::move(showPlace), openInDesktopBrowser};
}

} // namespace kivo
