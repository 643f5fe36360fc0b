import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design

// A full-cover state: symbol, title, message, an optional action (with progress while it runs) and further
// ways on, centred over the theme background.
// While visible it takes every press, wheel and hover beneath it, so the screen it covers cannot be used.
Rectangle {
    id: root

    property string title
    property string message
    property string image            // a symbol name; none drawn when empty
    property real imageSize: 40
    property real contentInsets: 16
    property real spacing: 16
    property string actionText       // the button shows only when set
    // The action is under way: progress in place of the button.
    property bool busy: false
    // Further ways on, laid out in a row under the button (links, secondary buttons).
    property alias accessories: accessoryRow.data
    property font titleFont: Theme.title2Bold
    property font messageFont: Theme.subheadline

    signal action()

    anchors.fill: parent
    color: Theme.background

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Column {
        id: content
        anchors.centerIn: parent
        width: Math.min(parent.width - 2 * root.contentInsets, 420)
        spacing: root.spacing

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.image.length > 0
            name: root.image
            size: root.imageSize
            color: Theme.label
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: root.title
            font: root.titleFont
            color: Theme.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            visible: text.length > 0
            text: root.message
            font: root.messageFont
            color: Theme.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.15
        }
        Button {
            id: button
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.actionText.length > 0 && !root.busy
            text: root.actionText
            font: Theme.bodySemibold
            leftPadding: 28
            rightPadding: 28
            topPadding: 12
            bottomPadding: 12
            onClicked: root.action()
            contentItem: Text {
                text: button.text
                font: button.font
                color: Theme.background
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 48
                radius: height / 2
                color: button.down ? Qt.darker(Theme.label, 1.15) : Theme.label
            }
        }
        BusyIndicator {
            objectName: "emptyStateProgress"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.busy
            running: visible
            width: 48
            height: 48
            palette.dark: Theme.label
            Accessible.name: qsTranslate("Kivo", "Loading Results...")
        }
        Row {
            id: accessoryRow
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
        }
    }
}
