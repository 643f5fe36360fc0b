#pragma once
// What the home screen shows when it has no page at all, and why: offline at launch (with the offline
// text), the saved places could not be loaded, nothing to show although everything was loaded (no
// position, nothing saved), or no place is known yet. The first three offer the ways on (Retry or
// "Search for a city", the locations screen, settings) and a retry shows progress while it runs; while
// the location question is open nothing has been tried yet, so nothing there reads as a problem.

#include "home/home_view_model.h"
#include "language_object.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace kivo::screens {

class HomeScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::home::HomeViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    // The language the texts are in (the engine's `Language`): they are read again when it changes.
    Q_PROPERTY(kivo::present::LanguageObject* language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY changed)
    Q_PROPERTY(Reason reason READ reason NOTIFY changed)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(QString emptySymbol READ emptySymbol NOTIFY changed)
    // "Retry" when trying again can help, "Search for a city" when a place of the user's own is what is
    // missing; empty while the first place is still being looked for and while a retry runs.
    Q_PROPERTY(QString retryText READ retryText NOTIFY changed)
    // A retry started here is under way: the page stays as it was, with progress in place of the button.
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    // The problem pages also lead to the locations screen and to settings.
    Q_PROPERTY(bool offersWaysOut READ offersWaysOut NOTIFY changed)
    // The in-app location question is open over the screen (first launch).
    Q_PROPERTY(
        bool locationQuestionOpen READ locationQuestionOpen WRITE setLocationQuestionOpen NOTIFY changed)
    // The symbol of the page indicator's first dot: "location.fill" while location use is authorized.
    Q_PROPERTY(QString firstDotSymbol READ firstDotSymbol NOTIFY changed)

public:
    enum class Reason { none, offline, loadFailed, noPlaces, noPlaceYet };
    Q_ENUM(Reason)

    explicit HomeScreenState(QObject* parent = nullptr);

    home::HomeViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(home::HomeViewModel* viewModel);
    present::LanguageObject* language() const { return m_language; }
    void setLanguage(present::LanguageObject* language);

    Reason reason() const;
    bool showsEmptyState() const { return reason() != Reason::none; }
    QString emptyTitle() const;
    QString emptyMessage() const;
    QString emptySymbol() const;
    QString retryText() const;
    bool retrying() const { return m_retrying && showsEmptyState(); }
    bool offersWaysOut() const;
    bool locationQuestionOpen() const { return m_locationQuestionOpen; }
    void setLocationQuestionOpen(bool open);
    QString firstDotSymbol() const;

    // Retry: the saved places again, then a refresh of every page. Ignored while one runs.
    Q_INVOKABLE void retry();
    // The page's button: the locations screen when there are no places, else retry().
    Q_INVOKABLE void performAction();

signals:
    void viewModelChanged();
    void languageChanged();
    void changed();

private:
    void finishRetry();

    QPointer<home::HomeViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    QPointer<present::LanguageObject> m_language;
    QMetaObject::Connection m_languageConnection;
    bool m_locationQuestionOpen = false;
    bool m_retrying = false;
    // What the page showed when the retry started; it keeps showing that until the retry ends.
    Reason m_retryReason = Reason::none;
};

} // namespace kivo::screens
