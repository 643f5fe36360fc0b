#pragma once
// The dynamic-link resolver: turns an incoming URL into a link record naming its last path component,
// which is what the router decides by.

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kivo {

struct KivoDynamicLink {
    std::optional<QUrl> dynamicLink; // the incoming URL
    std::optional<QString> path;     // its last path component
};

// The last component of the URL's decoded path, as the platform's URL type gives it: trailing slashes
// are ignored ("/a/b/" → "b"), a path of slashes only gives "/", no path gives "".
QString lastPathComponent(const QUrl& url);

class DynamicLinksHandling {
public:
    using Completion = std::function<void(const KivoDynamicLink&)>;
    virtual ~DynamicLinksHandling() = default;
    virtual std::optional<KivoDynamicLink> dynamicLink(const QUrl& url) const = 0;
    // Calls the completion at most once; whether synchronously is the resolver's choice.
    virtual void resolve(const std::optional<QUrl>& url, const Completion& completion) const = 0;
};

// Stateless: every URL resolves to itself and its last path component, synchronously; an absent URL
// resolves to nothing and the completion is not called.
class KivoDynamicLinksHandler final : public DynamicLinksHandling {
public:
    std::optional<KivoDynamicLink> dynamicLink(const QUrl& url) const override;
    void resolve(const std::optional<QUrl>& url, const Completion& completion) const override;
};

} // namespace kivo
