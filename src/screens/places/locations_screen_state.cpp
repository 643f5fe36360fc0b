/*
 * Drives the locations screen from the home view model. It forwards the search text to the view
 * model, chooses which content the screen shows, turns search results into QML maps, and maps list
 * rows to favourites. updateContent is the only place m_content changes, and it clears the view
 * model's search whenever the saved list comes back. Rows below firstSavedRow belong to the device
 * position and are refused by the row actions. resultsChanged, listChanged and contentChanged each
 * tell QML which group of properties to read again.
 */
#include "locations_screen_state.h"

#include "home/search_result_label.h"

namespace kivo::screens {

LocationsScreenState::LocationsScreenState(QObject* parent)
    : QObject(parent) {}

void LocationsScreenState::setViewModel(home::HomeViewModel* viewModel) {
    if (viewModel == m_viewModel)
        return;
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewModel = viewModel;
    if (viewModel) {
        using VM = home::HomeViewModel;
        // The keyword and the no-results flag feed the content choice; the keyword and the results
        // feed the result list.
        for (auto signal : {&VM::searchKeywordChanged, &VM::shouldShowNoResultsChanged})
            m_connections << connect(viewModel, signal, this, &LocationsScreenState::updateContent);
        for (auto signal : {&VM::searchKeywordChanged, &VM::searchResultsChanged})
            m_connections << connect(viewModel, signal, this, &LocationsScreenState::resultsChanged);
        m_connections << connect(viewModel, &VM::locationAuthorizationChanged, this,
                                 &LocationsScreenState::listChanged);
        auto* pages = viewModel->favouriteLocationsModel();
        // The lambda drops the model signals' arguments, since listChanged takes none.
        const auto listChanged = [this] { emit this->listChanged(); };
        m_connections << connect(pages, &QAbstractItemModel::modelReset, this, listChanged);
        m_connections << connect(pages, &QAbstractItemModel::rowsInserted, this, listChanged);
        m_connections << connect(pages, &QAbstractItemModel::rowsRemoved, this, listChanged);
        m_connections << connect(pages, &QAbstractItemModel::dataChanged, this, listChanged);
    }
    emit viewModelChanged();
    emit resultsChanged();
    emit listChanged();
    // The screen opens on the saved list, which starts from a clean search.
    m_content = Content::UseCurrentLocation;
    updateContent();
}

void LocationsScreenState::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // The view model searches first, so updateContent reads its new keyword.
    if (m_viewModel)
        m_viewModel->search(text);
    updateContent();
}

void LocationsScreenState::setSearchActive(bool active) {
    if (active == m_searchActive)
        return;
    m_searchActive = active;
    emit searchActiveChanged();
    updateContent();
}

LocationsScreenState::Content LocationsScreenState::content() const {
    return m_content;
}

void LocationsScreenState::updateContent() {
    const auto shown = m_viewModel
                           ? home::searchContent(m_searchActive, m_searchText, m_viewModel->searchKeyword(),
                                                 m_viewModel->shouldShowNoResults())
                           : home::SearchContent::savedLocations;
    // Content mirrors home::SearchContent by integer value, so both enums must list their values
    // in the same order.
    const auto content = Content(int(shown));
    if (content == m_content)
        return;
    // m_content is set before clearSearch, so any re-entry through the connected view-model
    // signals finds no change and returns.
    m_content = content;
    // Each time the saved list comes back, the last search is forgotten.
    if (content == Content::SavedLocations && m_viewModel)
        m_viewModel->clearSearch();
    emit contentChanged();
}

QVariantList LocationsScreenState::results() const {
    QVariantList list;
    // No results object means no search has run. An empty list still counts as having results in
    // hasResults.
    if (!m_viewModel || !m_viewModel->searchResults())
        return list;
    for (const auto& label :
         home::searchResultLabels(*m_viewModel->searchResults(), m_viewModel->searchKeyword()))
        list.append(QVariantMap{{QStringLiteral("leading"), label.leading},
                                {QStringLiteral("matching"), label.matching},
                                {QStringLiteral("city"), label.city},
                                {QStringLiteral("area"), label.area},
                                {QStringLiteral("region"), label.region}});
    return list;
}

bool LocationsScreenState::hasResults() const {
    return m_viewModel && m_viewModel->searchResults().has_value();
}

bool LocationsScreenState::showsUseCurrentLocationRow() const {
    // The row shows with no view model, with no pages, or while location use is not authorized.
    return !m_viewModel || m_viewModel->favouriteLocations().empty() || !m_viewModel->isLocationAuthorized();
}

bool LocationsScreenState::showsCurrentLocationCard() const {
    // The card needs authorization and a first page that already has its place record.
    return m_viewModel && m_viewModel->isLocationAuthorized() && !m_viewModel->favouriteLocations().empty() &&
           m_viewModel->favouriteLocations().front().location.has_value();
}

int LocationsScreenState::firstSavedRow() const {
    // The device position's page is never among the saved cards, whether or not it has its record yet.
    return m_viewModel && m_viewModel->isLocationAuthorized() ? 1 : 0;
}

void LocationsScreenState::addResult(int index) {
    if (m_viewModel)
        m_viewModel->addSearchResult(index);
}

void LocationsScreenState::openCurrentLocation() {
    if (!m_viewModel)
        return;
    m_viewModel->closeLocations();
    m_viewModel->setActiveTabIndex(0);
}

void LocationsScreenState::openSaved(int row) {
    // Rows below firstSavedRow belong to the device position's page and are refused.
    if (!m_viewModel || row < firstSavedRow())
        return;
    if (const auto page = m_viewModel->favourite(row)) {
        m_viewModel->selectFavourite(page->id);
        m_viewModel->closeLocations();
    }
}

void LocationsScreenState::deleteSaved(int row) {
    if (!m_viewModel || row < firstSavedRow())
        return;
    const auto page = m_viewModel->favourite(row);
    if (!page)
        return;
    // A page whose place has no id passes an empty optional to removeFavourite.
    std::optional<QString> id;
    if (page->location && page->location->id)
        id = QString::fromStdString(*page->location->id);
    m_viewModel->removeFavourite(id);
}

void LocationsScreenState::reachedEnd() {
    // Called when the list is scrolled to its end, to ask the view model for more saved places.
    if (m_viewModel)
        m_viewModel->loadMoreSavedLocations();
}

void LocationsScreenState::close() {
    if (m_viewModel)
        m_viewModel->closeLocations();
}

} // namespace kivo::screens
