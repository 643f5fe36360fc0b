import QtQuick
import Kivo.Background
import Kivo.Design
import Kivo.Present
import Kivo.HomeModel
import Kivo.Details
import Kivo.Home

// The home screen: the weather background at the back, the pager of location pages, the page indicator
// with the locations button, the settings button, the saved-locations-full alert and the detail sheets.
// Everything is read from the view model; the screen writes only the visible page, the presentation
// flags and the swipe marker.
FocusScope {
    id: root
    required property HomeViewModel viewModel
    // A window wider than 700 is laid out as a tablet; a tablet wider than tall is in landscape.
    readonly property bool isTablet: Theme.isTabletWidth(width)
    readonly property bool isLandScape: isTablet && width > height
    property bool refreshing: false
    // The whole screen is hidden under something opaque: the background's clips wait.
    property bool covered: false
    // The in-app location question is open over the screen: nothing has been tried yet.
    property bool locationQuestionOpen: false
    // The background at the back: the visible page's still and looping clip.
    property Component background: pageBackground
    // Made when first opened (null until then), and kept; a closed sheet lets go of its view model.
    readonly property Item dailySheet: dailyLoader.item as Item
    readonly property Item hourlySheet: hourlyLoader.item as Item

    // The root presents these (settings has no screen of its own here).
    signal settingsRequested()
    signal searchRequested()

    objectName: "homeView"
    focus: true

    function pageBy(offset) {
        const target = viewModel.activeTabIndex + offset
        if (target >= 0 && target < pages.count)
            viewModel.activeTabIndex = target
    }
    function refresh() {
        if (refreshing || pages.count === 0)
            return
        refreshing = true
        viewModel.startRefresh()
    }
    // The sheets show the page's snapshot as it is now; the models, owned by the script engine, are kept
    // alive by these properties (a typed object property would not hold them).
    property var dailyModel: null
    property var hourlyModel: null
    function openDaily(pageIndex, day) {
        dailyLoader.active = true
        dailyModel = viewModel.makeDailyViewModel(pageIndex, day)
        dailySheet.viewModel = dailyModel
        dailySheet.open()
    }
    function openHourly(pageIndex, hour) {
        hourlyLoader.active = true
        hourlyModel = viewModel.makeHourlyViewModel(pageIndex, hour)
        hourlySheet.viewModel = hourlyModel
        hourlySheet.open()
    }
    function openSearch() {
        viewModel.showSearch = true
        searchRequested()
    }

    readonly property FavouriteLocationsModel pages: viewModel.favouriteLocations

    Keys.onLeftPressed: pageBy(-1)
    Keys.onRightPressed: pageBy(1)
    Keys.onPressed: event => {
        if (event.key === Qt.Key_F5 || (event.key === Qt.Key_R && (event.modifiers & Qt.ControlModifier))) {
            refresh()
            event.accepted = true
        }
    }

    Component.onCompleted: {
        Theme.applyControlPalette(root)
        viewModel.requestLocationAuthorizationIfNeeded()
    }

    Connections {
        target: root.viewModel
        // The refresh's results wait until the indicator has stopped.
        function onRefreshFinished() {
            if (!root.refreshing)
                return
            root.refreshing = false
            root.viewModel.applyPendingWeatherRefresh()
        }
    }

    HomeScreenState {
        id: screenState
        viewModel: root.viewModel
        language: Language
        locationQuestionOpen: root.locationQuestionOpen
    }

    // The visible page's still and looping clip; where no page has a background, the theme's.
    Component {
        id: pageBackground
        BackgroundView {
            pages: root.pages
            currentIndex: root.viewModel.activeTabIndex
            covered: root.covered
            color: Theme.background
        }
    }
    Loader {
        id: backgroundLoader
        objectName: "homeBackground"
        anchors.fill: parent
        sourceComponent: root.background
    }

    // Rebuilt (a new identity) each time a tablet turns to landscape.
    Loader {
        id: pagerLoader
        anchors.fill: parent
        anchors.leftMargin: root.isLandScape ? 120 : 0
        anchors.rightMargin: root.isLandScape ? 120 : 0
        sourceComponent: pagerComponent
    }
    onIsLandScapeChanged: {
        if (isLandScape) {
            pagerLoader.active = false
            pagerLoader.active = true
        }
    }

    Component {
        id: pagerComponent
        ListView {
            id: pager
            objectName: "homePager"
            model: root.pages
            orientation: ListView.Horizontal
            snapMode: ListView.SnapOneItem
            highlightRangeMode: ListView.StrictlyEnforceRange
            highlightMoveDuration: 300
            boundsBehavior: Flickable.StopAtBounds
            // Pages are heavy: keep only the neighbours built.
            cacheBuffer: 0
            // Inset by the landscape padding, the pager would otherwise draw its neighbours' edges into it.
            clip: root.isLandScape
            interactive: count > 1

            function follow() {
                const wanted = root.viewModel.activeTabIndex
                if (wanted >= 0 && wanted < count && currentIndex !== wanted) {
                    // The view model has the last word over a drag that is still settling.
                    userMoving = false
                    currentIndex = wanted
                }
            }
            Component.onCompleted: {
                highlightMoveDuration = 0
                follow()
                highlightMoveDuration = 300
            }
            onCountChanged: follow()
            Connections {
                target: root.viewModel
                function onActiveTabIndexChanged() { pager.follow() }
            }
            // From a finger's drag until the page settles, the pager leads and the view model follows;
            // otherwise (keys, dots, the view model's own changes) the pager follows the view model.
            property bool userMoving: false
            function commit() {
                if (currentIndex >= 0 && currentIndex !== root.viewModel.activeTabIndex)
                    root.viewModel.activeTabIndex = currentIndex
            }
            onDragStarted: {
                userMoving = true
                root.viewModel.markUserSwipe()
            }
            onCurrentIndexChanged: if (userMoving) commit()
            onMovementEnded: {
                if (userMoving)
                    commit()
                userMoving = false
            }

            delegate: WeatherForecastView {
                required property int index
                width: pager.width
                height: pager.height
                viewModel: root.viewModel
                pageIndex: index
                isTablet: root.isTablet
                refreshing: root.refreshing && index === root.viewModel.activeTabIndex
                onRefreshRequested: root.refresh()
                onSearchRequested: root.openSearch()
                onHourTapped: hour => root.openHourly(index, hour)
                onDayTapped: day => root.openDaily(index, day)
            }
        }
    }

    // Settings at the top trailing edge.
    RoundButton {
        objectName: "settingsButton"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 12
        anchors.rightMargin: 16
        glyph: "\u2699"
        accessibleName: qsTranslate("Kivo", "Settings")
        onClicked: root.settingsRequested()
    }

    // The page indicator with the locations button beside it.
    Rectangle {
        id: bottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        height: 76
        // Content scrolling under the bar fades into it, so the dots and the button stay readable.
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.03, 0.06, 0.12, 0) }
            GradientStop { position: 0.45; color: Qt.rgba(0.03, 0.06, 0.12, 0.45) }
            GradientStop { position: 1; color: Qt.rgba(0.03, 0.06, 0.12, 0.7) }
        }
        PageDots {
            objectName: "pageIndicator"
            anchors.centerIn: parent
            count: root.pages.count
            currentIndex: root.viewModel.activeTabIndex
            firstDotSymbol: screenState.firstDotSymbol
            onPageRequested: index => root.viewModel.activeTabIndex = index
        }
        RoundButton {
            objectName: "locationsButton"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            symbol: "list.bullet"
            accessibleName: qsTranslate("Kivo", "Locations")
            onClicked: root.openSearch()
        }
    }

    HomeEmptyView {
        visible: screenState.showsEmptyState
        title: screenState.emptyTitle
        message: screenState.emptyMessage
        image: screenState.emptySymbol
        actionText: screenState.retryText
        busy: screenState.retrying
        showsWaysOut: screenState.offersWaysOut
        onAction: screenState.performAction()
        onLocationsRequested: root.openSearch()
        onSettingsRequested: root.settingsRequested()
    }

    // Above the page indicator, over the pages and the empty state alike.
    TransientMessage {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: bottomBar.height + 16
        text: root.viewModel.transientMessage
    }

    SavedLocationsFullAlert {
        shown: root.viewModel.showSavedLocationLimitAlert
        onDismissed: root.viewModel.showSavedLocationLimitAlert = false
    }

    // The detail sheets are built the first time one is opened. Once a closed sheet has slid away, its
    // pages and the snapshot they show are let go.
    Loader {
        id: dailyLoader
        anchors.fill: parent
        z: 100
        active: false
        sourceComponent: Component {
            DailyView {
                onClosed: root.forceActiveFocus()
                onVisibleChanged: {
                    if (!visible && !opened) {
                        viewModel = null
                        root.dailyModel = null
                    }
                }
            }
        }
    }
    Loader {
        id: hourlyLoader
        anchors.fill: parent
        z: 100
        active: false
        sourceComponent: Component {
            HourlyView {
                onClosed: root.forceActiveFocus()
                onVisibleChanged: {
                    if (!visible && !opened) {
                        viewModel = null
                        root.hourlyModel = null
                    }
                }
            }
        }
    }
}
