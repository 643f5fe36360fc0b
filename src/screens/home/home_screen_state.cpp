/*
 * Works out what the home screen shows when it has no page. reason() ranks the possible causes,
 * and each text, symbol and button is a switch over it, so they all move together on the one
 * changed signal. Retry state is kept here: retry() freezes the current reason, lowers the load
 * alert and reloads the saved places. The retry ends on the reload callback, on a raised alert, or
 * when the first page arrives, whichever comes first. setViewModel and setLanguage rewire their
 * sources to changed, so QML re-reads every property on any relevant change.
 */
#include "home_screen_state.h"

#include "present/language.h"

namespace kivo::screens {

HomeScreenState::HomeScreenState(QObject* parent)
    : QObject(parent) {}

void HomeScreenState::setLanguage(present::LanguageObject* language) {
    if (language == m_language)
        return;
    // The old language is disconnected first, so it can no longer fire changed after being
    // replaced.
    disconnect(m_languageConnection);
    m_language = language;
    if (language)
        m_languageConnection =
            connect(language, &present::LanguageObject::languageChanged, this, &HomeScreenState::changed);
    emit languageChanged();
    emit changed();
}

void HomeScreenState::setViewModel(home::HomeViewModel* viewModel) {
    if (viewModel == m_viewModel)
        return;
    // The old view model's connections are dropped before the pointer moves on.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_viewModel = viewModel;
    if (viewModel) {
        using VM = home::HomeViewModel;
        for (auto signal : {&VM::isLoadingChanged, &VM::shouldShowNoInternetViewChanged,
                            &VM::showLocationsViewAlertChanged, &VM::hasCompletedInitialWeatherLoadChanged,
                            &VM::locationAuthorizationChanged, &VM::hasNoPlacesChanged})
            m_connections << connect(viewModel, signal, this, &HomeScreenState::changed);
        m_connections << connect(viewModel->favouriteLocationsModel(),
                                 &home::FavouriteLocationsModel::countChanged, this,
                                 &HomeScreenState::changed);
        // A destroyed view model also raises changed, so every property is read again.
        m_connections << connect(viewModel, &QObject::destroyed, this, &HomeScreenState::changed);
        // A retry ends when the list fails again (the alert is raised anew) or pages arrive.
        m_connections << connect(viewModel, &VM::showLocationsViewAlertChanged, this, [this] {
            // Only a raised alert ends the retry. The lowering that retry() itself causes passes
            // through this check.
            if (m_viewModel && m_viewModel->showLocationsViewAlert())
                finishRetry();
        });
        m_connections << connect(viewModel->favouriteLocationsModel(),
                                 &home::FavouriteLocationsModel::countChanged, this, [this] {
                                     // Any page arriving ends the retry, however it arrived.
                                     if (m_viewModel && m_viewModel->favouriteLocationsModel()->count() > 0)
                                         finishRetry();
                                 });
    }
    // A retry begun against a previous view model never carries over.
    m_retrying = false;
    emit viewModelChanged();
    emit changed();
}

HomeScreenState::Reason HomeScreenState::reason() const {
    // The order of the checks decides the reason. Any page means none; after that come the open
    // question, a running retry's frozen reason, offline, a failed load, nothing to show, and
    // finally still looking. For example, offline with the alert raised reads offline.
    if (!m_viewModel || m_viewModel->favouriteLocationsModel()->count() > 0)
        return Reason::none;
    // Nothing the user could act on has happened yet: the question decides what is loaded.
    if (m_locationQuestionOpen)
        return Reason::noPlaceYet;
    if (m_retrying)
        return m_retryReason;
    // Offline first: it explains a failed load too, and says what to do about it.
    if (m_viewModel->isOfflineAtLaunch() || m_viewModel->shouldShowNoInternetView())
        return Reason::offline;
    if (m_viewModel->showLocationsViewAlert())
        return Reason::loadFailed;
    if (m_viewModel->hasNoPlaces())
        return Reason::noPlaces;
    return Reason::noPlaceYet;
}

QString HomeScreenState::emptyTitle() const {
    switch (reason()) {
    case Reason::offline:
        return present::translate("No internet connection");
    case Reason::loadFailed:
        return present::translate("An error occurred");
    case Reason::noPlaces:
        return present::translate("No place to show yet");
    case Reason::noPlaceYet:
        return present::translate("Checking conditions...");
    case Reason::none:
        break;
    }
    return {};
}

QString HomeScreenState::emptyMessage() const {
    switch (reason()) {
    case Reason::offline:
        // This case is reached only when reason() is not none, which needs a view model, so
        // m_viewModel is set here.
        return m_viewModel->noInternetText();
    case Reason::loadFailed:
        return present::translate("Please try again. If the error persists, contact our support.");
    case Reason::noPlaces:
        // The message depends on authorization: with location use allowed the position was not
        // found; without it, settings are offered as well.
        return m_viewModel->isLocationAuthorized()
                   ? present::translate("Your location could not be found. Search for a city to see its "
                                        "weather.")
                   : present::translate("Search for a city to see its weather, or allow location use in "
                                        "Settings.");
    case Reason::noPlaceYet:
        return present::translate("Getting the latest forecast for your locations");
    case Reason::none:
        break;
    }
    return {};
}

QString HomeScreenState::emptySymbol() const {
    switch (reason()) {
    case Reason::offline:
        return QStringLiteral("wifi.exclamationmark");
    case Reason::loadFailed:
        return QStringLiteral("exclamationmark.triangle");
    case Reason::noPlaces:
        return QStringLiteral("magnifyingglass");
    case Reason::noPlaceYet:
        return QStringLiteral("cloud.sun");
    case Reason::none:
        break;
    }
    return {};
}

QString HomeScreenState::retryText() const {
    // There is no button for none or noPlaceYet, nor while a retry runs.
    if (!offersWaysOut() || m_retrying)
        return {};
    return reason() == Reason::noPlaces ? present::translate("Search for a city")
                                        : present::translate("Retry");
}

bool HomeScreenState::offersWaysOut() const {
    const Reason why = reason();
    // noPlaceYet is left out because nothing has failed yet.
    return why == Reason::offline || why == Reason::loadFailed || why == Reason::noPlaces;
}

void HomeScreenState::setLocationQuestionOpen(bool open) {
    if (open == m_locationQuestionOpen)
        return;
    m_locationQuestionOpen = open;
    emit changed();
}

QString HomeScreenState::firstDotSymbol() const {
    return m_viewModel && m_viewModel->isLocationAuthorized() ? QStringLiteral("location.fill") : QString();
}

void HomeScreenState::retry() {
    // A second call while one retry runs is ignored, so the signals and callbacks of two retries
    // never interleave.
    if (!m_viewModel || m_retrying)
        return;
    // The reason is captured before the alert is lowered below, since lowering it would change
    // what reason() returns.
    m_retryReason = reason();
    m_retrying = true;
    emit changed();
    // Lowered first, so that a failure of this retry raises the alert anew and ends it.
    m_viewModel->setShowLocationsViewAlert(false);
    // The callback holds a QPointer, so it does nothing if this object is gone by the time the
    // load finishes.
    m_viewModel->loadSavedLocations([self = QPointer<HomeScreenState>(this)] {
        if (self)
            self->finishRetry();
    });
}

void HomeScreenState::performAction() {
    if (!m_viewModel)
        return;
    // Loading again would bring the same nothing: a place of the user's own is what is missing.
    if (reason() == Reason::noPlaces)
        m_viewModel->setShowSearch(true);
    else
        retry();
}

void HomeScreenState::finishRetry() {
    // The callback, the alert and the page count can each end a retry; the first to arrive does,
    // and the rest find m_retrying false and return.
    if (!m_retrying)
        return;
    m_retrying = false;
    emit changed();
}

} // namespace kivo::screens
