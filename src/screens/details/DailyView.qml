import QtQuick
import Kivo.Details
import Kivo.HomeModel

// The daily details: one page per forecast day, each with the day's header, its hours as a curve and its
// six tiles. Shows the snapshot it was opened with; paging writes the view model's selected day.
DetailSheet {
    id: root
    property DailyViewModel viewModel

    objectName: "dailySheet"
    title: viewModel ? viewModel.title : ""
    pageCount: viewModel ? viewModel.count : 0
    currentIndex: viewModel ? viewModel.activeTabIndex : 0
    onPageRequested: index => { if (viewModel) viewModel.activeTabIndex = index }

    SheetPager {
        id: pager
        anchors.fill: parent
        model: root.viewModel ? root.viewModel.days : null
        selectedIndex: root.currentIndex
        onUserSelected: index => root.pageRequested(index)
        delegate: Flickable {
            id: page
            required property int index
            required property string weekdayName
            required property string monthDayText
            required property string iconName
            required property string maxTemperatureText
            required property string minTemperatureText
            required property var hourlyStrip
            required property var cells
            required property var temperatureCurve

            objectName: "dailyPage" + index
            width: pager.width
            height: pager.height
            contentHeight: column.height + 24
            flickableDirection: Flickable.VerticalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Column {
                id: column
                x: MediaStyle.margin
                width: page.width - 2 * MediaStyle.margin
                spacing: 16

                Item {
                    width: parent.width
                    height: 112
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 2
                        Text {
                            objectName: "weekdayName"
                            text: page.weekdayName
                            font: MediaStyle.title
                            color: MediaStyle.text
                        }
                        Text {
                            objectName: "monthDayText"
                            text: page.monthDayText
                            font: MediaStyle.body
                            color: MediaStyle.text
                            opacity: 0.7
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        ConditionIcon {
                            name: page.iconName
                            size: 52
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            Text {
                                objectName: "maxTemperature"
                                anchors.right: parent.right
                                text: page.maxTemperatureText
                                font: MediaStyle.sheetTemperature
                                color: MediaStyle.text
                            }
                            Text {
                                objectName: "minTemperature"
                                anchors.right: parent.right
                                text: page.minTemperatureText
                                font: MediaStyle.headline
                                color: MediaStyle.secondaryText
                            }
                        }
                    }
                }

                GlassCard {
                    width: parent.width
                    visible: page.temperatureCurve.length > 1
                    title: qsTranslate("Kivo", "Hourly Forecast")
                    symbol: "clock"
                    TemperatureCurve {
                        id: curve
                        width: parent.width
                        levels: page.temperatureCurve
                        points: page.hourlyStrip
                    }
                }

                TileGrid {
                    width: parent.width
                    model: page.cells
                }
            }
        }
    }
}
