pragma Singleton
import QtQuick
import Kivo.Design

// The look of everything drawn over the weather background: the theme's colours for text and cards over
// media, the sizes of text and the spacing between cards. One place, so the home page and the sheets agree.
QtObject {
    readonly property color text: Theme.onMedia
    readonly property color secondaryText: Theme.onMediaSecondary
    readonly property color placeholderText: Qt.rgba(1, 1, 1, 0.2)
    readonly property color separator: Qt.rgba(1, 1, 1, 0.3)
    readonly property color card: Theme.cardBackground
    readonly property color cardBorder: Theme.cardBorder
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
