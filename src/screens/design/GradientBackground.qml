import QtQuick
import Kivo.Design

// The full-screen backdrop of the settings pages on phones: the theme background deepening towards the
// bottom, with a faint cool glow at the top, so grouped rows read as cards on it.
Rectangle {
    anchors.fill: parent
    gradient: Gradient {
        GradientStop { position: 0.0; color: Qt.lighter(Theme.background, 1.55) }
        GradientStop { position: 0.45; color: Theme.background }
        GradientStop { position: 1.0; color: Qt.darker(Theme.background, 1.6) }
    }
}
