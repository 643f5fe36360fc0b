import QtQuick
import Kivo.Design

// A short message at the foot of a screen that goes away by itself: its owner sets the text and clears it
// after a few seconds (a refresh, an add or a delete that did not work). It takes no presses, so the screen
// under it stays usable, and assistive technology hears it as an alert.
Rectangle {
    id: root

    // Empty: nothing shown.
    property string text
    // The text being shown, kept while the message fades out after its owner cleared it.
    property string shownText

    objectName: "transientMessage"
    onTextChanged: if (text.length > 0) shownText = text
    visible: opacity > 0
    opacity: text.length > 0 ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 200 } }

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    width: Math.min(label.implicitWidth + 40, (parent ? parent.width : 360) - 32)
    height: label.implicitHeight + 24
    radius: Math.min(height / 2, 22)
    color: Qt.rgba(0.1, 0.1, 0.12, 0.92)
    border.color: Qt.rgba(1, 1, 1, 0.18)
    z: 300

    Accessible.role: Accessible.AlertMessage
    Accessible.name: shownText

    Text {
        id: label
        objectName: "transientMessageText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 40)
        text: root.shownText
        font: Theme.subheadlineSemibold
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
    }
}
