import QtQuick
import Kivo.Details

// Detail tiles in two equal columns, filled row by row. `model` is a list model with the roles symbol,
// title and value, or an array of {symbol, title, value}.
Grid {
    id: root
    property alias model: repeater.model
    readonly property int tileCount: repeater.count

    objectName: "tileGrid"
    columns: 2
    spacing: MediaStyle.spacing

    Repeater {
        id: repeater
        delegate: DetailTile {
            required property var model
            readonly property var entry: model.modelData !== undefined ? model.modelData : model
            width: (root.width - root.spacing) / 2
            height: implicitHeight
            symbol: entry.symbol ?? ""
            title: entry.title ?? ""
            value: entry.value ?? ""
        }
    }
}
