#pragma once
// What one location page of the home pager shows, kept in step with its page of the home view model: the
// presentation (header, hourly strip, day list, tiles) and the page's states — the no-internet banner,
// the fallback-place notice, the loading placeholder, the content. The page only lays these out.

#include "home/home_view_model.h"
#include "home/page_presentation.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kivo::screens {

class HomePageContent : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivo::home::HomeViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(int pageIndex READ pageIndex WRITE setPageIndex NOTIFY pageIndexChanged)
    Q_PROPERTY(kivo::home::HomePagePresentation* presentation READ presentation NOTIFY viewModelChanged)
    Q_PROPERTY(bool hasLocation READ hasLocation NOTIFY contentChanged)
    Q_PROPERTY(bool hasWeather READ hasWeather NOTIFY contentChanged)
    // The first day's extremes ("21°", "12°"), else the place record's; "°" when neither is known.
    Q_PROPERTY(QString highText READ highText NOTIFY contentChanged)
    Q_PROPERTY(QString lowText READ lowText NOTIFY contentChanged)
    // When the page's weather was fetched, once that is over an hour ago; empty otherwise.
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY contentChanged)
    // Loading placeholders: the view model is loading, this is the visible page and it has a place.
    Q_PROPERTY(bool showsLoading READ showsLoading NOTIFY stateChanged)
    // Offline on refresh, or the view model says so; shown above whatever content the page has.
    Q_PROPERTY(bool showsNoInternet READ showsNoInternet NOTIFY stateChanged)
    Q_PROPERTY(QString noInternetTitle READ noInternetTitle NOTIFY stateChanged)
    Q_PROPERTY(QString noInternetText READ noInternetText NOTIFY stateChanged)
    Q_PROPERTY(QString noInternetSymbol READ noInternetSymbol NOTIFY stateChanged)
    // This page is the fallback place (location use refused, nothing saved): it says so, with the ways
    // to a place of the user's own.
    Q_PROPERTY(bool showsFallbackNotice READ showsFallbackNotice NOTIFY fallbackNoticeChanged)

public:
    explicit HomePageContent(QObject* parent = nullptr);

    home::HomeViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(home::HomeViewModel* viewModel);
    int pageIndex() const { return m_pageIndex; }
    void setPageIndex(int index);
    home::HomePagePresentation* presentation() const { return m_presentation; }

    bool hasLocation() const { return m_page && m_page->location.has_value(); }
    bool hasWeather() const { return m_page && m_page->weatherData.has_value(); }
    QString highText() const { return m_high; }
    QString lowText() const { return m_low; }
    QString updatedText() const;
    bool showsLoading() const;
    bool showsNoInternet() const;
    QString noInternetTitle() const;
    QString noInternetText() const;
    QString noInternetSymbol() const;
    bool showsFallbackNotice() const;

signals:
    void viewModelChanged();
    void pageIndexChanged();
    void contentChanged();
    void stateChanged();
    void fallbackNoticeChanged();

private:
    // Reads the page again; the presentation is rebuilt only when the page's place or snapshot changed.
    void reload();
    void updateExtremes();

    QPointer<home::HomeViewModel> m_viewModel;
    int m_pageIndex = -1;
    home::HomePagePresentation* m_presentation = nullptr;
    std::optional<home::FavouriteLocation> m_page;
    QString m_high;
    QString m_low;
    QMetaObject::Connection m_connections[10];
};

} // namespace kivo::screens
