import QtQuick
import Kivo.Details

// A named interface symbol ("clock", "xmark", ...), drawn white for use over the weather background.
Image {
    id: root
    property string name
    property real size: 20

    width: size
    height: size
    source: Artwork.symbol(name)
    sourceSize.width: size * 2
    sourceSize.height: size * 2
    fillMode: Image.PreserveAspectFit
    smooth: true
    asynchronous: false
}
