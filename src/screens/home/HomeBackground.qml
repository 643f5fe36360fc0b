import QtQuick
import Kivo.Background
import Kivo.Design

// The home screen's background: the visible page's still and its looping clip, with a soft shade at the
// top and bottom so white text stays readable on bright skies.
Item {
    id: root
    property var pages
    property int currentIndex: 0
    property bool covered: false
    readonly property alias playback: video.playback

    BackgroundView {
        id: video
        anchors.fill: parent
        pages: root.pages
        currentIndex: root.currentIndex
        covered: root.covered
        color: Theme.background
    }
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
