#pragma once
// What the home screen shows when it has no page at all, and why: offline at launch (with the offline
// text), the saved places could not be loaded, or no place is known yet.

#include "home/home_view_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kivo::screens {

class HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::home::HomeViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)
    Q_PROPERTY(Reason reason READ reason NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    // "Retry" when trying again can help; empty while the first place is still being looked for.
    Q_PROPERTY(QString retryText READ retryText NOTIFY changed)
    // The symbol of the page indicator's first dot: "location.fill" while location use is authorized.
    Q_PROPERTY(QString firstDotSymbol READ firstDotSymbol NOTIFY changed)

public:
    enum class Reason { none, offline, loadFailed, noPlaceYet };
    Q_ENUM(Reason)

    explicit HomeScreenState(QObject* parent = nullptr);

    home::HomeViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(home::HomeViewModel* viewModel);

    Reason reason() const;
    bool showsEmptyState() const { return reason() != Reason::none; }
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString emptySymbol() const;
    QString retryText() const;
    QString firstDotSymbol() const;

    // Retry: the saved places again, then a refresh of every page.
    Q_INVOKABLE void retry();

signals:
    void viewModelChanged();
    void changed();

private:
    QPointer<home::HomeViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace kivo::screens
