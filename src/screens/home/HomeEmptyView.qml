import QtQuick
import Kivo.Details

// Fills the home screen when there is no page at all: a symbol, what is wrong and, when trying again can
// help, a Retry button. Takes every touch beneath it while visible.
Rectangle {
    id: root
    property string title
    property string message
    property string image
    property string actionText
    signal action()

    objectName: "homeEmptyState"
    anchors.fill: parent
    gradient: Gradient {
        GradientStop { position: 0; color: "#3d6296" }
        GradientStop { position: 1; color: "#1c2b44" }
    }
    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: Math.min(root.width - 64, 360)
        spacing: 14
        Symbol {
            anchors.horizontalCenter: parent.horizontalCenter
            name: root.image
            size: 56
            opacity: 0.9
        }
        Text {
            objectName: "emptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.title
            font: MediaStyle.headline
            color: MediaStyle.text
        }
        Text {
            objectName: "emptyMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: root.message
            font.pixelSize: 15
            color: MediaStyle.secondaryText
        }
        Item { width: 1; height: 6; visible: button.visible }
        Rectangle {
            id: button
            objectName: "emptyAction"
            visible: root.actionText !== ""
            anchors.horizontalCenter: parent.horizontalCenter
            width: label.implicitWidth + 48
            height: 44
            radius: 22
            color: area.pressed ? Qt.rgba(1, 1, 1, 0.35) : Qt.rgba(1, 1, 1, 0.22)
            Accessible.role: Accessible.Button
            Accessible.name: root.actionText
            Accessible.onPressAction: root.action()
            Text {
                id: label
                anchors.centerIn: parent
                text: root.actionText
                font: MediaStyle.bodySemibold
                color: MediaStyle.text
            }
            MouseArea {
                id: area
                anchors.fill: parent
                onClicked: root.action()
            }
        }
    }
}
