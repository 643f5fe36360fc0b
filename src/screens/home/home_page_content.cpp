/*
 * Keeps one pager page in step with the home view model. setViewModel connects the favourites
 * model and the view-model signals to reload and stateChanged. reload copies the favourite at
 * m_pageIndex and feeds it to the presentation this object owns. updateExtremes derives the high
 * and low texts from a location card built from the same page. The connections sit in a fixed
 * array, so they can all be dropped when the view model is replaced or destroyed.
 */
#include "home_page_content.h"

#include "present/language.h"
#include "present/language_manager.h"

namespace kivo::screens {

HomePageContent::HomePageContent(QObject* parent)
    : QObject(parent) {
    // Each of these three can change what showsFallbackNotice reads (the page index, the place,
    // the view model's state), so each one also raises fallbackNoticeChanged.
    for (auto signal : {&HomePageContent::contentChanged, &HomePageContent::stateChanged,
                        &HomePageContent::pageIndexChanged})
        connect(this, signal, this, &HomePageContent::fallbackNoticeChanged);
}

void HomePageContent::setViewModel(home::HomeViewModel* viewModel) {
    if (viewModel == m_viewModel)
        return;
    // The old connections go first, so the previous model's signals can no longer reach reload or
    // stateChanged.
    for (auto& connection : m_connections)
        disconnect(connection);
    // The presentation is rebuilt for each view model. m_page is cleared so that the next reload
    // counts as a change and feeds the new presentation.
    delete m_presentation;
    m_presentation = nullptr;
    m_page.reset();
    m_viewModel = viewModel;
    if (viewModel) {
        // The view model's own language manager is used when it has one; otherwise the shared one
        // is used.
        m_presentation = viewModel->languageManager()
                             ? new home::HomePagePresentation(viewModel->preferences(),
                                                              *viewModel->languageManager(), this)
                             : new home::HomePagePresentation(viewModel->preferences(),
                                                              present::LanguageManager::shared(), this);
        // The extremes are texts too: they follow the header through unit and language changes.
        connect(m_presentation, &home::HomePagePresentation::headerChanged, this,
                &HomePageContent::updateExtremes);
        auto* pages = viewModel->favouriteLocationsModel();
        // Reloads only when the changed rows cover this page. For example, rows 2..4 change and
        // m_pageIndex is 3, so it reloads. Inserts, removals and resets always reload, because
        // they can shift which favourite sits at this index.
        const auto reloadRows = [this](const QModelIndex&, int first, int last) {
            if (m_pageIndex >= first && m_pageIndex <= last)
                reload();
        };
        // Exactly ten connections are made below, which fills m_connections[10].
        int i = 0;
        m_connections[i++] = connect(pages, &QAbstractItemModel::modelReset, this, &HomePageContent::reload);
        m_connections[i++] =
            connect(pages, &QAbstractItemModel::rowsInserted, this, &HomePageContent::reload);
        m_connections[i++] = connect(pages, &QAbstractItemModel::rowsRemoved, this, &HomePageContent::reload);
        m_connections[i++] = connect(pages, &QAbstractItemModel::dataChanged, this,
                                     [reloadRows](const QModelIndex& first, const QModelIndex& last) {
                                         reloadRows({}, first.row(), last.row());
                                     });
        m_connections[i++] =
            connect(viewModel, &home::HomeViewModel::isLoadingChanged, this, &HomePageContent::stateChanged);
        m_connections[i++] = connect(viewModel, &home::HomeViewModel::activeTabIndexChanged, this,
                                     &HomePageContent::stateChanged);
        m_connections[i++] = connect(viewModel, &home::HomeViewModel::shouldShowNoInternetViewChanged, this,
                                     &HomePageContent::stateChanged);
        m_connections[i++] =
            connect(viewModel, &home::HomeViewModel::messageChanged, this, &HomePageContent::stateChanged);
        m_connections[i++] = connect(viewModel, &home::HomeViewModel::isUsingFallbackLocationChanged, this,
                                     &HomePageContent::fallbackNoticeChanged);
        // A destroyed view model resets the page as if null had been set, dropping the
        // presentation and the page.
        m_connections[i++] = connect(viewModel, &QObject::destroyed, this, [this] { setViewModel(nullptr); });
    }
    emit viewModelChanged();
    // reload runs after viewModelChanged, so QML can pick up the new presentation before the
    // content is re-read.
    reload();
    emit stateChanged();
}

void HomePageContent::setPageIndex(int index) {
    if (index == m_pageIndex)
        return;
    m_pageIndex = index;
    emit pageIndexChanged();
    reload();
    emit stateChanged();
}

void HomePageContent::reload() {
    std::optional<home::FavouriteLocation> page =
        m_viewModel ? m_viewModel->favourite(m_pageIndex) : std::nullopt;
    // The page counts as unchanged only when its id, place, weather snapshot and fetch time all
    // compare equal. In that case nothing is fed to the presentation and nothing is emitted.
    const bool same =
        page.has_value() == m_page.has_value() &&
        (!page || (page->id == m_page->id && page->location == m_page->location &&
                   page->weatherData == m_page->weatherData && page->updatedAt == m_page->updatedAt));
    if (same)
        return;
    m_page = std::move(page);
    // A page with a place but no snapshot yet is presented from a default WeatherData. The current
    // time comes from the view model.
    if (m_presentation && m_page)
        m_presentation->setPage(m_page->weatherData.value_or(WeatherData{}), m_page->location,
                                m_viewModel->currentTime());
    // updateExtremes may emit contentChanged on its own, so one reload can announce content twice.
    updateExtremes();
    emit contentChanged();
}

void HomePageContent::updateExtremes() {
    // The old texts are kept so that contentChanged fires only on a real change. This matters
    // because every headerChanged also lands here.
    const QString high = m_high, low = m_low;
    if (m_viewModel && m_page) {
        const home::LocationCard card = home::LocationCard::make(
            m_viewModel->preferences(), m_page->weatherData.value_or(WeatherData{}), m_page->location, false);
        m_high = card.high;
        m_low = card.low;
    } else {
        m_high.clear();
        m_low.clear();
    }
    if (high != m_high || low != m_low)
        emit contentChanged();
}

QString HomePageContent::updatedText() const {
    // With no snapshot there is no update time, even when the page already has its place.
    if (!m_viewModel || !m_page || !m_page->weatherData)
        return {};
    return home::lastUpdatedText(m_page->updatedAt, m_viewModel->currentTime());
}

bool HomePageContent::showsLoading() const {
    // Only the pager's active page shows loading, and only once that page has a place.
    return m_viewModel && m_viewModel->isLoading() && m_pageIndex == m_viewModel->activeTabIndex() &&
           hasLocation();
}

bool HomePageContent::showsNoInternet() const {
    return m_viewModel && (m_viewModel->isOfflineOnRefresh() || m_viewModel->shouldShowNoInternetView());
}

QString HomePageContent::noInternetTitle() const {
    // Without a view model, the title falls back to the translated default and the symbol to that
    // of a default NoInternetMessage.
    return m_viewModel ? m_viewModel->message().title() : present::translate("No internet connection");
}

QString HomePageContent::noInternetText() const {
    return m_viewModel ? m_viewModel->noInternetText() : QString();
}

QString HomePageContent::noInternetSymbol() const {
    return m_viewModel ? m_viewModel->message().symbol() : home::NoInternetMessage{}.symbol();
}

bool HomePageContent::showsFallbackNotice() const {
    // The fallback place is always the first page.
    return m_viewModel && m_pageIndex == 0 && m_viewModel->isUsingFallbackLocation() && hasLocation();
}

} // namespace kivo::screens
