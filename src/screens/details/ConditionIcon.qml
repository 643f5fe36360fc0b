import QtQuick
import Kivo.Details

// A weather condition icon by its catalogue name ("sunnyIcon", ...).
Image {
    property string name
    property real size: 32

    width: size
    height: size
    source: Artwork.icon(name)
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
}
