import QtQuick
import Kivo.Design

// What covers the home screen until the first weather load has settled.
EmptyStateView {
    title: qsTranslate("Kivo", "Checking conditions...")
    message: qsTranslate("Kivo", "Getting the latest forecast for your locations")
    titleFont: Theme.title2Bold
    messageFont: Theme.subheadline
    image: "cloud.sun"
    imageSize: 40
    contentInsets: 16
    spacing: 16
}
