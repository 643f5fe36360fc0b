#pragma once
// An interface symbol or condition icon of the app's artwork, drawn at any size (`SymbolImage` of module
// "Kivo.Design"):
//
//   SymbolImage { name: "cloud.sun"; color: Theme.label; size: 24 }
//
// A name among the interface symbols (resources/symbols) is drawn in `color`; a name among the condition
// icons (resources/icons) keeps its own colours, which carry meaning (sun yellow, rain blue), unless
// `tinted` is set. The artwork is vector, so it is drawn for the window's pixel ratio and stays sharp.

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace kivo::design {

class SymbolImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool tinted READ tinted WRITE setTinted NOTIFY tintedChanged)
    // The artwork the name resolved to; empty when there is none of that name.
    Q_PROPERTY(QUrl source READ source NOTIFY sourceChanged)
    Q_PROPERTY(bool isSymbol READ isSymbol NOTIFY sourceChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    bool tinted() const { return m_tinted; }
    void setTinted(bool tinted);
    QUrl source() const { return m_source; }
    bool isSymbol() const { return m_isSymbol; }

    void paint(QPainter* painter) override;

    // The artwork of a name: the symbol of that name, else the condition icon; empty for neither.
    static QUrl artworkUrl(const QString& name, bool* isSymbol = nullptr);

signals:
    void nameChanged();
    void colorChanged();
    void sizeChanged();
    void tintedChanged();
    void sourceChanged();

private:
    void resolve();

    QString m_name;
    QColor m_color = Qt::white;
    qreal m_size = 24;
    bool m_tinted = false;
    QUrl m_source;
    bool m_isSymbol = false;
};

} // namespace kivo::design
