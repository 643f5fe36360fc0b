#pragma once
// Loading the app's QML modules in a test: the statically linked modules are imported as plugins (their
// files sit where the engine looks without being told), and items are looked up by objectName.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Kivo_HomeModelPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_DetailsPlugin)
Q_IMPORT_QML_PLUGIN(Kivo_DesignPlugin)

namespace kivo::test {

// A phone-sized window showing `url` (or inline QML) with the given required properties.
inline std::unique_ptr<QQuickView> showQml(const QUrl& url, const QVariantMap& properties = {},
                                           QSize size = {390, 844}) {
    auto view = std::make_unique<QQuickView>();
    view->setInitialProperties(properties);
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->resize(size);
    view->setSource(url);
    if (view->status() != QQuickView::Ready) {
        for (const auto& error : view->errors())
            qWarning().noquote() << error.toString();
        return nullptr;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// Every item named `name` under `root` in the visual tree (delegates of views and repeaters included,
// which have no QObject parent to be found through).
inline QList<QQuickItem*> allIn(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root)
        return found;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (child->objectName() == name)
            found << child;
        found << allIn(child, name);
    }
    return found;
}

inline QQuickItem* findIn(QQuickItem* root, const QString& name) {
    const auto found = allIn(root, name);
    return found.isEmpty() ? nullptr : found.first();
}

inline QQuickItem* findItem(QQuickView& view, const char* name) {
    QQuickItem* root = view.rootObject();
    if (root && root->objectName() == QLatin1String(name))
        return root;
    return findIn(root, QLatin1String(name));
}

// Every item named `name` that is visible on screen (its own and every ancestor's visibility).
inline QList<QQuickItem*> visibleItems(QQuickView& view, const QString& name) {
    QList<QQuickItem*> found;
    const auto all = allIn(view.rootObject(), name);
    for (QQuickItem* item : all)
        if (item->isVisible())
            found << item;
    return found;
}

// The centre of an item in window coordinates.
inline QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A finger drag from `from` by `delta`, in small steps so flickables see a real drag.
inline void drag(QQuickView& view, QPoint from, QPoint delta, int steps = 12) {
    QTest::mousePress(&view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(&view, from + delta * i / steps, 16);
    }
    QTest::mouseRelease(&view, Qt::LeftButton, {}, from + delta, 16);
}

} // namespace kivo::test
