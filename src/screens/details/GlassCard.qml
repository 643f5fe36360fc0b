import QtQuick
import Kivo.Details

// A translucent rounded card over the weather background, with an optional symbol-and-caption heading.
Rectangle {
    id: root
    property string title
    property string symbol
    default property alias content: body.data
    property real padding: 14

    radius: MediaStyle.cardRadius
    color: MediaStyle.card
    border.color: MediaStyle.cardBorder
    border.width: 1
    implicitHeight: heading.height + body.childrenRect.height + padding * 2 + (heading.visible ? 10 : 0)

    Row {
        id: heading
        visible: root.title !== ""
        height: visible ? 18 : 0
        x: root.padding
        y: root.padding
        spacing: 6
        Symbol {
            name: root.symbol
            size: 14
            opacity: 0.7
            anchors.verticalCenter: parent.verticalCenter
            visible: root.symbol !== ""
        }
        Text {
            objectName: "cardTitle"
            text: root.title
            font: MediaStyle.caption
            color: MediaStyle.secondaryText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Rectangle {
        visible: heading.visible
        x: root.padding
        width: root.width - 2 * root.padding
        y: heading.y + heading.height + 5
        height: 1
        color: Qt.rgba(1, 1, 1, 0.15)
    }
    Item {
        id: body
        x: root.padding
        y: heading.y + heading.height + (heading.visible ? 10 : 0)
        width: root.width - 2 * root.padding
        height: childrenRect.height
    }
}
