import QtQuick
import Kivo.Details

// The chrome both detail sheets share: a sheet that slides up over the home screen with an inline title,
// a close button ("xmark") and a page indicator at the bottom. It closes only through the close button or
// Escape: a swipe down moves nothing, so the sheet cannot be dragged away. The body is a horizontal pager
// supplied by the sheet (`pager`), bound to its view model's index.
FocusScope {
    id: root
    property string title
    property int pageCount: 0
    property int dotCount: pageCount
    property int currentIndex: 0
    // Whether the indicator shows: at least one page and a valid selected page.
    readonly property bool showsDots: pageCount > 0 && currentIndex >= 0 && currentIndex < pageCount
    property bool opened: false
    // Open with the slide over: the panel rests at the top. Screenshots wait for it.
    readonly property bool settled: opened && !slide.running && sheet.y === sheet.openY
    default property alias content: body.data
    signal pageRequested(int index)
    signal closed()

    // The slide runs only once the sheet has been asked to open, not while the window lays itself out.
    property bool slides: false

    function open() {
        slides = true
        opened = true
        forceActiveFocus()
    }
    function close() {
        if (!opened)
            return
        opened = false
        closed()
    }

    anchors.fill: parent
    visible: opened || slide.running
    z: 100
    Keys.onEscapePressed: close()
    Keys.onLeftPressed: if (currentIndex > 0) pageRequested(currentIndex - 1)
    Keys.onRightPressed: if (currentIndex + 1 < pageCount) pageRequested(currentIndex + 1)

    // Dims the home screen and takes every touch meant for it while the sheet is up.
    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: root.opened ? 0.4 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
        MouseArea {
            anchors.fill: parent
            preventStealing: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    Rectangle {
        id: sheet
        objectName: "sheetPanel"
        width: parent.width
        height: parent.height - 12
        readonly property real openY: 12
        y: root.opened ? openY : parent.height
        radius: 16
        Behavior on y {
            enabled: root.slides
            NumberAnimation { id: slide; duration: 280; easing.type: Easing.OutCubic }
        }
        gradient: Gradient {
            GradientStop { position: 0; color: MediaStyle.sheetTop }
            GradientStop { position: 1; color: MediaStyle.sheet }
        }
        // Vertical drags end here: nothing under the sheet scrolls and the sheet itself does not follow.
        MouseArea {
            anchors.fill: parent
            preventStealing: true
        }

        Item {
            id: bar
            width: parent.width
            height: 56
            Text {
                objectName: "sheetTitle"
                anchors.centerIn: parent
                text: root.title
                font: MediaStyle.bodySemibold
                color: MediaStyle.text
            }
            Rectangle {
                id: closeButton
                objectName: "closeButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 16
                color: closeArea.pressed ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(1, 1, 1, 0.16)
                Accessible.role: Accessible.Button
                Accessible.name: qsTranslate("Kivo", "Cancel")
                Accessible.onPressAction: root.close()
                Symbol {
                    anchors.centerIn: parent
                    name: "xmark"
                    size: 14
                }
                MouseArea {
                    id: closeArea
                    anchors.fill: parent
                    onClicked: root.close()
                }
            }
        }

        Item {
            id: body
            anchors.top: bar.bottom
            anchors.bottom: dots.top
            width: parent.width
            clip: true
        }

        PageDots {
            id: dots
            objectName: "sheetDots"
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.showsDots
            count: root.dotCount
            currentIndex: root.currentIndex
            onPageRequested: index => root.pageRequested(index)
        }
    }
}
