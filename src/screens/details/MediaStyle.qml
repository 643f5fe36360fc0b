pragma Singleton
import QtQuick

// The look of everything drawn over the weather background: white text in a few sizes, translucent
// rounded cards and the spacing between them. One place, so the home page and the sheets agree.
QtObject {
    readonly property color text: "white"
    readonly property color secondaryText: Qt.rgba(1, 1, 1, 0.7)
    readonly property color placeholderText: Qt.rgba(1, 1, 1, 0.2)
    readonly property color separator: Qt.rgba(1, 1, 1, 0.3)
    readonly property color card: Qt.rgba(0.06, 0.1, 0.2, 0.28)
    readonly property color cardBorder: Qt.rgba(1, 1, 1, 0.14)
    readonly property color sheet: "#1d2a3d"
    readonly property color sheetTop: "#2f4a6e"
    readonly property color pressOverlay: Qt.rgba(1, 1, 1, 0.12)
    readonly property color dot: Qt.rgba(1, 1, 1, 0.35)

    readonly property real cardRadius: 18
    readonly property real margin: 16
    readonly property real spacing: 12

    readonly property font caption: Qt.font({ pixelSize: 13, weight: Font.DemiBold, capitalization: Font.AllUppercase, letterSpacing: 0.6 })
    readonly property font body: Qt.font({ pixelSize: 17 })
    readonly property font bodySemibold: Qt.font({ pixelSize: 17, weight: Font.DemiBold })
    readonly property font headline: Qt.font({ pixelSize: 20, weight: Font.DemiBold })
    readonly property font title: Qt.font({ pixelSize: 32 })
    readonly property font tileValue: Qt.font({ pixelSize: 24, weight: Font.Medium })
    readonly property font bigTemperature: Qt.font({ pixelSize: 96, weight: Font.Light })
    readonly property font sheetTemperature: Qt.font({ pixelSize: 56, weight: Font.Light })
}
