/*
 * Turns a URL synchronously into a record of itself and its decoded last path segment, which
 * lastPathComponent derives after trimming trailing slashes.
 */
#include "kivo_dynamic_links.h"

namespace kivo {

QString lastPathComponent(const QUrl& url) {
    QString path = url.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return QString();
    // "/a/b//" trims to "/a/b" and gives "b"; "///" trims to "/" and is returned as it is.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == QStringLiteral("/"))
        return path;
    return path.mid(path.lastIndexOf(u'/') + 1);
}

std::optional<KivoDynamicLink> KivoDynamicLinksHandler::dynamicLink(const QUrl& url) const {
    return KivoDynamicLink{url, lastPathComponent(url)};
}

void KivoDynamicLinksHandler::resolve(const std::optional<QUrl>& url, const Completion& completion) const {
    if (!url || !completion)
        return;
    completion(*dynamicLink(*url));
}

} // namespace kivo
