import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design
import Kivo.HomeModel
import Kivo.Places

// The locations screen, shown while the view model's showSearch is true: full screen on a phone, a
// centred sheet on a tablet. Its own state is the search text and whether the field is active; every
// rule and action is the screen state's or the view model's.
FocusScope {
    id: root

    required property HomeViewModel viewModel
    readonly property LocationsScreenState screen: screenState

    objectName: "locationsView"
    Component.onCompleted: Theme.applyControlPalette(root)
    focus: true

    LocationsScreenState {
        id: screenState
        viewModel: root.viewModel
        searchText: field.text
        searchActive: field.activeFocus
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.isTablet ? Qt.rgba(0, 0, 0, 0.4) : Theme.background
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: sheet
        anchors.centerIn: parent
        width: Theme.isTablet ? Math.min(parent.width - 96, 560) : parent.width
        height: Theme.isTablet ? Math.min(parent.height - 96, 820) : parent.height
        radius: Theme.isTablet ? 20 : 0
        color: Theme.background
        clip: true

        // Navigation bar: the large title and the close button.
        Item {
            id: bar
            width: parent.width
            height: 100
            Text {
                objectName: "locationsTitle"
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                text: qsTranslate("Kivo", "Locations")
                font: Theme.largeTitle
                color: Theme.label
            }
            Rectangle {
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.top: parent.top
                anchors.topMargin: 16
                width: 32
                height: 32
                radius: 16
                color: closeArea.pressed ? Qt.darker(Theme.fill, 1.2) : Theme.fill
                Accessible.role: Accessible.Button
                Accessible.name: qsTranslate("Kivo", "Close")
                Accessible.onPressAction: screenState.close()
                SymbolImage {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 14
                    color: Theme.secondaryLabel
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    onClicked: screenState.close()
                }
            }
        }

        // The search field; "Cancel" leaves it.
        Item {
            id: searchBar
            anchors.top: bar.bottom
            width: parent.width
            height: 52
            Rectangle {
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: cancel.visible ? cancel.left : parent.right
                anchors.rightMargin: cancel.visible ? 8 : 16
                anchors.verticalCenter: parent.verticalCenter
                height: 38
                radius: 10
                color: Theme.fill
                SymbolImage {
                    id: glass
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "magnifyingglass"
                    size: 16
                    color: Theme.secondaryLabel
                }
                TextField {
                    id: field
                    objectName: "searchField"
                    anchors.left: glass.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: qsTranslate("Kivo", "Search for a city")
                    placeholderTextColor: Theme.secondaryLabel
                    color: Theme.label
                    font: Theme.body
                    background: null
                    Keys.onEscapePressed: cancel.leave()
                }
            }
            Text {
                id: cancel
                objectName: "cancelSearch"
                visible: field.activeFocus
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("Kivo", "Cancel")
                font: Theme.body
                color: Theme.tint
                function leave() {
                    field.text = ""
                    field.focus = false
                    savedList.forceActiveFocus()
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -8
                    onClicked: cancel.leave()
                }
            }
        }

        Item {
            id: content
            anchors.top: searchBar.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            // The saved places, the device position's card first while location use is authorized.
            ListView {
                id: savedList
                objectName: "savedList"
                anchors.fill: parent
                visible: screenState.content === LocationsScreenState.SavedLocations
                clip: true
                keyNavigationEnabled: true
                model: root.viewModel.favouriteLocations
                header: UseCurrentLocationRow {
                    width: savedList.width
                    height: screenState.showsUseCurrentLocationRow ? implicitHeight : 0
                    visible: screenState.showsUseCurrentLocationRow
                    onActivated: root.viewModel.useCurrentLocation()
                }
                footer: Item {
                    objectName: "loadingMoreRow"
                    width: savedList.width
                    height: root.viewModel.isLoadingMoreSavedLocations ? 56 : 12
                    BusyIndicator {
                        anchors.centerIn: parent
                        visible: root.viewModel.isLoadingMoreSavedLocations
                        running: visible
                        width: 32
                        height: 32
                    }
                }
                delegate: SwipeDelegate {
                    id: row
                    required property int index
                    required property string pageId
                    required property bool hasLocation
                    required property string name
                    required property string cardTime
                    required property string cardIcon
                    required property string cardTemperature
                    required property string cardHigh
                    required property string cardLow
                    required property url cardImage
                    readonly property bool isDeviceCard: index < screenState.firstSavedRow
                    readonly property bool shown: !isDeviceCard || screenState.showsCurrentLocationCard

                    objectName: isDeviceCard ? "currentLocationCard" : "savedCard" + (index - screenState.firstSavedRow)
                    width: savedList.width
                    height: shown ? 112 : 0
                    visible: shown
                    padding: 0
                    topInset: 0
                    bottomInset: 0
                    // The swipe container stays clear so the card's own shape shows.
                    background: Item {}
                    swipe.enabled: !isDeviceCard
                    swipe.right: Rectangle {
                        objectName: "deleteButton"
                        width: 96
                        height: row.height - 12
                        y: 6
                        anchors.right: parent.right
                        anchors.rightMargin: 15
                        radius: 22
                        color: "#ff3b30"
                        Text {
                            anchors.centerIn: parent
                            text: qsTranslate("Kivo", "Delete")
                            font: Theme.bodySemibold
                            color: "white"
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: row.deleteCard()
                        }
                    }
                    contentItem: Item {
                        SavedLocationCard {
                            x: 15
                            y: 6
                            width: parent.width - 30
                            height: 100
                            title: row.name
                            subtitle: row.isDeviceCard ? qsTranslate("Kivo", "My Location") : row.cardTime
                            isCurrentLocation: row.isDeviceCard
                            iconName: row.cardIcon
                            temperature: row.cardTemperature
                            high: row.cardHigh
                            low: row.cardLow
                            image: row.cardImage
                            pressed: row.pressed
                            surroundColor: Theme.background
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: -2
                                radius: 24
                                color: "transparent"
                                border.width: 2
                                border.color: Theme.tint
                                visible: row.activeFocus
                            }
                        }
                    }
                    function deleteCard() {
                        swipe.close()
                        screenState.deleteSaved(index)
                    }
                    onClicked: {
                        if (swipe.position !== 0) {
                            swipe.close()
                            return
                        }
                        if (isDeviceCard)
                            screenState.openCurrentLocation()
                        else
                            screenState.openSaved(index)
                    }
                    Keys.onDeletePressed: if (!isDeviceCard) deleteCard()
                    Keys.onReturnPressed: clicked()
                    // A swipe carried through to the end deletes at once, as the button does.
                    swipe.onCompleted: deleteCard()
                    Component.onCompleted: {
                        if (index === root.viewModel.favouriteLocations.count - 1 && !isDeviceCard)
                            screenState.reachedEnd()
                    }
                }
            }

            Text {
                objectName: "typeMoreHint"
                visible: screenState.content === LocationsScreenState.TypeMore
                anchors.horizontalCenter: parent.horizontalCenter
                y: 24
                text: qsTranslate("Kivo", "Type at least 2 words")
                font: Theme.body
                color: Theme.secondaryLabel
            }

            UseCurrentLocationRow {
                visible: screenState.content === LocationsScreenState.UseCurrentLocation
                width: parent.width
                onActivated: root.viewModel.useCurrentLocation()
            }

            Item {
                objectName: "suggestions"
                anchors.fill: parent
                visible: screenState.content === LocationsScreenState.Suggestions

                Column {
                    objectName: "noResults"
                    anchors.centerIn: parent
                    visible: !screenState.hasResults
                    opacity: root.viewModel.shouldShowNoResults ? 1 : 0
                    spacing: 16
                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "magnifyingglass"
                        size: 41
                        color: Theme.secondaryLabel
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: qsTranslate("Kivo", "No Results Found")
                        font: Theme.headlineSemibold
                        color: Theme.secondaryLabel
                    }
                }

                ListView {
                    objectName: "resultList"
                    anchors.fill: parent
                    visible: screenState.hasResults
                    clip: true
                    model: screenState.results
                    delegate: SearchResultRow {
                        required property var modelData
                        required property int index
                        width: ListView.view.width
                        leading: modelData.leading
                        matching: modelData.matching
                        city: modelData.city
                        area: modelData.area
                        region: modelData.region
                        onActivated: screenState.addResult(index)
                    }
                }
            }
        }
    }

    // An add or a delete that did not work says so here, where it was asked for.
    TransientMessage {
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        text: root.viewModel.transientMessage
    }

    PlacesAlert {
        objectName: "permissionAlert"
        shown: root.viewModel.showAlertToRedirectToSettings
        title: qsTranslate("Kivo", "Location Permission")
        message: qsTranslate("Kivo", "Permission denied, in order to continue, please allow it in Settings.")
        actionText: qsTranslate("Kivo", "Go to settings")
        onCancelled: root.viewModel.showAlertToRedirectToSettings = false
        onAccepted: {
            root.viewModel.showAlertToRedirectToSettings = false
            root.viewModel.openAppSettings()
        }
    }
    PlacesAlert {
        objectName: "loadFailedAlert"
        shown: root.viewModel.showLocationsViewAlert && !root.viewModel.showAlertToRedirectToSettings
        title: qsTranslate("Kivo", "An error occurred")
        message: qsTranslate("Kivo", "Please try again. If the error persists, contact our support.")
        actionText: qsTranslate("Kivo", "Retry")
        onCancelled: root.viewModel.showLocationsViewAlert = false
        onAccepted: {
            root.viewModel.showLocationsViewAlert = false
            root.viewModel.reloadSavedLocations()
        }
    }
}
