#pragma once
// The condition catalogue as QML sees it (singleton `Catalogue` of module "Kivo.Present"), so screens take
// every icon, image and clip name from the same table as C++.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace kivo::present {

class CatalogueObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Catalogue)
    QML_SINGLETON
public:
    using QObject::QObject;

    Q_INVOKABLE QString conditionIcon(qint64 iconCode) const;
    Q_INVOKABLE QString backgroundStill(qint64 iconCode) const;
    Q_INVOKABLE QString cardBackground(qint64 iconCode) const;
    // {name, file, duration, gradient} of the home page's clip.
    Q_INVOKABLE QVariantMap loopingVideo(qint64 iconCode) const;
};

} // namespace kivo::present
