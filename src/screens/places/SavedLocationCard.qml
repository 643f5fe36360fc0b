import QtQuick
import Kivo.Design
import Kivo.Details

// One saved place as a card: its weather photo, name, "My Location" or its local time, the condition
// icon, the temperature and the day's high and low. It presents the values it is given and loads nothing.
Item {
    id: root

    property string title
    property string subtitle
    property string iconName
    property string temperature
    property string high
    property string low
    property url image
    property bool isCurrentLocation: false
    property bool pressed: false
    // What lies around the card: its rounded corners are cut out in this colour.
    property color surroundColor: Theme.background

    readonly property int radius: 22

    implicitHeight: 100
    clip: true

    Image {
        anchors.fill: parent
        source: root.image
        fillMode: Image.PreserveAspectCrop
        // Decoded at the size drawn: the photos are wider than any card.
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)
        asynchronous: false
    }
    // Legibility of white text over bright photos.
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0.0; color: "#66000000" }
            GradientStop { position: 0.6; color: "#1a000000" }
            GradientStop { position: 1.0; color: "#4d000000" }
        }
    }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.right: trailing.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Row {
            spacing: 5
            visible: root.isCurrentLocation
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "location.fill"
                size: 11
                color: Theme.onMedia
            }
            Text {
                objectName: "cardMark"
                text: root.subtitle
                font: Theme.footnoteSemibold
                color: Theme.onMedia
            }
        }
        Text {
            objectName: "cardTitle"
            width: parent.width
            text: root.title
            font: Theme.title2Bold
            color: Theme.onMedia
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: Theme.textShadow
        }
        Text {
            objectName: "cardSubtitle"
            visible: !root.isCurrentLocation
            text: root.subtitle
            font: Theme.subheadlineMedium
            color: Theme.onMedia
        }
    }

    Column {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 0
        Row {
            anchors.right: parent.right
            spacing: 6
            ConditionIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: root.iconName
                size: 30
            }
            Text {
                objectName: "cardTemperature"
                text: root.temperature
                font: Theme.largeTitle
                color: Theme.onMedia
                style: Text.Raised
                styleColor: Theme.textShadow
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            opacity: 0.6
            Text {
                objectName: "cardHigh"
                text: qsTranslate("Kivo", "H:") + root.high
                font: Theme.subheadlineSemibold
                color: Theme.onMedia
            }
            Text {
                objectName: "cardLow"
                text: qsTranslate("Kivo", "L:") + root.low
                font: Theme.subheadlineSemibold
                color: Theme.onMedia
            }
        }
    }

    // Press feedback, kept out of the accessibility tree.
    Rectangle {
        anchors.fill: parent
        color: Theme.pressOverlay
        opacity: root.pressed ? 0.35 : 0
        Accessible.ignored: true
    }

    // The rounded corners: a thick border around the card in the surrounding colour hides the photo's
    // square corners without an offscreen pass.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -root.radius
        radius: root.radius * 2
        color: "transparent"
        border.width: root.radius
        border.color: root.surroundColor
    }
}
