import QtQuick
import QtQuick.Controls.Basic
import Kivo.Design
import Kivo.Settings

// The unit screen: one row per measure with a menu of its two units. A choice is written into the
// preferences at once; the pages redraw from there. A choice that could not be saved is taken back and a
// note under the rows says so.
Item {
    id: root
    required property UnitSettings units

    objectName: "editUnitView"
    // A note left from an earlier visit is about a choice no longer on screen.
    Component.onCompleted: units.clearSaveFailure()

    GradientBackground {
        anchors.fill: parent
        visible: !Theme.isTablet
    }

    Rectangle {
        id: list
        anchors.top: parent.top
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 32, 600)
        height: rows.height
        radius: 12
        color: Theme.fill
        clip: true

        Column {
            id: rows
            width: parent.width
            Repeater {
                model: root.units.rowCount
                delegate: Item {
                    id: row
                    required property int index
                    readonly property list<string> options: root.units.options(index)

                    objectName: "unitRow" + index
                    width: rows.width
                    height: Math.max(52, label.height + 16)

                    UnitLabel {
                        id: label
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.right: picker.left
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        title: root.units.title(row.index)
                        systemImage: root.units.symbol(row.index)
                    }
                    ComboBox {
                        id: picker
                        objectName: "unitPicker"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: 104
                        flat: true
                        model: row.options
                        // Read again at every announcement, also when the stored choice stayed the same:
                        // the menu has already moved to the option taken, which may not have been saved.
                        currentIndex: root.units.selections[row.index]
                        font: Theme.body
                        onActivated: (i) => root.units.select(row.index, i)
                        contentItem: Text {
                            text: picker.displayText
                            font: picker.font
                            color: Theme.secondaryLabel
                            horizontalAlignment: Text.AlignRight
                            verticalAlignment: Text.AlignVCenter
                        }
                        background: Item {}
                        // The menu is drawn in the theme: the style's light menu would hide the light text.
                        popup.background: Rectangle {
                            radius: 12
                            color: Theme.raisedSurface
                            border.color: Theme.separator
                        }
                        delegate: ItemDelegate {
                            id: option
                            required property int index
                            required property var modelData
                            objectName: "unitOption" + index
                            width: picker.width
                            contentItem: Text {
                                text: option.modelData
                                font: picker.font
                                color: Theme.label
                            }
                            background: Rectangle {
                                radius: 8
                                color: option.down ? Theme.raisedSurfacePressed
                                     : option.highlighted ? Theme.highlight : "transparent"
                            }
                            highlighted: picker.highlightedIndex === index
                        }
                    }
                    // The separator starts after the symbol's frame.
                    Rectangle {
                        visible: row.index < root.units.rowCount - 1
                        anchors.bottom: parent.bottom
                        x: 36
                        width: parent.width - 36
                        height: 1
                        color: Theme.fill
                    }
                }
            }
        }
    }

    Text {
        objectName: "unitSaveFailure"
        visible: root.units.saveFailed
        anchors.top: list.bottom
        anchors.topMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: list.width
        leftPadding: 12
        rightPadding: 12
        wrapMode: Text.WordWrap
        text: qsTranslate("Kivo", "The change could not be saved.")
        font: Theme.footnoteSemibold
        color: Theme.label
    }
}
