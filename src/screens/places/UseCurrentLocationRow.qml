import QtQuick
import Kivo.Design

// The "Use Current Location" row: one tap asks the view model to use the device's position.
Item {
    id: root
    signal activated()

    objectName: "useCurrentLocationRow"
    implicitHeight: Math.max(52, line.implicitHeight + 24) + 32

    Rectangle {
        anchors.fill: parent
        anchors.margins: 16
        radius: 24
        color: area.pressed ? Qt.darker(Theme.fill, 1.08) : Theme.fill
        Accessible.role: Accessible.Button
        Accessible.name: label.text
        Accessible.onPressAction: root.activated()

        Row {
            id: line
            anchors.centerIn: parent
            spacing: 8
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "location.fill"
                size: 17
                color: Theme.tint
            }
            Text {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("Kivo", "Use Current Location")
                font: Theme.bodySemibold
                color: Theme.tint
            }
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: root.activated()
        }
    }
}
