import QtQuick
import Kivo.Design

// A loading placeholder over the weather background: the design system's shimmer, a little brighter.
Shimmer {
    objectName: "shimmer"
    radius: 12
}
