import QtQuick
import Kivo.Details

// The background for now: each page's still image stretched over the screen, the visible page's fully
// opaque and the others transparent, cross-fading over half a second when the page changes. A page
// without weather shows nothing. Only the visible page and its neighbours keep an image loaded.
Item {
    id: root
    property var pages
    property int currentIndex: 0

    Rectangle {
        anchors.fill: parent
        color: "#3a5a85"
    }
    Repeater {
        model: root.pages
        delegate: Image {
            required property int index
            required property string still
            required property bool hasWeather
            readonly property bool near: Math.abs(index - root.currentIndex) <= 1
            readonly property string stillName: hasWeather ? still : ""

            objectName: "backgroundStill" + index
            anchors.fill: parent
            source: near && hasWeather ? Artwork.still(still) : ""
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            cache: false
            opacity: index === root.currentIndex ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 500; easing.type: Easing.InOutQuad } }
        }
    }
    // A soft shade at the top and bottom keeps white text readable on bright skies.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.22) }
            GradientStop { position: 0.35; color: Qt.rgba(0, 0, 0, 0.0) }
            GradientStop { position: 0.75; color: Qt.rgba(0, 0, 0, 0.08) }
            GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.3) }
        }
    }
}
