#pragma once
// Where QML finds the artwork the catalogue and the tiles name (singleton `Artwork`), so every screen
// builds its image URLs the way the rest of the app does, spaces and case included.

#include <QObject>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kivo::screens {

class Artwork : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Empty names give an empty URL, so an image bound to a missing name draws nothing.
    Q_INVOKABLE QUrl icon(const QString& name) const;
    Q_INVOKABLE QUrl symbol(const QString& name) const;
    Q_INVOKABLE QUrl still(const QString& name) const;
    Q_INVOKABLE QUrl card(const QString& name) const;
    Q_INVOKABLE QUrl video(const QString& name) const;
};

} // namespace kivo::screens
