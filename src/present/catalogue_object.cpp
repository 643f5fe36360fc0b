/*
 * Exposes the condition catalogue's lookups to QML as the "Catalogue" singleton of module
 * Kivo.Present 1.0, each method forwarding to the free function of the same name.
 */
#include "catalogue_object.h"

#include "condition_catalogue.h"
#include "language_manager.h"

#include <QQmlEngine>

namespace kivo::present {

QString CatalogueObject::conditionIcon(qint64 iconCode) const {
    // Qualified because the unqualified name would find this member and call it recursively.
    return present::conditionIcon(iconCode);
}
QString CatalogueObject::backgroundStill(qint64 iconCode) const {
    return present::backgroundStill(iconCode);
}
QString CatalogueObject::cardBackground(qint64 iconCode) const {
    return present::cardBackground(iconCode);
}

QVariantMap CatalogueObject::loopingVideo(qint64 iconCode) const {
    const LoopingVideo video = LoopingVideo::forIconCode(iconCode);
    return {{QStringLiteral("name"), video.name},
            {QStringLiteral("file"), video.fileName()},
            {QStringLiteral("duration"), video.duration},
            {QStringLiteral("gradient"), gradientName(video.gradient)}};
}

void CatalogueObject::registerQmlTypes() {
    // Never deleted, so the engine never refers to a destroyed singleton; registration has to
    // happen before QML imports the module.
    static CatalogueObject* catalogue = new CatalogueObject; // lives as long as the process
    qmlRegisterSingletonInstance("Kivo.Present", 1, 0, "Catalogue", catalogue);
    LanguageManager::registerQmlSingleton();
}

} // namespace kivo::present
