import QtQuick
import Kivo.Design

// A unit row's label: its symbol in a fixed-width frame, then its title, which wraps onto a second line
// or shrinks a little when the row leaves it too little room (long translated titles).
Item {
    id: root
    property string title
    property string systemImage

    implicitWidth: titleText.x + titleText.implicitWidth
    implicitHeight: Math.max(28, titleText.height)

    Item {
        width: 28
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        SymbolImage {
            anchors.centerIn: parent
            name: root.systemImage
            size: 20
            color: Theme.secondaryLabel
        }
    }
    Text {
        id: titleText
        x: 36
        width: parent.width - x
        anchors.verticalCenter: parent.verticalCenter
        text: root.title
        font: Theme.body
        color: Theme.label
        wrapMode: Text.WordWrap
        // A word longer than the room (German compounds) is drawn a little smaller rather than split.
        fontSizeMode: Text.HorizontalFit
        minimumPointSize: 12
        minimumPixelSize: 12
    }
}
