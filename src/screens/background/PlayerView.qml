// One slot's clip over its still: hidden until the player has played for a moment, then faded in.
import QtQuick
import QtMultimedia
import Kivo.Background

Item {
    id: root

    required property LoopingPlayerUIView player
    // The clip is fully shown and has a picture: what lies under it need not be drawn. A clip revealed
    // without any frame (a stalled pipeline) leaves the still to be seen.
    readonly property bool covers: video !== null && video.opacity >= 1 && video.sourceRect.width > 0

    // The window has drawn a frame with a background, covered or not (BackgroundPlayback.surfacesWanted):
    // the video surface is made from then on. A window's first video surface sets up the media stack's
    // side of the renderer, which on a software renderer holds up a frame for about 0.3 s; made under the
    // launch overlay, that happens while the overlay still shows, and the frames after it (a sheet opened
    // or a swipe started as the overlay goes) run smoothly. The clips wait for a frame drawn without the
    // overlay. Every slot makes its surface then and keeps it: making one costs the main thread about
    // 0.1 s, too much in a swipe.
    property bool surfacesWanted: false
    property VideoOutput video: null
    function makeSurface() {
        if (surfacesWanted && !video)
            video = surface.createObject(root)
    }
    onSurfacesWantedChanged: makeSurface()
    Component.onCompleted: makeSurface()

    Component {
        id: surface
        VideoOutput {
            objectName: "video"
            anchors.fill: parent
            fillMode: VideoOutput.PreserveAspectCrop
            opacity: 0
            Component.onCompleted: root.player.videoOutput = this
            Component.onDestruction: {
                if (root.player && root.player.videoOutput === this)
                    root.player.videoOutput = null
            }
        }
    }

    // On quit the surface is deleted on its own, after the players have stopped (they stop as the app
    // is about to quit) and while the window and its graphics still exist. Taken from the window with
    // it, the surface would be told the graphics are gone and start a new video sink that nothing stops,
    // which the media stack reports at CRITICAL level.
    Connections {
        target: Qt.application
        function onAboutToQuit() {
            if (root.video)
                root.video.destroy()
        }
    }

    NumberAnimation {
        id: reveal
        target: root.video
        property: "opacity"
        to: 1
        duration: 200
    }

    Connections {
        target: root.player
        function onHasRevealedFirstFrameChanged() {
            if (!root.video)
                return
            if (root.player.hasRevealedFirstFrame) {
                reveal.restart()
            } else {
                reveal.stop()
                root.video.opacity = 0
            }
        }
    }
}
