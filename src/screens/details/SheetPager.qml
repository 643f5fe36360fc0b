import QtQuick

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
        if (count > 0 && selectedIndex >= 0 && selectedIndex < count && currentIndex !== selectedIndex) {
            // The selection has the last word over a drag that is still settling.
            userMoving = false
            currentIndex = selectedIndex
        }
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
    // Only a finger's drag leads; the animation towards a selected page must not report the pages it passes.
    property bool userMoving: false
    onDragStarted: userMoving = true
    onCurrentIndexChanged: if (userMoving && currentIndex !== selectedIndex) userSelected(currentIndex)
    onMovementEnded: {
        if (userMoving && currentIndex !== selectedIndex)
            userSelected(currentIndex)
        userMoving = false
    }
}
