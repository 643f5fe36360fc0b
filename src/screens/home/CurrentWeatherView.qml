import QtQuick
import Kivo.Details

// The top of a location page: place, big temperature, condition with its icon, and the day's extremes.
// While shimmering a placeholder stands in for the temperature.
Column {
    id: root
    property string name
    property string temperatureText
    property string conditionText
    property string iconName
    property string highText
    property string lowText
    // When the weather shown is old: "Updated at 14:05"; empty otherwise.
    property string updatedText
    property bool shimmering: false

    objectName: "currentWeather"
    spacing: 4

    Text {
        objectName: "placeName"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: root.name
        font: MediaStyle.title
        color: MediaStyle.text
        wrapMode: Text.WordWrap
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.15)
    }
    Item {
        width: root.width
        height: 108
        Text {
            objectName: "temperature"
            visible: !root.shimmering
            anchors.centerIn: parent
            // The degree sign hangs to the right so the digits stay centred.
            anchors.horizontalCenterOffset: font.pixelSize * 0.12
            text: root.temperatureText
            font: MediaStyle.bigTemperature
            color: MediaStyle.text
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.12)
        }
        ShimmerBlock {
            objectName: "temperatureShimmer"
            visible: root.shimmering
            anchors.centerIn: parent
            width: 150
            height: 108
            radius: 20
        }
    }
    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 8
        visible: !root.shimmering
        ConditionIcon {
            name: root.iconName
            size: 26
            anchors.verticalCenter: parent.verticalCenter
        }
        // The phrase's width once wrapped to the room beside the icon, so the icon sits beside its words.
        Text {
            id: conditionMeasure
            visible: false
            width: root.width - 34
            wrapMode: Text.WordWrap
            text: root.conditionText
            font: MediaStyle.headline
        }
        Text {
            objectName: "conditionText"
            // Long phrases (most languages' are longer than English) wrap beside the icon.
            width: Math.min(implicitWidth, Math.ceil(conditionMeasure.contentWidth))
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
            text: root.conditionText
            font: MediaStyle.headline
            color: MediaStyle.text
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        objectName: "highLow"
        visible: !root.shimmering && root.highText !== ""
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        text: "↑ " + root.highText + "    ↓ " + root.lowText
        font: MediaStyle.bodySemibold
        color: MediaStyle.text
    }
    Text {
        objectName: "updatedAt"
        visible: !root.shimmering && root.updatedText !== ""
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.updatedText
        font: MediaStyle.body
        color: MediaStyle.secondaryText
    }
}
