import QtQuick
import Kivo.Details

// Hosts both detail sheets at phone size for the tests; the test hands each its view model.
Item {
    width: 390
    height: 844
    DailyView { objectName: "daily" }
    HourlyView { objectName: "hourly" }
}
