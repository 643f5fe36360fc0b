import QtQuick
import Kivo.Design

// A unit row's label: its symbol in a fixed-width frame, then its title.
Row {
    id: root
    property string title
    property string systemImage

    spacing: 8
    Item {
        width: 28
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        SymbolImage {
            anchors.centerIn: parent
            name: root.systemImage
            size: 20
            color: Theme.color(8)
        }
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font: Theme.body
        color: Theme.color(21)
    }
}
