import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design
import Kivo.HomeModel
import Kivo.Home

// The window's content under the launch overlay: the home screen, the screens it opens by name, and the
// in-app stand-in for the system's location question.
Item {
    id: root

    required property HomeViewModel viewModel
    property alias locationQuestionOpen: home.locationQuestionOpen
    // Something opaque lies over the whole home screen (the launch overlay): its clips wait.
    property alias covered: home.covered
    signal locationAnswered(bool granted)
    signal settingsRequested()
    Component.onCompleted: Theme.applyControlPalette(root)

    // A detail sheet opens on the visible page at the screen's day or hour; the search screen opens the
    // locations screen. The settings screens are the window's.
    function openScreen(requested: screen) {
        if (requested.opensDaily)
            home.openDaily(viewModel.activeTabIndex, requested.index)
        else if (requested.opensHourly)
            home.openHourly(viewModel.activeTabIndex, requested.index)
        else if (requested.opensSearch)
            home.openSearch()
        else
            console.info("screen " + requested.name + " is not available yet")
    }

    HomeView {
        id: home
        anchors.fill: parent
        viewModel: root.viewModel
        onSettingsRequested: root.settingsRequested()
    }

    // The in-app stand-in for the system's location question.
    Rectangle {
        anchors.fill: parent
        visible: root.locationQuestionOpen
        color: Theme.scrim
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 300)
            height: question.implicitHeight + 32
            radius: Theme.cornerRadius
            color: Theme.raisedSurface
            Column {
                id: question
                objectName: "locationQuestion"
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 14
                Text {
                    width: parent.width
                    text: qsTranslate("Kivo", "Allow Weather Kivo to use your approximate location?")
                    font: Theme.headlineSemibold
                    color: Theme.label
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                // One button a line: translated answers are too long to sit side by side.
                Column {
                    width: parent.width
                    spacing: 8
                    AnswerButton {
                        objectName: "allowLocation"
                        text: qsTranslate("Kivo", "Allow While Using App")
                        onClicked: root.locationAnswered(true)
                    }
                    AnswerButton {
                        objectName: "denyLocation"
                        text: qsTranslate("Kivo", "Don't Allow")
                        onClicked: root.locationAnswered(false)
                    }
                }
            }
        }
    }

    component AnswerButton: Button {
        id: answer
        width: parent ? parent.width : 0
        font: Theme.bodySemibold
        contentItem: Text {
            text: answer.text
            font: answer.font
            color: Theme.tint
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
        background: Rectangle {
            implicitHeight: 44
            radius: 12
            color: answer.down ? Theme.raisedSurfacePressed : Theme.fill
        }
    }
}
