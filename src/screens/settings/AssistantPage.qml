import QtQuick
import Kivo.Design

// What the assistant button opens: a short explanation of the weather assistant.
Item {
    id: root
    objectName: "assistantPage"

    GradientBackground { anchors.fill: parent }
    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 440)
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\u2726"
            font: Theme.font(44, Font.Normal)
            color: Theme.tint
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTranslate("Kivo", "Kivo AI")
            font: Theme.title2Bold
            color: Theme.label
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: qsTranslate("Kivo", "Ask about the weather where you are and in your saved places: what to wear, whether to take an umbrella, when the rain will stop.")
            font: Theme.body
            color: Theme.secondaryLabel
        }
    }
}
