#include "symbol_image.h"

#include "present/resource_url.h"

#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace kivo::design {

namespace {
// The path of a qrc: URL, as QFile and QSvgRenderer take it.
QString resourcePath(const QUrl& url) {
    return QLatin1Char(':') + url.path();
}
} // namespace

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickPaintedItem(parent) {
    setImplicitSize(m_size, m_size);
    setAntialiasing(true);
}

QUrl SymbolImage::artworkUrl(const QString& name, bool* isSymbol) {
    if (isSymbol)
        *isSymbol = false;
    // A name, never a path: the artwork folders are the only places looked in.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return {};
    QUrl symbol = present::resourceUrl(present::ResourceKind::symbol, name);
    if (QFile::exists(resourcePath(symbol))) {
        if (isSymbol)
            *isSymbol = true;
        return symbol;
    }
    const QUrl icon = present::resourceUrl(present::ResourceKind::conditionIcon, name);
    return QFile::exists(resourcePath(icon)) ? icon : QUrl();
}

void SymbolImage::setName(const QString& name) {
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    resolve();
}

void SymbolImage::setColor(const QColor& color) {
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SymbolImage::setSize(qreal size) {
    if (qFuzzyCompare(m_size, size))
        return;
    m_size = size;
    setImplicitSize(size, size);
    emit sizeChanged();
    update();
}

void SymbolImage::setTinted(bool tinted) {
    if (m_tinted == tinted)
        return;
    m_tinted = tinted;
    emit tintedChanged();
    update();
}

void SymbolImage::resolve() {
    bool symbol = false;
    const QUrl url = artworkUrl(m_name, &symbol);
    if (url != m_source || symbol != m_isSymbol) {
        m_source = url;
        m_isSymbol = symbol;
        emit sourceChanged();
    }
    update();
}

void SymbolImage::paint(QPainter* painter) {
    if (m_source.isEmpty() || width() <= 0 || height() <= 0)
        return;
    QSvgRenderer renderer(resourcePath(m_source));
    if (!renderer.isValid())
        return;
    // Square artwork, centred in whatever box the item was given.
    const qreal side = std::min(width(), height());
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    if (!m_isSymbol && !m_tinted) {
        renderer.render(painter, target);
        return;
    }
    // Drawn into a layer of its own, then every drawn pixel takes the colour (keeping its coverage), so
    // the artwork's own stroke colour never shows through.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    QImage layer((target.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return;
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), target.size()));
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(QRectF(QPointF(0, 0), target.size()), m_color);
    }
    painter->drawImage(target.topLeft(), layer);
}

} // namespace kivo::design
