import QtQuick
import Kivo.Design

// The alert shown when a place is added while the saved list is full. "Ok" (or Escape) dismisses it.
FocusScope {
    id: root
    property bool shown: false
    signal dismissed()

    objectName: "savedLocationLimitAlert"
    anchors.fill: parent
    visible: shown
    z: 200
    Keys.onEscapePressed: dismissed()
    Keys.onReturnPressed: dismissed()
    onShownChanged: if (shown) forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.45)
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        anchors.centerIn: parent
        width: Math.min(300, root.width - 48)
        height: column.height
        radius: 16
        color: Theme.raisedSurface
        Accessible.role: Accessible.AlertMessage
        Accessible.name: title.text

        Column {
            id: column
            width: parent.width
            Item { width: 1; height: 20 }
            Text {
                id: title
                objectName: "alertTitle"
                x: 16
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTranslate("Kivo", "Saved locations are full")
                font.pixelSize: 17
                font.weight: Font.DemiBold
                color: Theme.label
            }
            Item { width: 1; height: 6 }
            Text {
                objectName: "alertMessage"
                x: 16
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: qsTranslate("Kivo", "Delete a city from your saved locations before adding another.")
                font.pixelSize: 13
                color: Theme.secondaryLabel
            }
            Item { width: 1; height: 18 }
            Rectangle { width: parent.width; height: 1; color: Theme.separator }
            Rectangle {
                objectName: "alertOkButton"
                width: parent.width
                height: 46
                radius: 16
                color: okArea.pressed ? Theme.raisedSurfacePressed : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: okText.text
                Accessible.onPressAction: root.dismissed()
                Text {
                    id: okText
                    anchors.centerIn: parent
                    text: qsTranslate("Kivo", "Ok")
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    color: Theme.tint
                }
                MouseArea {
                    id: okArea
                    anchors.fill: parent
                    onClicked: root.dismissed()
                }
            }
        }
    }
}
