import QtQuick
import QtQuick.Controls.Basic
import Kivo.HomeModel
import Kivo.Details
import Kivo.Home

// One location page: the offline banner and the fallback-place notice when they apply, then either the loading placeholders or the
// header, hourly card, day list and detail tiles. Pulling the page down asks the home screen to refresh.
Flickable {
    id: root
    required property HomeViewModel viewModel
    required property int pageIndex
    property bool isTablet: false
    property bool refreshing: false
    // How far the page must be pulled past its top to start a refresh.
    readonly property real pullThreshold: 80
    signal refreshRequested()
    signal searchRequested()
    signal hourTapped(int index)
    signal dayTapped(int index)

    objectName: "weatherForecastView"
    contentWidth: width
    contentHeight: column.height + 140
    flickableDirection: Flickable.VerticalFlick
    boundsBehavior: Flickable.DragOverBounds
    clip: false

    onDragEnded: if (contentY < -pullThreshold && !refreshing) refreshRequested()

    HomePageContent {
        id: content
        viewModel: root.viewModel
        pageIndex: root.pageIndex
    }

    BusyIndicator {
        objectName: "refreshIndicator"
        running: root.refreshing
        visible: root.refreshing || root.contentY < -20
        opacity: root.refreshing ? 1 : Math.min(1, -root.contentY / root.pullThreshold)
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.refreshing ? 8 : Math.max(8, -root.contentY / 2 - 16)
        width: 32
        height: 32
        palette.dark: "white"
    }

    Column {
        id: column
        x: MediaStyle.margin
        y: root.refreshing ? 44 : 0
        Behavior on y { NumberAnimation { duration: 200 } }
        width: root.width - 2 * MediaStyle.margin
        spacing: MediaStyle.spacing
        topPadding: 76

        NoInternetBanner {
            width: parent.width
            visible: content.showsNoInternet
            title: content.noInternetTitle
            message: content.noInternetText
            symbol: content.noInternetSymbol
        }

        FallbackPlaceNotice {
            width: parent.width
            visible: content.showsFallbackNotice
            onAllowLocationRequested: root.viewModel.openAppSettings()
            onSearchRequested: root.searchRequested()
        }

        // The loading state: the header shimmering, then placeholder cards and rows. Built only while it
        // shows: a page holds one of them at most for the moment its first weather is on the way, and the
        // pages beside the visible one (built with it at launch and on every swipe) never need theirs.
        Loader {
            width: parent.width
            visible: active
            active: content.showsLoading
            sourceComponent: Column {
                id: placeholders
                // The page's presentation under a name of its own: inside the cards below, `content`
                // would also name the cards' default property.
                readonly property var presentation: content.presentation
                objectName: "loadingPlaceholder"
                width: parent ? parent.width : 0
                spacing: MediaStyle.spacing
                Accessible.role: Accessible.Indicator
                Accessible.name: qsTranslate("Kivo", "Loading Results...")

                CurrentWeatherView {
                    width: parent.width
                    name: content.presentation ? content.presentation.name : ""
                    shimmering: true
                }
                Item { width: 1; height: 24 }
                HourlyForecastCard {
                    width: parent.width
                    strip: placeholders.presentation ? placeholders.presentation.hourly : null
                    loading: true
                }
                WeeklyForecastCard {
                    width: parent.width
                    week: placeholders.presentation ? placeholders.presentation.week : null
                    loading: true
                    iconSpacing: root.isTablet ? 176 : 21
                }
            }
        }

        Column {
            objectName: "pageContent"
            visible: !content.showsLoading && content.hasLocation
            width: parent.width
            spacing: MediaStyle.spacing

            CurrentWeatherView {
                width: parent.width
                name: content.presentation ? content.presentation.name : ""
                temperatureText: content.presentation ? content.presentation.temperatureText : ""
                conditionText: content.presentation ? content.presentation.conditionText : ""
                iconName: content.presentation ? content.presentation.iconName : ""
                highText: content.highText
                lowText: content.lowText
                updatedText: content.updatedText
            }
            Item { width: 1; height: 24 }
            HourlyForecastCard {
                width: parent.width
                strip: content.presentation ? content.presentation.hourly : null
                onHourTapped: index => root.hourTapped(index)
            }
            WeeklyForecastCard {
                width: parent.width
                week: content.presentation ? content.presentation.week : null
                iconSpacing: root.isTablet ? 176 : 21
                onDayTapped: index => root.dayTapped(index)
            }
            TileGrid {
                objectName: "currentTiles"
                width: parent.width
                model: content.presentation ? content.presentation.tiles : null
            }
        }
    }
}
