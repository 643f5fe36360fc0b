/*
 * Exposes the condition catalogue to QML as invokable methods: the three string lookups pass the
 * icon code straight to the free functions of the same name, and loopingVideo packs one clip's
 * fields into a map.
 */
#include "catalogue_object.h"

#include "present/condition_catalogue.h"

namespace kivo::present {

QString CatalogueObject::conditionIcon(qint64 iconCode) const {
    return present::conditionIcon(iconCode);
}
QString CatalogueObject::backgroundStill(qint64 iconCode) const {
    return present::backgroundStill(iconCode);
}
QString CatalogueObject::cardBackground(qint64 iconCode) const {
    return present::cardBackground(iconCode);
}

// The map keys are the property names QML reads, and the gradient is turned into its name so QML
// receives text.
QVariantMap CatalogueObject::loopingVideo(qint64 iconCode) const {
    const LoopingVideo video = LoopingVideo::forIconCode(iconCode);
    return {{QStringLiteral("name"), video.name},
            {QStringLiteral("file"), video.fileName()},
            {QStringLiteral("duration"), video.duration},
            {QStringLiteral("gradient"), gradientName(video.gradient)}};
}

} // namespace kivo::present
