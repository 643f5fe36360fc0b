import QtQuick
import Kivo.Background
import Kivo.Design

// The home screen's background: the visible page's still and its looping clip. The soft shade at the top
// and bottom that keeps white text readable on bright skies is part of every still and clip
// (scripts/artwork/scenes.py), so each video frame is drawn without a full-screen blend over it.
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
}
