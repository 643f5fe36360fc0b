#pragma once
// Where the artwork named by the condition catalogue and the tile lists lives. Icons, symbols, stills and
// card images are embedded in the binary (library `kivo_resources`, under qrc:/kivo/); the clips stay plain
// files, because a few megabytes of video in the binary would slow every link and the media backend reads
// files directly anyway.

#include <QString>
#include <QUrl>

namespace kivo::present {

enum class ResourceKind {
    conditionIcon, // qrc:/kivo/icons/<name>.svg, names from conditionIcon()
    symbol,        // qrc:/kivo/symbols/<name>.svg, the named interface symbols ("xmark", "sun.max", ...)
    still,         // qrc:/kivo/stills/<name>.jpg, names from backgroundStill()
    card,          // qrc:/kivo/cards/<name>.jpg, names from cardBackground()
    video,         // file:<clip folder>/<name>.mp4, names from LoopingVideo::name
};

// The URL a screen loads for a resource name. Names are used exactly as the catalogue spells them (spaces
// and case included); the URL encodes them.
QUrl resourceUrl(ResourceKind kind, const QString& name);

// The folder holding the clips: $KIVO_VIDEO_DIR when set, else videoDirectoryFor() the executable's folder.
QString videoDirectory();

// Where the clips are for a program in `applicationDir`: "video" beside it when that exists (the build tree
// copies them there), else "../share/weather-kivo/video" (an installed prefix, wherever it was moved). When
// that is missing too the clips fail to open and the screens keep showing the stills.
QString videoDirectoryFor(const QString& applicationDir);

} // namespace kivo::present
