import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design
import Kivo.Settings

// The settings flow: the settings page (units, language, analytics consent, location use) with the
// assistant button in its bar, and the unit screen pushed from it. Only "Done" closes it.
FocusScope {
    id: root

    // The preferences the unit screen writes.
    property QtObject preferences: null
    // The language shown and the languages the app ships.
    property string language: ""
    property var languages: []
    property bool analyticsConsent: false
    property bool locationUse: false
    // The pages' forecasts came from Open-Meteo, whose licence asks for its credit line.
    property bool openMeteoData: false
    // What the About section shows (app/about.h): version, gateway, localGateway, artworkLicense, homepage.
    property var about: ({})
    readonly property alias depth: stack.depth
    // The section ("language" or "privacy") whose last choice the app did not take: it could not be saved,
    // so the values above still read as before and a note under the section says so.
    property string unsavedSection: ""

    signal closed()
    signal assistantTapped()
    signal languageChosen(string code)
    signal analyticsConsentToggled(bool on)
    signal locationUseToggled(bool on)
    signal projectPageTapped(string url)

    function openUnits() {
        if (stack.currentItem && stack.currentItem.objectName === "editUnitView")
            return
        stack.push(unitPage)
    }
    // Back on the settings page, scrolled so the location switch is in view and marked: where the user
    // allows location use.
    function showLocationSetting() {
        stack.pop(null)
        // The page on top is only known at run time, hence the typeof test (and no qmllint typing).
        if (stack.currentItem && typeof stack.currentItem.showLocationRow === "function") // qmllint disable
            stack.currentItem.showLocationRow()
    }
    // Called once a choice has been handed on: the properties above follow a saved choice at once, so one
    // that did not follow was not kept.
    function noteChoice(section, taken) {
        root.unsavedSection = taken ? "" : section
    }
    function openAssistant() {
        root.assistantTapped()
        stack.push(assistantPage)
    }

    objectName: "settingsView"
    Component.onCompleted: Theme.applyControlPalette(root)
    focus: true
    Keys.onEscapePressed: stack.depth > 1 ? stack.pop() : root.closed()

    UnitSettings {
        id: unitSettings
        // The preferences store is a C++ interface QML only passes along: qmllint has no type for it.
        preferences: root.preferences // qmllint disable
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.isTablet ? Qt.rgba(0, 0, 0, 0.4) : Theme.background
        MouseArea { anchors.fill: parent }
    }

    Rectangle {
        id: sheet
        anchors.centerIn: parent
        width: Theme.isTablet ? Math.min(parent.width - 96, 600) : parent.width
        height: Theme.isTablet ? Math.min(parent.height - 96, 820) : parent.height
        radius: Theme.isTablet ? 20 : 0
        color: Theme.background
        clip: true

        // The bar: back or the assistant button on the left, the page title, "Done" on the right.
        Item {
            id: bar
            width: parent.width
            height: 56
            z: 2
            Text {
                objectName: "backButton"
                visible: stack.depth > 1
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: "\u2039 " + qsTranslate("Kivo", "Settings")
                font: Theme.body
                color: Theme.tint
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: stack.pop() }
            }
            Rectangle {
                objectName: "assistantButton"
                visible: stack.depth === 1
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                width: assistantText.implicitWidth + 20
                height: 30
                radius: 15
                color: assistantArea.pressed ? Qt.darker(Theme.fill, 1.2) : Theme.fill
                Accessible.role: Accessible.Button
                Accessible.name: qsTranslate("Kivo", "Kivo AI")
                Text {
                    id: assistantText
                    anchors.centerIn: parent
                    text: "\u2726 " + qsTranslate("Kivo", "Kivo AI")
                    font: Theme.subheadlineSemibold
                    color: Theme.tint
                }
                MouseArea {
                    id: assistantArea
                    anchors.fill: parent
                    onClicked: root.openAssistant()
                }
            }
            Text {
                anchors.centerIn: parent
                text: stack.currentItem && stack.currentItem.objectName === "editUnitView"
                      ? qsTranslate("Kivo", "Units") : qsTranslate("Kivo", "Settings")
                font: Theme.headlineSemibold
                color: Theme.label
            }
            Text {
                objectName: "doneButton"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: qsTranslate("Kivo", "Done")
                font: Theme.bodySemibold
                color: Theme.tint
                MouseArea { anchors.fill: parent; anchors.margins: -8; onClicked: root.closed() }
            }
        }

        GradientBackground {
            anchors.fill: stack
            visible: !Theme.isTablet
        }

        StackView {
            id: stack
            anchors.top: bar.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            initialItem: settingsPage
        }
    }

    Component {
        id: unitPage
        EditUnitView { units: unitSettings }
    }
    Component {
        id: assistantPage
        AssistantPage {}
    }

    component SectionTitle: Text {
        leftPadding: 16
        topPadding: 22
        bottomPadding: 6
        font: Theme.footnoteSemibold
        color: Theme.secondaryLabel
    }
    component Group: Rectangle {
        default property alias rows: groupColumn.data
        anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
        width: Math.min(parent ? parent.width - 32 : 0, 600)
        height: groupColumn.height
        radius: 12
        color: Theme.fill
        clip: true
        Column { id: groupColumn; width: parent.width }
    }

    Component {
        id: settingsPage
        Flickable {
            id: settingsFlickable
            objectName: "settingsPage"
            contentHeight: page.height + 32
            clip: true
            // Kept in view through the page's first layout, until the user scrolls it themselves.
            property bool followsLocationRow: false
            function showLocationRow() {
                locationRow.marked = true
                followsLocationRow = true
                scrollToLocationRow()
            }
            function scrollToLocationRow() {
                const top = locationRow.mapToItem(page, 0, 0).y
                const wanted = top + locationRow.height / 2 - height / 2
                contentY = Math.max(0, Math.min(wanted, contentHeight - height))
            }
            onContentHeightChanged: if (followsLocationRow) scrollToLocationRow()
            onHeightChanged: if (followsLocationRow) scrollToLocationRow()
            onMovementStarted: followsLocationRow = false
            Column {
                id: page
                width: parent.width

                SectionTitle { text: qsTranslate("Kivo", "Units").toUpperCase() }
                Group {
                    Item {
                        objectName: "unitsItem"
                        width: parent.width
                        height: 48
                        Rectangle { anchors.fill: parent; color: unitsArea.pressed ? Theme.fill : "transparent" }
                        UnitLabel {
                            anchors.left: parent.left
                            anchors.leftMargin: 12
                            anchors.verticalCenter: parent.verticalCenter
                            title: qsTranslate("Kivo", "Units")
                            systemImage: "thermometer.medium"
                        }
                        Text {
                            anchors.right: parent.right
                            anchors.rightMargin: 16
                            anchors.verticalCenter: parent.verticalCenter
                            text: "\u203A"
                            font: Theme.font(22, Font.Normal)
                            color: Theme.secondaryLabel
                        }
                        MouseArea { id: unitsArea; anchors.fill: parent; onClicked: root.openUnits() }
                    }
                }

                SectionTitle { text: qsTranslate("Kivo", "Language").toUpperCase() }
                Group {
                    Repeater {
                        model: root.languages
                        delegate: Item {
                            id: languageRow
                            required property var modelData
                            required property int index
                            objectName: "language_" + modelData.code
                            width: parent ? parent.width : 0
                            height: 44
                            Rectangle { anchors.fill: parent; color: langArea.pressed ? Theme.fill : "transparent" }
                            Text {
                                anchors.left: parent.left
                                anchors.leftMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: languageRow.modelData.name
                                font: Theme.body
                                color: Theme.label
                            }
                            Text {
                                visible: languageRow.modelData.code === root.language
                                anchors.right: parent.right
                                anchors.rightMargin: 16
                                anchors.verticalCenter: parent.verticalCenter
                                text: "\u2713"
                                font: Theme.bodySemibold
                                color: Theme.tint
                            }
                            Rectangle {
                                visible: languageRow.index < root.languages.length - 1
                                anchors.bottom: parent.bottom
                                x: 16
                                width: parent.width - 16
                                height: 1
                                color: Theme.fill
                            }
                            MouseArea {
                                id: langArea
                                anchors.fill: parent
                                onClicked: {
                                    root.languageChosen(languageRow.modelData.code)
                                    root.noteChoice("language", root.language === languageRow.modelData.code)
                                }
                            }
                        }
                    }
                }
                UnsavedNote { section: "language" }

                SectionTitle { text: qsTranslate("Kivo", "Privacy").toUpperCase() }
                Group {
                    SwitchRow {
                        objectName: "analyticsSwitch"
                        title: qsTranslate("Kivo", "Share usage analytics")
                        checked: root.analyticsConsent
                        onToggled: (on) => {
                            root.analyticsConsentToggled(on)
                            root.noteChoice("privacy", root.analyticsConsent === on)
                        }
                    }
                    SwitchRow {
                        id: locationRow
                        objectName: "locationSwitch"
                        title: qsTranslate("Kivo", "Use my location")
                        checked: root.locationUse
                        onToggled: (on) => {
                            root.locationUseToggled(on)
                            root.noteChoice("privacy", root.locationUse === on)
                        }
                    }
                }
                UnsavedNote { section: "privacy" }

                SectionTitle { text: qsTranslate("Kivo", "About").toUpperCase() }
                Group {
                    InfoRow {
                        objectName: "aboutVersion"
                        title: qsTranslate("Kivo", "Version")
                        value: root.about.version || ""
                    }
                    InfoRow {
                        objectName: "aboutWeatherData"
                        title: qsTranslate("Kivo", "Weather data")
                        // Open-Meteo's licence asks for its credit wherever its data is shown.
                        value: root.openMeteoData ? "Open-Meteo.com (CC BY 4.0)"
                             : root.about.localGateway ? qsTranslate("Kivo", "Made-up weather from the local gateway")
                             : qsTranslate("Kivo", "The weather gateway")
                    }
                    InfoRow {
                        objectName: "aboutGateway"
                        title: qsTranslate("Kivo", "Gateway")
                        value: root.about.localGateway
                               ? qsTranslate("Kivo", "On this computer (%1)").arg(root.about.gateway)
                               : (root.about.gateway || "")
                    }
                    InfoRow {
                        objectName: "aboutArtwork"
                        title: qsTranslate("Kivo", "Artwork")
                        value: qsTranslate("Kivo", "Drawn for Weather Kivo, %1")
                               .arg((root.about.artworkLicense || "").replace(/-/g, " "))
                    }
                    InfoRow {
                        objectName: "aboutProjectPage"
                        title: qsTranslate("Kivo", "Project page")
                        value: (root.about.homepage || "").replace(/^https?:\/\//, "").replace(/\/$/, "")
                        link: true
                        last: true
                        onClicked: root.projectPageTapped(root.about.homepage)
                    }
                }

                Text {
                    objectName: "dataAttribution"
                    visible: root.openMeteoData
                    width: parent.width
                    leftPadding: 16
                    rightPadding: 16
                    topPadding: 22
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignHCenter
                    text: qsTranslate("Kivo", "Weather data by Open-Meteo.com (CC BY 4.0)")
                    font: Theme.footnoteSemibold
                    color: Theme.secondaryLabel
                }
            }
        }
    }

    component UnsavedNote: Text {
        property string section
        objectName: "unsavedNote_" + section
        visible: root.unsavedSection === section
        width: parent ? parent.width : 0
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignHCenter
        text: qsTranslate("Kivo", "The change could not be saved.")
        font: Theme.footnoteSemibold
        color: Theme.label
    }

    // A label and its value on one row; the value wraps under its own column when long. A link's value is
    // drawn in the tint and reports a tap.
    component InfoRow: Item {
        id: infoRow
        property string title
        property string value
        property bool link: false
        property bool last: false
        signal clicked()
        width: parent ? parent.width : 0
        height: Math.max(44, Math.max(infoTitle.height, infoValue.height) + 20)
        Accessible.role: link ? Accessible.Link : Accessible.StaticText
        Accessible.name: title + ": " + value
        Text {
            id: infoTitle
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.45)
            text: infoRow.title
            font: Theme.body
            color: Theme.label
            wrapMode: Text.WordWrap
        }
        Text {
            id: infoValue
            objectName: "value"
            anchors.left: infoTitle.right
            anchors.leftMargin: 12
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: infoRow.value
            font: Theme.body
            color: infoRow.link ? Theme.tint : Theme.secondaryLabel
            wrapMode: Text.WordWrap
        }
        Rectangle {
            visible: !infoRow.last
            anchors.bottom: parent.bottom
            x: 16
            width: parent.width - 16
            height: 1
            color: Theme.fill
        }
        MouseArea {
            anchors.fill: parent
            enabled: infoRow.link
            cursorShape: infoRow.link ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: infoRow.clicked()
        }
    }

    component SwitchRow: Item {
        id: switchRow
        property string title
        property bool checked
        // Drawn tinted, to show where the user was sent.
        property bool marked: false
        signal toggled(bool on)
        width: parent ? parent.width : 0
        height: Math.max(48, switchTitle.height + 16)
        Rectangle {
            objectName: "markedBackground"
            anchors.fill: parent
            visible: switchRow.marked
            color: Qt.rgba(Theme.blue.r, Theme.blue.g, Theme.blue.b, 0.22)
        }
        Text {
            id: switchTitle
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: toggle.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: switchRow.title
            font: Theme.body
            color: Theme.label
            wrapMode: Text.WordWrap
        }
        Switch {
            id: toggle
            objectName: "switch"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            checked: switchRow.checked
            onToggled: {
                switchRow.toggled(checked)
                // The switch has moved by itself; bound again, it shows the value the app kept.
                checked = Qt.binding(() => switchRow.checked)
            }
            Accessible.name: switchRow.title
            // A filled track when on, a faint one when off, as phone switches read.
            indicator: Rectangle {
                implicitWidth: 50
                implicitHeight: 30
                x: toggle.leftPadding
                y: (toggle.height - height) / 2
                radius: height / 2
                color: toggle.checked ? Theme.blue : Qt.rgba(1, 1, 1, 0.18)
                Behavior on color { ColorAnimation { duration: 120 } }
                Rectangle {
                    width: parent.height - 4
                    height: width
                    radius: width / 2
                    y: 2
                    x: toggle.checked ? parent.width - width - 2 : 2
                    color: "white"
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
        }
    }
}
