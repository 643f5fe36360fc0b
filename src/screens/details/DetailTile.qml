import QtQuick
import Kivo.Details

// One detail tile: symbol and title (up to two lines) on top, the value below.
Rectangle {
    id: root
    property string symbol
    property string title
    property string value

    objectName: "detailTile"
    radius: MediaStyle.cardRadius
    color: MediaStyle.card
    border.color: MediaStyle.cardBorder
    border.width: 1
    implicitHeight: 104
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value

    Row {
        id: heading
        x: 14
        y: 14
        spacing: 6
        Symbol {
            name: root.symbol
            size: 14
            opacity: 0.7
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "tileTitle"
            text: root.title
            font: MediaStyle.caption
            color: MediaStyle.secondaryText
            anchors.verticalCenter: parent.verticalCenter
            // Long translated titles take a second line rather than losing their end, and a word longer
            // than the line (German compounds) a smaller size rather than being split.
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 9
            width: root.width - 48
        }
    }
    Text {
        objectName: "tileValue"
        x: 14
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: root.width - 28
        height: 44
        text: root.value
        font: MediaStyle.tileValue
        color: MediaStyle.text
        // A long value takes two lines and a smaller size rather than losing its end.
        wrapMode: Text.WordWrap
        maximumLineCount: 2
        fontSizeMode: Text.Fit
        minimumPixelSize: 12
        verticalAlignment: Text.AlignBottom
    }
}
