import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design

// The first-launch page: what location is used for, the analytics-consent choice (off until the user
// turns it on), and "Continue". Takes every input beneath it while shown.
Item {
    id: root

    signal continued(bool analyticsConsent)

    anchors.fill: parent
    Component.onCompleted: Theme.applyControlPalette(root)

    GradientBackground {}
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => wheel.accepted = true
    }

    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 28
        spacing: 22

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "cloud.sun"
            size: 72
            color: Theme.label
        }
        Text {
            width: parent.width
            text: qsTranslate("Kivo", "Welcome to Weather Kivo")
            font: Theme.font(28, Font.Bold)
            color: Theme.label
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
        Text {
            width: parent.width
            text: qsTranslate("Kivo", "Weather Kivo uses your location, while you use the app, to show the weather where you are. It is sent only to look up your place and its forecast.")
            font: Theme.subheadline
            color: Theme.secondaryLabel
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            lineHeight: 1.2
        }

        Rectangle {
            width: parent.width
            height: consentRow.implicitHeight + 28
            radius: Theme.cornerRadius
            color: Theme.cardBackground
            border.color: Theme.cardBorder

            Row {
                id: consentRow
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 16
                anchors.rightMargin: 12
                spacing: 12

                Text {
                    width: parent.width - consent.width - parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTranslate("Kivo", "Share anonymous usage data to help improve the app")
                    font: Theme.subheadline
                    color: Theme.label
                    wrapMode: Text.WordWrap
                }
                Switch {
                    id: consent
                    objectName: "analyticsConsent"
                    anchors.verticalCenter: parent.verticalCenter
                    checked: false
                    indicator: Rectangle {
                        implicitWidth: 51
                        implicitHeight: 31
                        x: consent.leftPadding
                        y: (consent.height - height) / 2
                        radius: height / 2
                        color: consent.checked ? Theme.positive : Theme.fill
                        Behavior on color { ColorAnimation { duration: 150 } }
                        Rectangle {
                            width: 27
                            height: 27
                            radius: height / 2
                            y: 2
                            x: consent.checked ? parent.width - width - 2 : 2
                            color: "white"
                            Behavior on x { NumberAnimation { duration: 150 } }
                        }
                    }
                }
            }
        }

        Button {
            id: go
            objectName: "continueButton"
            width: parent.width
            text: qsTranslate("Kivo", "Continue")
            font: Theme.bodySemibold
            onClicked: root.continued(consent.checked)
            contentItem: Text {
                text: go.text
                font: go.font
                color: Theme.background
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                implicitHeight: 52
                radius: 14
                color: go.down ? Qt.darker(Theme.label, 1.15) : Theme.label
            }
        }
    }
}
