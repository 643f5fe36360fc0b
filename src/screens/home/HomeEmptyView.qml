import QtQuick
import Kivo.Design

// Fills the home screen when there is no page at all: the design system's empty state saying what is
// wrong and, when trying again can help, a Retry button.
EmptyStateView {
    objectName: "homeEmptyState"
    contentInsets: 32
    imageSize: 56
}
