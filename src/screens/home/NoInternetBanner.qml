import QtQuick
import Kivo.Details

// The offline notice at the top of a page: symbol, title and the offline text.
Rectangle {
    id: root
    property string title
    property string message
    property string symbol: "wifi.exclamationmark"

    objectName: "noInternetBanner"
    radius: MediaStyle.cardRadius
    color: Qt.rgba(0.35, 0.05, 0.05, 0.35)
    border.color: MediaStyle.cardBorder
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.AlertMessage
    Accessible.name: title + ". " + message

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 6
        Row {
            spacing: 8
            Symbol {
                objectName: "noInternetSymbol"
                name: root.symbol
                size: 20
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "noInternetTitle"
                text: root.title
                font: MediaStyle.bodySemibold
                color: MediaStyle.text
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "noInternetText"
            width: parent.width
            text: root.message
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: MediaStyle.secondaryText
        }
    }
}
