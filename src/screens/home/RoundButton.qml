import QtQuick
import Kivo.Details

// A round translucent button with a symbol (or a glyph where no symbol exists), for the home toolbar.
Rectangle {
    id: root
    property string symbol
    property string glyph
    property string accessibleName
    signal clicked()

    width: 40
    height: 40
    radius: 20
    color: area.pressed ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(0, 0, 0, 0.18)
    border.color: Qt.rgba(1, 1, 1, 0.18)
    Accessible.role: Accessible.Button
    Accessible.name: accessibleName
    Accessible.onPressAction: root.clicked()

    Symbol {
        anchors.centerIn: parent
        visible: root.symbol !== ""
        name: root.symbol
        size: 18
    }
    Text {
        anchors.centerIn: parent
        visible: root.glyph !== ""
        text: root.glyph
        color: "white"
        font.pixelSize: 20
    }
    MouseArea {
        id: area
        anchors.fill: parent
        onClicked: root.clicked()
    }
}
