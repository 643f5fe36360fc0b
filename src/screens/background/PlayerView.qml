// One slot's clip over its still: hidden until the player has played for a moment, then faded in.
import QtQuick
import QtMultimedia
import Kivo.Background

Item {
    id: root

    required property LoopingPlayerUIView player
    // The clip is fully shown and has a picture: what lies under it need not be drawn. A clip revealed
    // without any frame (a stalled pipeline) leaves the still to be seen.
    readonly property bool covers: output.opacity >= 1 && output.sourceRect.width > 0

    VideoOutput {
        id: output
        objectName: "video"
        anchors.fill: parent
        fillMode: VideoOutput.PreserveAspectCrop
        opacity: 0
    }

    NumberAnimation {
        id: reveal
        target: output
        property: "opacity"
        to: 1
        duration: 200
    }

    Connections {
        target: root.player
        function onHasRevealedFirstFrameChanged() {
            if (root.player.hasRevealedFirstFrame) {
                reveal.restart()
            } else {
                reveal.stop()
                output.opacity = 0
            }
        }
    }

    Component.onCompleted: root.player.videoOutput = output
    Component.onDestruction: {
        if (root.player && root.player.videoOutput === output)
            root.player.videoOutput = null
    }
}
