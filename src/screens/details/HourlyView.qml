import QtQuick
import Kivo.Details
import Kivo.HomeModel

// The hourly details: one page per forecast hour with the hour's header and six tiles. The indicator
// shows at most 12 dots however many hours there are.
DetailSheet {
    id: root
    property HourlyViewModel viewModel

    objectName: "hourlySheet"
    title: viewModel ? viewModel.title : ""
    pageCount: viewModel ? viewModel.count : 0
    dotCount: viewModel ? viewModel.indicatorDots : 0
    currentIndex: viewModel ? viewModel.activeTabIndex : 0
    onPageRequested: index => { if (viewModel) viewModel.activeTabIndex = index }

    SheetPager {
        id: pager
        anchors.fill: parent
        model: root.viewModel ? root.viewModel.hours : null
        selectedIndex: root.currentIndex
        onUserSelected: index => root.pageRequested(index)
        delegate: Flickable {
            id: page
            required property int index
            required property string clockTime
            required property string todayLabel
            required property string iconName
            required property string temperatureText
            required property var cells

            objectName: "hourlyPage" + index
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
                            objectName: "clockTime"
                            text: page.clockTime
                            font: Qt.font({ pixelSize: 32, weight: Font.Bold })
                            color: MediaStyle.text
                        }
                        Text {
                            objectName: "todayLabel"
                            text: page.todayLabel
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
                        Text {
                            objectName: "temperature"
                            text: page.temperatureText
                            font: MediaStyle.sheetTemperature
                            color: MediaStyle.text
                            anchors.verticalCenter: parent.verticalCenter
                        }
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
