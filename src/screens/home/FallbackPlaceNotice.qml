import QtQuick
import Kivo.Details

// At the top of the fallback place's page: why this place is shown, and the two ways to a place of the
// user's own (allow location use, search for a city).
Rectangle {
    id: root
    signal allowLocationRequested()
    signal searchRequested()

    objectName: "fallbackNotice"
    radius: MediaStyle.cardRadius
    color: MediaStyle.card
    border.color: MediaStyle.cardBorder
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.StaticText
    Accessible.name: title.text + ". " + message.text

    Column {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 8
        Row {
            spacing: 8
            Symbol {
                name: "location.fill"
                size: 18
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: title
                objectName: "fallbackTitle"
                text: qsTranslate("Kivo", "Location access is off")
                font: MediaStyle.bodySemibold
                color: MediaStyle.text
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            id: message
            objectName: "fallbackText"
            width: parent.width
            text: qsTranslate("Kivo", "This is a fallback place, shown because Weather Kivo cannot use your location.")
            wrapMode: Text.WordWrap
            font.pixelSize: 15
            color: MediaStyle.secondaryText
        }
        Flow {
            width: parent.width
            spacing: 10
            topPadding: 4
            NoticeButton {
                objectName: "allowLocationButton"
                text: qsTranslate("Kivo", "Allow location")
                onActivated: root.allowLocationRequested()
            }
            NoticeButton {
                objectName: "searchCityButton"
                text: qsTranslate("Kivo", "Search for a city")
                onActivated: root.searchRequested()
            }
        }
    }

    component NoticeButton: Rectangle {
        id: action
        property alias text: label.text
        signal activated()
        width: label.implicitWidth + 28
        height: 36
        radius: 18
        color: area.pressed ? MediaStyle.pressOverlay : Qt.rgba(1, 1, 1, 0.18)
        Accessible.role: Accessible.Button
        Accessible.name: label.text
        Accessible.onPressAction: action.activated()
        Text {
            id: label
            anchors.centerIn: parent
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: MediaStyle.text
        }
        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: action.activated()
        }
    }
}
