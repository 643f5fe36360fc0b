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

    // Opens a screen the controller was asked for (the settings flow is already open for the settings
    // screens): the units page or the location setting inside it, the locations screen, a detail sheet.
    function openScreen(requested: screen) {
        if (requested.opensUnits)
            // A Loader's item is typed QObject for qmllint; here it is always the SettingsView.
            settings.item.openUnits() // qmllint disable
        else if (requested.opensLocationSetting)
            settings.item.showLocationSetting()
        else if (requested.opensSettings)
            return
        else if (requested.opensSearch && window.controller.hasMountedHome)
            window.controller.homeViewModel.showSearch = true
        else if (home.item)
            home.item.openScreen(requested)
        else
            console.info("screen " + requested.name + " is not available yet")
    }

    title: "Weather Kivo"
    color: Theme.background
    minimumWidth: 320
    minimumHeight: 560
    Component.onCompleted: Theme.applyControlPalette(window)

    // Every screen lays itself out as a tablet's while the window is wide.
    Binding {
        target: Theme
        property: "isTablet"
        value: Theme.isTabletWidth(window.width)
    }

    Loader {
        id: home
        anchors.fill: parent
        active: window.controller !== null && window.controller.hasMountedHome
        sourceComponent: Component {
            HomeRoot {
                viewModel: window.controller.homeViewModel
                locationQuestionOpen: window.controller.locationQuestionOpen
                // The launch overlay, or on a phone the settings or locations screen, hides the whole
                // background: its clips hold still meanwhile.
                covered: window.controller.launchOverlay.visible
                         || (!Theme.isTablet && (settings.active || locations.active))
                onLocationAnswered: (granted) => window.controller.answerLocationQuestion(granted)
                onSettingsRequested: window.controller.settingsOpen = true
            }
        }
    }

    // The locations screen, over the home screen while the view model asks for it.
    Loader {
        id: locations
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
        active: window.controller !== null && window.controller.settingsOpen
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
                onClosed: window.controller.settingsOpen = false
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
        function onScreenRequested(screen) { window.openScreen(screen) }
    }
}
