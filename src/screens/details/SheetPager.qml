import QtQuick
import Kivo.Details

// A horizontal pager showing one page at a time. `selectedIndex` moves it; a swipe by the user reports
// the page it settled on through userSelected(), and the owner writes its view model, which moves the
// pager back through `selectedIndex`.
ListView {
    id: root
    property int selectedIndex: 0
    signal userSelected(int index)

    objectName: "pager"
    orientation: ListView.Horizontal
    snapMode: ListView.SnapOneItem
    highlightRangeMode: ListView.StrictlyEnforceRange
    highlightMoveDuration: 250
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 0
    clip: true
    reuseItems: false

    function follow() {
        if (count > 0 && selectedIndex >= 0 && selectedIndex < count && currentIndex !== selectedIndex)
            currentIndex = selectedIndex
    }
    onSelectedIndexChanged: follow()
    onCountChanged: {
        // A new model lands on the selected page at once, without sliding past the pages before it.
        const duration = highlightMoveDuration
        highlightMoveDuration = 0
        follow()
        positionViewAtIndex(Math.max(0, currentIndex), ListView.Beginning)
        highlightMoveDuration = duration
    }
    onCurrentIndexChanged: if (moving && currentIndex !== selectedIndex) userSelected(currentIndex)
    onMovementEnded: if (currentIndex !== selectedIndex) userSelected(currentIndex)
}
