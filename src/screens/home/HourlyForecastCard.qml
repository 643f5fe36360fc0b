import QtQuick
import Kivo.Details

// The hourly strip card: "Hourly Forecast" with a row of hours (label, icon, temperature). While loading,
// every cell reads "0AM" and "0" faintly; without hours yet, a few such cells stand in.
GlassCard {
    id: root
    property var strip
    property bool loading: false
    signal hourTapped(int index)

    objectName: "hourlyCard"
    symbol: "clock"
    title: qsTranslate("Kivo", "Hourly Forecast")

    ListView {
        id: list
        objectName: "hourlyList"
        width: parent.width
        height: 96
        orientation: ListView.Horizontal
        spacing: 4
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.loading && (!root.strip || root.strip.count === 0) ? 6 : root.strip
        delegate: Rectangle {
            id: cell
            required property int index
            required property var model
            readonly property bool placeholder: root.loading

            objectName: "hourCell" + index
            // Wide enough for its label: "Now" is longer than an hour in some languages.
            width: Math.max(60, hourLabel.implicitWidth + 12)
            height: list.height
            radius: 14
            // Clear cells on the card: the card is the only surface.
            color: area.pressed ? MediaStyle.pressOverlay : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: hourLabel.text + ", " + temperature.text
            Accessible.onPressAction: if (!cell.placeholder) root.hourTapped(cell.index)

            Text {
                id: hourLabel
                objectName: "hourLabel"
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6
                text: cell.placeholder ? "0AM" : (cell.model.label ?? "")
                color: cell.placeholder ? MediaStyle.placeholderText : MediaStyle.text
                font.pixelSize: 15
                font.weight: cell.index === 0 && !cell.placeholder ? Font.DemiBold : Font.Normal
            }
            ShimmerBlock {
                visible: cell.placeholder
                anchors.centerIn: parent
                width: 30
                height: 30
                radius: 15
            }
            ConditionIcon {
                anchors.centerIn: parent
                name: cell.placeholder ? "" : (cell.model.iconName ?? "")
                size: 30
            }
            Text {
                id: temperature
                objectName: "hourTemperature"
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 6
                text: cell.placeholder ? "0" : (cell.model.temperatureText ?? "")
                color: cell.placeholder ? MediaStyle.placeholderText : MediaStyle.text
                font.pixelSize: 17
                font.weight: Font.Medium
            }
            MouseArea {
                id: area
                anchors.fill: parent
                enabled: !cell.placeholder
                onClicked: root.hourTapped(cell.index)
            }
        }
    }
}
