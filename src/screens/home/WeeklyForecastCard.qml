import QtQuick
import Kivo.Details

// The day list card: "15-Day Forecast", one row per day with its label, icon, low, a bar of the day's
// range on the list's shared scale, and high. While loading only the first 15 rows are listed and the
// temperatures read "0" faintly.
GlassCard {
    id: root
    property var week
    property bool loading: false
    // The space before the icon column (wider on tablets).
    property real iconSpacing: 21
    readonly property int listedRows: rows.count
    signal dayTapped(int index)

    objectName: "weekCard"
    symbol: "calendar"
    title: qsTranslate("Kivo", "15-Day Forecast")

    Column {
        width: parent.width
        Repeater {
            id: rows
            objectName: "weekRows"
            model: root.loading ? (root.week && root.week.count > 0 ? Math.min(root.week.count, 15) : 15)
                                : root.week
            delegate: Item {
                id: row
                required property int index
                required property var model
                readonly property bool placeholder: root.loading
                readonly property bool last: index === rows.count - 1
                // Rows and placeholder rows alike read from the day list when it has the row.
                readonly property var day: placeholder ? (root.week && index < root.week.count ? root.week.get(index) : ({})) : model

                objectName: "weekRow" + index
                width: parent.width
                height: 54
                Accessible.role: Accessible.Button
                Accessible.name: (row.day.dayLabel ?? "") + ", " + low.text + " – " + high.text
                Accessible.onPressAction: if (!row.placeholder) root.dayTapped(row.index)

                Rectangle {
                    anchors.fill: parent
                    anchors.topMargin: 2
                    anchors.bottomMargin: 2
                    radius: 10
                    color: area.pressed ? MediaStyle.pressOverlay : "transparent"
                }
                // Labels with a date ("Wednesday, September 24") put the date under the weekday; a long
                // month name on a narrow window makes the label's text smaller rather than being cut.
                Text {
                    id: dayLabel
                    objectName: "dayLabel"
                    width: 120
                    height: 40
                    anchors.verticalCenter: parent.verticalCenter
                    verticalAlignment: Text.AlignVCenter
                    text: (row.day.dayLabel ?? "").replace(", ", ",\n")
                    color: MediaStyle.text
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    lineHeight: 0.95
                    fontSizeMode: Text.Fit
                    minimumPixelSize: 11
                    elide: Text.ElideRight
                }
                // Placeholder rows shimmer where the day and its icon will be.
                ShimmerBlock {
                    visible: row.placeholder && dayLabel.text === ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: 84
                    height: 16
                }
                ShimmerBlock {
                    visible: row.placeholder && icon.name === ""
                    x: icon.x
                    anchors.verticalCenter: parent.verticalCenter
                    width: icon.width
                    height: icon.height
                    radius: width / 2
                }
                ConditionIcon {
                    id: icon
                    x: dayLabel.width + root.iconSpacing
                    anchors.verticalCenter: parent.verticalCenter
                    name: row.day.iconName ?? ""
                    size: 28
                }
                Text {
                    id: low
                    objectName: "minTemperature"
                    x: icon.x + icon.width + 6
                    width: 38
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: row.placeholder ? "0" : (row.day.minTemperatureText ?? "")
                    color: row.placeholder ? MediaStyle.placeholderText : MediaStyle.secondaryText
                    font: MediaStyle.bodySemibold
                }
                Rectangle {
                    id: track
                    x: low.x + low.width + 8
                    width: high.x - 8 - x
                    height: 5
                    radius: 2.5
                    anchors.verticalCenter: parent.verticalCenter
                    color: Qt.rgba(0, 0, 0, 0.18)
                    Rectangle {
                        objectName: "rangeBar"
                        visible: !row.placeholder
                        x: track.width * (row.day.rangeStart ?? 0)
                        width: Math.max(track.height, track.width * ((row.day.rangeEnd ?? 0) - (row.day.rangeStart ?? 0)))
                        height: parent.height
                        radius: parent.radius
                        gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0; color: "#8fd3fe" }
                            GradientStop { position: 0.5; color: "#ffd76a" }
                            GradientStop { position: 1; color: "#ff9f43" }
                        }
                    }
                }
                Text {
                    id: high
                    objectName: "maxTemperature"
                    anchors.right: parent.right
                    width: 38
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: row.placeholder ? "0" : (row.day.maxTemperatureText ?? "")
                    color: row.placeholder ? MediaStyle.placeholderText : MediaStyle.text
                    font: MediaStyle.bodySemibold
                }
                Rectangle {
                    visible: !row.last
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 0.5
                    color: MediaStyle.separator
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    enabled: !row.placeholder
                    onClicked: root.dayTapped(row.index)
                }
            }
        }
    }
}
