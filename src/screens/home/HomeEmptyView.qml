import QtQuick
import Kivo.Design

// Fills the home screen when there is no page at all: the design system's empty state saying what is
// wrong and, when trying again can help, a Retry button (progress while it runs) with the ways to the
// locations screen and to settings, which this state covers.
EmptyStateView {
    id: root

    property bool showsWaysOut: false
    signal locationsRequested()
    signal settingsRequested()

    objectName: "homeEmptyState"
    contentInsets: 32
    imageSize: 56
    accessories: [
        WayOut {
            objectName: "emptyStateLocations"
            text: qsTranslate("Kivo", "Locations")
            onActivated: root.locationsRequested()
        },
        WayOut {
            objectName: "emptyStateSettings"
            text: qsTranslate("Kivo", "Settings")
            onActivated: root.settingsRequested()
        }
    ]

    component WayOut: Text {
        id: link
        signal activated()
        visible: root.showsWaysOut
        font: Theme.bodySemibold
        color: Theme.tint
        Accessible.role: Accessible.Button
        Accessible.name: text
        Accessible.onPressAction: link.activated()
        MouseArea {
            anchors.fill: parent
            anchors.margins: -10
            onClicked: link.activated()
        }
    }
}
