import QtQuick

// A rounded loading placeholder with a light band sweeping across it.
Rectangle {
    id: root
    property bool active: true

    objectName: "shimmer"
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.16)
    clip: true

    Rectangle {
        id: band
        width: root.width * 0.5
        height: root.height
        visible: root.active
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.22) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
        }
        NumberAnimation on x {
            running: root.active && root.visible
            from: -band.width
            to: root.width
            duration: 1300
            loops: Animation.Infinite
        }
    }
}
