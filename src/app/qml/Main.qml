import QtQuick
import QtQuick.Window
import Kivo.Design
import Kivo.App
import Kivo.Places
import Kivo.Present
import Kivo.Settings

// The one application window: the home screen once the root controller has mounted it, the launch
// overlay over it until the first load settles, and the first-launch welcome page over everything.
Window {
    id: window

    required property RootViewController controller
    required property OnboardingContainer onboarding
    // The settings page's About section: version, gateway, artwork licence, project page.
    property var about: ({})
    // The window's tint; the scene delegate keeps it on the theme's semantic colour 0.
    property color tint: Theme.blue

    // Asks the home screen for a screen by name ("search", "settings", "units", "daily:N", "hourly:N"),
    // or the settings page on its location setting ("settings:location").
    function openScreen(name) {
        if (name === "settings" || name === "units" || name === "settings:location") {
            settings.active = true
            if (name === "units")
                // A Loader's item is typed QObject for qmllint; here it is always the SettingsView.
                settings.item.openUnits() // qmllint disable
            else if (name === "settings:location")
                settings.item.showLocationSetting()
        } else if (name === "search" && window.controller && window.controller.hasMountedHome) {
            window.controller.homeViewModel.showSearch = true
        } else if (home.item && typeof home.item.openScreen === "function")
            home.item.openScreen(name)
        else
            console.info("screen " + name + " is not available yet")
    }

    title: "Weather Kivo"
    color: Theme.background
    minimumWidth: 320
    minimumHeight: 560
    onWidthChanged: Theme.isTablet = width > 700
    Component.onCompleted: {
        Theme.isTablet = width > 700
        Theme.applyControlPalette(window)
    }

    Loader {
        id: home
        anchors.fill: parent
        active: window.controller !== null && window.controller.hasMountedHome
        sourceComponent: Component {
            HomeRoot {
                viewModel: window.controller.homeViewModel
                locationQuestionOpen: window.controller.locationQuestionOpen
                covered: window.controller.launchOverlay.visible
                onLocationAnswered: (granted) => window.controller.answerLocationQuestion(granted)
                onSettingsRequested: settings.active = true
            }
        }
    }

    // The locations screen, over the home screen while the view model asks for it.
    Loader {
        anchors.fill: parent
        active: home.active && window.controller.homeViewModel.showSearch
        sourceComponent: Component {
            LocationsView { viewModel: window.controller.homeViewModel }
        }
    }

    // The settings flow; only its "Done" closes it.
    Loader {
        id: settings
        anchors.fill: parent
        active: false
        sourceComponent: Component {
            SettingsView {
                preferences: window.controller.homeViewModel.preferencesStore
                language: Language.language
                // A string list is a JS array at run time, with map(); qmllint 6.4 sees the C++ list.
                languages: Language.availableLanguages.map( // qmllint disable
                    (code) => ({ code: code, name: Qt.locale(code).nativeLanguageName || code }))
                onLanguageChosen: (code) => Language.language = code
                analyticsConsent: window.onboarding.analyticsConsent
                onAnalyticsConsentToggled: (on) => window.onboarding.analyticsConsent = on
                locationUse: window.controller.locationUse
                onLocationUseToggled: (on) => window.controller.locationUse = on
                onAssistantTapped: window.controller.assistantTapped()
                openMeteoData: window.controller.homeViewModel.favouriteLocations.weatherFromOpenMeteo()
                about: window.about
                onProjectPageTapped: (url) => Qt.openUrlExternally(url)
                onClosed: settings.active = false
            }
        }
    }

    LaunchOverlay {
        visible: window.controller !== null && window.controller.launchOverlay.visible
    }

    WelcomePage {
        visible: window.onboarding.showingWelcome
        onContinued: (consent) => window.onboarding.finishWelcome(consent)
    }

    Connections {
        target: window.controller
        function onScreenRequested(name) { window.openScreen(name) }
    }
}
