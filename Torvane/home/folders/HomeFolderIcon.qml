import QtQuick
import Torvane.Kit
import Torvane.Home.Folders

// The folder glyph: a filled folder in the folder's palette colour under the palette in force,
// or in the secondary colour without a folder. It takes its size from `pointSize` and the frame
// its caller gives it.
SymbolImage {
    id: glyph

    // The folder model, whose palette colours the glyph.
    property QtObject organization: null
    property bool hasFolder: false
    property int colorIndex: 0

    name: "folder.fill"
    color: hasFolder && organization
           ? HomeFolderImages.color(organization.folderPaletteName, colorIndex, Theme.isDark,
                                    Theme.accent)
           : Theme.secondary
    Accessible.ignored: true
}
