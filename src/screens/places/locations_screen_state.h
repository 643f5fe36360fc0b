#pragma once
// The locations screen's own state: the search text and whether the search field is active. Everything
// else is the home view model's; this object works out which block the screen shows, splits the result
// labels and turns the screen's taps and swipes into view-model operations.

#include "home/home_view_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kivo::screens {

class LocationsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::home::HomeViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searchActive READ searchActive WRITE setSearchActive NOTIFY searchActiveChanged)
    Q_PROPERTY(Content content READ content NOTIFY contentChanged)
    // One entry per search result, in the order received: {leading, matching, city, area, region}.
    Q_PROPERTY(QVariantList results READ results NOTIFY resultsChanged)
    Q_PROPERTY(bool hasResults READ hasResults NOTIFY resultsChanged)
    // The saved list starts with the device position's card (instead of the "Use Current Location" row)
    // while location use is authorized; the rows of the pages model before firstSavedRow are not saved
    // places.
    Q_PROPERTY(bool showsUseCurrentLocationRow READ showsUseCurrentLocationRow NOTIFY listChanged)
    Q_PROPERTY(bool showsCurrentLocationCard READ showsCurrentLocationCard NOTIFY listChanged)
    Q_PROPERTY(int firstSavedRow READ firstSavedRow NOTIFY listChanged)

public:
    // In the order of home::SearchContent; upper-case so QML can name them.
    enum class Content { SavedLocations, TypeMore, Searching, Suggestions, UseCurrentLocation };
    Q_ENUM(Content)

    explicit LocationsScreenState(QObject* parent = nullptr);

    home::HomeViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(home::HomeViewModel* viewModel);
    QString searchText() const { return m_searchText; }
    // Every change is handed to the view model's search, which debounces it and applies the length rule.
    void setSearchText(const QString& text);
    bool searchActive() const { return m_searchActive; }
    void setSearchActive(bool active);

    Content content() const;
    QVariantList results() const;
    bool hasResults() const;
    bool showsUseCurrentLocationRow() const;
    bool showsCurrentLocationCard() const;
    int firstSavedRow() const;

    // The result at `index` is saved; the view model closes the screen once that succeeds.
    Q_INVOKABLE void addResult(int index);
    // The device position's card: back to its page.
    Q_INVOKABLE void openCurrentLocation();
    // A saved place's card (a row of the pages model): its page becomes the visible one.
    Q_INVOKABLE void openSaved(int row);
    // Swipe-to-delete or the Delete key on a saved card: the place is deleted by its gateway id; a page
    // without a place record has nothing to delete.
    Q_INVOKABLE void deleteSaved(int row);
    // The last saved card came on screen.
    Q_INVOKABLE void reachedEnd();
    Q_INVOKABLE void close();

signals:
    void viewModelChanged();
    void searchTextChanged();
    void searchActiveChanged();
    void contentChanged();
    void resultsChanged();
    void listChanged();

private:
    void updateContent();

    QPointer<home::HomeViewModel> m_viewModel;
    QList<QMetaObject::Connection> m_connections;
    QString m_searchText;
    bool m_searchActive = false;
    Content m_content = Content::SavedLocations;
};

} // namespace kivo::screens
