import QtQuick
import Kivo.Details

// A page indicator: one dot per page (up to `count`), the current one bright. Tapping a dot asks for its
// page. The first dot may be drawn as a symbol instead (the device-position page).
Item {
    id: root
    property int count: 0
    property int currentIndex: 0
    property string firstDotSymbol: ""
    signal pageRequested(int index)

    implicitWidth: dots.implicitWidth + 32
    implicitHeight: 28
    Accessible.role: Accessible.PageTabList

    Row {
        id: dots
        anchors.centerIn: parent
        spacing: 8
        Repeater {
            model: root.count
            delegate: Item {
                id: dot
                required property int index
                readonly property bool current: index === Math.min(root.currentIndex, root.count - 1)
                readonly property bool isSymbol: index === 0 && root.firstDotSymbol !== ""
                objectName: "pageDot" + index
                width: isSymbol ? 12 : 8
                height: 12
                Accessible.role: Accessible.PageTab
                Accessible.name: (index + 1) + " / " + root.count
                Accessible.onPressAction: root.pageRequested(index)

                Rectangle {
                    visible: !dot.isSymbol
                    anchors.centerIn: parent
                    width: 8
                    height: 8
                    radius: 4
                    color: dot.current ? "white" : Qt.rgba(1, 1, 1, 0.35)
                }
                Symbol {
                    visible: dot.isSymbol
                    anchors.centerIn: parent
                    name: root.firstDotSymbol
                    size: 12
                    opacity: dot.current ? 1 : 0.45
                }
                MouseArea {
                    anchors.fill: parent
                    anchors.margins: -4
                    onClicked: root.pageRequested(dot.index)
                }
            }
        }
    }
}
