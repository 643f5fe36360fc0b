import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design
import Kivo.HomeModel

// The home screen until the full one arrives: one page per place, swiped sideways, each showing its
// place name, temperature and condition over the page's still. The visible page follows the view model.
Item {
    id: root

    required property HomeViewModel viewModel
    property bool locationQuestionOpen: false
    signal locationAnswered(bool granted)

    // Screens other than the pages are not part of this view.
    function openScreen(name) {
        console.info("screen " + name + " is not available yet")
    }

    Component.onCompleted: viewModel.requestLocationAuthorizationIfNeeded()

    ListView {
        id: pager
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 250
        boundsBehavior: Flickable.StopAtBounds
        model: root.viewModel.favouriteLocations
        currentIndex: root.viewModel.activeTabIndex
        onMovementEnded: {
            if (currentIndex !== root.viewModel.activeTabIndex) {
                root.viewModel.userSwipped = true
                root.viewModel.activeTabIndex = currentIndex
            }
        }

        delegate: Item {
            id: page
            required property int index
            required property string name
            required property bool hasWeather
            required property bool isCurrentLocation
            required property var temperature
            required property var conditionText
            required property var still

            width: pager.width
            height: pager.height
            clip: true

            Image {
                anchors.fill: parent
                source: Theme.stillImage(page.still ? page.still : "")
                fillMode: Image.PreserveAspectCrop
                asynchronous: false
            }
            // Legibility: darker at the top where the texts are, and at the bottom edge.
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.0; color: "#80000000" }
                    GradientStop { position: 0.45; color: "#14000000" }
                    GradientStop { position: 1.0; color: "#66000000" }
                }
            }

            Column {
                id: header
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: Math.max(56, page.height * 0.09)
                width: Math.min(parent.width - 40, 520)
                spacing: 2

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    visible: page.isCurrentLocation
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "location.fill"
                        size: 13
                        color: Theme.onMediaSecondary
                    }
                    Text {
                        text: qsTranslate("Kivo", "My Location")
                        font: Theme.footnoteSemibold
                        color: Theme.onMediaSecondary
                        style: Text.Raised
                        styleColor: Theme.textShadow
                    }
                }
                Text {
                    objectName: "placeName"
                    width: parent.width
                    text: page.name
                    font: Theme.font(32, Font.Normal)
                    color: Theme.onMedia
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    style: Text.Raised
                    styleColor: Theme.textShadow
                }
                Text {
                    objectName: "temperature"
                    width: parent.width
                    visible: page.hasWeather
                    text: page.temperature ? page.temperature : ""
                    font: Theme.font(96, Font.Light)
                    color: Theme.onMedia
                    horizontalAlignment: Text.AlignHCenter
                    style: Text.Raised
                    styleColor: Theme.textShadow
                }
                Text {
                    objectName: "condition"
                    width: parent.width
                    visible: page.hasWeather
                    text: page.conditionText ? page.conditionText : ""
                    font: Theme.font(20, Font.Medium)
                    color: Theme.onMedia
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    style: Text.Raised
                    styleColor: Theme.textShadow
                }
                Column {
                    visible: !page.hasWeather
                    anchors.horizontalCenter: parent.horizontalCenter
                    topPadding: 24
                    spacing: 14
                    Shimmer { anchors.horizontalCenter: parent.horizontalCenter; width: 140; height: 84; radius: 18 }
                    Shimmer { anchors.horizontalCenter: parent.horizontalCenter; width: 180 }
                }
            }
        }
    }

    // Where the pages are: one dot per page, the visible one bright.
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 28
        visible: pager.count > 1
        width: dots.implicitWidth + 20
        height: 22
        radius: 11
        color: Theme.cardBackground
        Row {
            id: dots
            anchors.centerIn: parent
            spacing: 8
            Repeater {
                model: pager.count
                delegate: Rectangle {
                    required property int index
                    width: 7
                    height: 7
                    radius: 3.5
                    color: index === pager.currentIndex ? Theme.onMedia : Theme.onMediaSecondary
                    opacity: index === pager.currentIndex ? 1 : 0.5
                }
            }
        }
    }

    // The in-app stand-in for the system's location question.
    Rectangle {
        anchors.fill: parent
        visible: root.locationQuestionOpen
        color: Theme.color(14)
        MouseArea { anchors.fill: parent }
        Rectangle {
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 300)
            height: question.implicitHeight + 32
            radius: Theme.cornerRadius
            color: Theme.color(5)
            Column {
                id: question
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 14
                Text {
                    width: parent.width
                    text: qsTranslate("Kivo", "Allow Weather Kivo to use your location?")
                    font: Theme.headlineSemibold
                    color: Theme.label
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    Button {
                        text: qsTranslate("Kivo", "Don't Allow")
                        onClicked: root.locationAnswered(false)
                    }
                    Button {
                        text: qsTranslate("Kivo", "Allow While Using App")
                        onClicked: root.locationAnswered(true)
                    }
                }
            }
        }
    }
}
