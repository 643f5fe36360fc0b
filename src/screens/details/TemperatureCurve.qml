import QtQuick
import Kivo.Details

// A day's hourly temperatures as a smooth curve with the hour labels below it. `levels` are 0…1 (coldest
// to warmest, worked out by the day's model); `points` are the strip cells {label, temperatureText}.
Item {
    id: root
    property var levels: []
    property var points: []
    readonly property int pointCount: Math.min(levels.length, points.length)

    objectName: "temperatureCurve"
    implicitHeight: 120
    visible: pointCount > 1

    Canvas {
        id: canvas
        anchors.fill: parent
        anchors.topMargin: 22
        anchors.bottomMargin: 24
        renderStrategy: Canvas.Cooperative
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const n = root.pointCount
            if (n < 2)
                return
            const step = width / (n - 1)
            const y = i => (1 - root.levels[i]) * (height - 8) + 4
            const gradient = ctx.createLinearGradient(0, 0, 0, height)
            gradient.addColorStop(0, Qt.rgba(1, 0.8, 0.35, 0.45))
            gradient.addColorStop(1, Qt.rgba(1, 1, 1, 0.0))
            ctx.beginPath()
            ctx.moveTo(0, y(0))
            for (let i = 1; i < n; ++i) {
                const cx = (i - 0.5) * step
                ctx.bezierCurveTo(cx, y(i - 1), cx, y(i), i * step, y(i))
            }
            ctx.lineTo(width, height)
            ctx.lineTo(0, height)
            ctx.closePath()
            ctx.fillStyle = gradient
            ctx.fill()
            ctx.beginPath()
            ctx.moveTo(0, y(0))
            for (let j = 1; j < n; ++j) {
                const cx2 = (j - 0.5) * step
                ctx.bezierCurveTo(cx2, y(j - 1), cx2, y(j), j * step, y(j))
            }
            ctx.lineWidth = 2.5
            ctx.strokeStyle = "white"
            ctx.stroke()
        }
    }
    onLevelsChanged: canvas.requestPaint()
    onWidthChanged: canvas.requestPaint()
    onHeightChanged: canvas.requestPaint()

    // Every few hours a temperature over the curve and an hour under it, so the curve can be read.
    Repeater {
        model: root.pointCount
        delegate: Item {
            required property int index
            readonly property int every: Math.max(1, Math.ceil(root.pointCount / 6))
            visible: index % every === 0
            x: root.pointCount > 1 ? index * canvas.width / (root.pointCount - 1) : 0
            Text {
                x: -width / 2
                y: canvas.y + (1 - root.levels[parent.index]) * (canvas.height - 8) + 4 - 20
                text: root.points[parent.index].temperatureText
                color: MediaStyle.text
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Text {
                x: -width / 2
                y: root.height - 16
                text: root.points[parent.index].label
                color: MediaStyle.secondaryText
                font.pixelSize: 11
            }
        }
    }
}
