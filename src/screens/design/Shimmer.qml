import QtQuick
import Kivo.Design

// A loading placeholder: a rounded block with a soft light band sweeping across it. The user gives the
// size; rows default to the theme's placeholder row height.
Rectangle {
    id: root

    property bool active: true
    property int duration: 1400

    implicitHeight: Theme.shimmerRowHeight
    implicitWidth: 120
    radius: Math.min(height / 2, 8)
    color: Theme.placeholderBase
    opacity: 0.55
    clip: true

    Rectangle {
        id: band
        visible: root.active
        width: Math.max(root.width * 0.6, 40)
        height: root.height
        x: -width
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "transparent" }
            GradientStop { position: 0.5; color: Theme.placeholderShine }
            GradientStop { position: 1.0; color: "transparent" }
        }

        NumberAnimation on x {
            running: root.active && root.visible
            loops: Animation.Infinite
            from: -band.width
            to: root.width
            duration: root.duration
            easing.type: Easing.InOutQuad
        }
    }
}
