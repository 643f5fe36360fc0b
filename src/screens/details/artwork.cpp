/*
 * Turns an artwork kind and a name into the URL the presentation layer builds for that kind, with
 * one QML-callable method per kind. Every method goes through urlOf, so the rule for empty names
 * is the same for all five.
 */
#include "artwork.h"

#include "present/resource_url.h"

namespace kivo::screens {

namespace {

// An empty name returns an empty QUrl before resourceUrl is ever asked.
QUrl urlOf(present::ResourceKind kind, const QString& name) {
    return name.isEmpty() ? QUrl() : present::resourceUrl(kind, name);
}

} // namespace

QUrl Artwork::icon(const QString& name) const {
    return urlOf(present::ResourceKind::conditionIcon, name);
}
QUrl Artwork::symbol(const QString& name) const {
    return urlOf(present::ResourceKind::symbol, name);
}
QUrl Artwork::still(const QString& name) const {
    return urlOf(present::ResourceKind::still, name);
}
QUrl Artwork::card(const QString& name) const {
    return urlOf(present::ResourceKind::card, name);
}
QUrl Artwork::video(const QString& name) const {
    return urlOf(present::ResourceKind::video, name);
}

} // namespace kivo::screens
