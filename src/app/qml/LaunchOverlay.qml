import QtQuick
import Kivo.Design
import Kivo.Present

// What covers the home screen until the first weather load has settled.
EmptyStateView {
    title: Language.revision, Language.tr("Checking conditions...")
    message: Language.revision, Language.tr("Getting the latest forecast for your locations")
    titleFont: Theme.title2Bold
    messageFont: Theme.subheadline
    image: "cloud.sun"
    imageSize: 40
    contentInsets: 16
    spacing: 16
}
