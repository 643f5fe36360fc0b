// One slot's clip over its still: hidden until the player has played for a moment, then faded in.
import QtQuick
import QtMultimedia
import Kivo.Background

Item {
    id: root

    required property LoopingPlayerUIView player
    // The clip is fully shown and has a picture: what lies under it need not be drawn. A clip revealed
    // without any frame (a stalled pipeline) leaves the still to be seen.
    readonly property bool covers: output.item !== null && output.item.opacity >= 1
                                   && output.item.sourceRect.width > 0

    // The video surface exists only while the slot has a player. A window's first video surface sets up
    // the media stack's side of the renderer, which on a software renderer holds up a frame for about
    // 0.3 s: made with the first player, that happens after the window's first frames, under a still.
    Loader {
        id: output
        anchors.fill: parent
        active: root.player.hasPlayer
        sourceComponent: VideoOutput {
            objectName: "video"
            fillMode: VideoOutput.PreserveAspectCrop
            opacity: 0
            Component.onCompleted: root.player.videoOutput = this
            Component.onDestruction: {
                if (root.player && root.player.videoOutput === this)
                    root.player.videoOutput = null
            }
        }
    }

    NumberAnimation {
        id: reveal
        target: output.item
        property: "opacity"
        to: 1
        duration: 200
    }

    Connections {
        target: root.player
        function onHasRevealedFirstFrameChanged() {
            if (!output.item)
                return
            if (root.player.hasRevealedFirstFrame) {
                reveal.restart()
            } else {
                reveal.stop()
                output.item.opacity = 0
            }
        }
    }
}
