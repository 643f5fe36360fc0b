import QtQuick
import Kivo.Design

// One place found by the search: the name with the text the keyword matched marked, the area where
// another result has the same name, and the region, on the highlight colour while pressed.
Rectangle {
    id: root

    property string leading
    property string matching
    property string city
    property string area
    property string region
    property color highlightColor: Theme.highlight
    readonly property bool isPressed: area.pressed
    signal activated()

    implicitHeight: Math.max(48, line.implicitHeight + 24)
    color: isPressed ? highlightColor : "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: leading + matching + city + (root.area.length > 0 ? ", " + root.area : "")
                     + (region.length > 0 ? ", " + region : "")
    Accessible.onPressAction: root.activated()

    Row {
        id: line
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Text {
            objectName: "leadingText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.leading
            font: Theme.body
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "matchingText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.matching
            font: Theme.body
            color: Theme.label
        }
        Text {
            objectName: "cityText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.city
            font: Theme.body
            color: Theme.secondaryLabel
        }
        Text {
            objectName: "areaText"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.area.length > 0
            text: ", " + root.area
            font: Theme.body
            color: Theme.secondaryLabel
        }
        Item { width: root.region.length > 0 ? 8 : 0; height: 1 }
        Text {
            objectName: "regionText"
            anchors.verticalCenter: parent.verticalCenter
            text: root.region
            font: Theme.subheadline
            color: Theme.secondaryLabel
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        height: 1
        color: Theme.fill
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.activated()
    }
}
