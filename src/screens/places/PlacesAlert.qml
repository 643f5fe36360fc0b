import QtQuick
import Kivo.Design

// A two-button alert over the locations screen: a cancel button and one action. Escape cancels.
FocusScope {
    id: root
    property bool shown: false
    property string title
    property string message
    property string actionText
    signal cancelled()
    signal accepted()

    anchors.fill: parent
    visible: shown
    z: 200
    Keys.onEscapePressed: cancelled()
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
        Accessible.name: root.title

        Column {
            id: column
            width: parent.width
            Item { width: 1; height: 20 }
            Text {
                objectName: "alertTitle"
                x: 16
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.title
                font: Theme.headlineSemibold
                color: Theme.label
            }
            Item { width: 1; height: 6 }
            Text {
                objectName: "alertMessage"
                x: 16
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: root.message
                font.pixelSize: 13
                color: Theme.secondaryLabel
            }
            Item { width: 1; height: 18 }
            Rectangle { width: parent.width; height: 1; color: Theme.separator }
            Row {
                width: parent.width
                Repeater {
                    model: [
                        { name: "alertCancelButton", text: qsTranslate("Kivo", "Cancel"), bold: false },
                        { name: "alertActionButton", text: root.actionText, bold: true }
                    ]
                    delegate: Rectangle {
                        id: button
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        width: parent.width / 2
                        height: Math.max(46, label.height + 20)
                        color: area.pressed ? Theme.raisedSurfacePressed : "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.text
                        Rectangle {
                            visible: button.index === 1
                            width: 1
                            height: parent.height
                            color: Theme.separator
                        }
                        Text {
                            id: label
                            anchors.centerIn: parent
                            // Translated actions can be longer than half the alert: they wrap.
                            width: parent.width - 16
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.WordWrap
                            text: button.modelData.text
                            font.pixelSize: 17
                            font.weight: button.modelData.bold ? Font.DemiBold : Font.Normal
                            color: Theme.tint
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            onClicked: button.index === 0 ? root.cancelled() : root.accepted()
                        }
                    }
                }
            }
        }
    }
}
