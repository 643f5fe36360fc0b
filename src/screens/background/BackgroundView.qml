// The home screen's full-screen background: for the visible page its still at once and its looping clip
// over it, cross-fading to the next page's when the pager moves. Fills its parent and takes no input.
import QtQuick
import QtQuick.Window
import Kivo.Background

Item {
    id: root

    // The pages model (roles still, video, videoLoop, pageId, hasWeather).
    property var pages
    property int currentIndex: 0
    // Something opaque covers the whole background (the launch overlay): clips wait for a frame drawn
    // without it.
    property bool covered: false
    // The app is in the foreground; clips pause while it is not. A desktop window without focus is
    // "inactive" but still on screen, so only hidden and suspended count as the background.
    // For qmllint (Qt 6.4) Qt.application is QtQml's application object, which lacks the `state` that
    // QtQuick's adds at run time.
    property bool active: Qt.application.state !== Qt.ApplicationHidden // qmllint disable
                          && Qt.application.state !== Qt.ApplicationSuspended
    // Shown where no page has a background (no pages, a page still without weather).
    property color color: "black"

    // For tests and measurements.
    readonly property alias playback: playback

    anchors.fill: parent

    BackgroundPlayback {
        id: playback
        pages: root.pages
        currentIndex: root.currentIndex
        active: root.active
        covered: root.covered
        window: root.Window.window
    }

    Rectangle {
        anchors.fill: parent
        color: root.color
    }

    Repeater {
        model: playback

        delegate: Item {
            id: slot

            required property int index
            required property bool shows
            required property url still
            required property bool isVisibleSlot
            required property LoopingPlayerUIView player

            objectName: "backgroundSlot" + index
            anchors.fill: parent
            visible: shows && opacity > 0
            opacity: isVisibleSlot ? 1 : 0
            Behavior on opacity {
                NumberAnimation {
                    duration: 500
                    easing.type: Easing.InOutQuad
                }
            }

            Image {
                objectName: "still"
                anchors.fill: parent
                // Under a clip that is fully shown the still is hidden, so each video frame is drawn
                // without drawing the still beneath it.
                visible: !playerView.covers
                source: slot.shows ? slot.still : ""
                fillMode: Image.PreserveAspectCrop
                // Decoded at the size drawn, not the file's (twice the window's on a 1x screen).
                sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
                sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
                // The visible page's still appears in the same frame; a hidden slot's new still, loaded
                // while the pager moves, is decoded off the main thread.
                asynchronous: !slot.isVisibleSlot
            }

            PlayerView {
                id: playerView
                anchors.fill: parent
                player: slot.player
                surfacesWanted: playback.surfacesWanted
            }
        }
    }
}
