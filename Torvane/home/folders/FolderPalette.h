#pragma once
// The folder palettes: four lists of nine colours, each drawn for the dark or the light
// appearance, which a folder's colour index picks from. Changing the palette changes no folder;
// every index simply draws in the new palette.

#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/home/folders/FolderRecords.h"

#include <QColor>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace torvane::home::organization {

enum class FolderPalette { finder, earth, nord, scheme };

std::string_view label(FolderPalette palette);

inline constexpr std::size_t paletteSize = 9;
// The colour names, by index; the sidebar's colour menu lists the indices by them.
inline constexpr std::array<std::string_view, paletteSize> colorNames = {
    "Red", "Orange", "Yellow", "Green", "Teal", "Blue", "Purple", "Pink", "Gray"};
// Where an index the palette lacks draws: the gray.
inline constexpr std::int64_t fallbackColor = 8;

// How the view draws: its appearance and the desktop's accent colour (the `scheme` palette
// leans toward it).
struct Appearance {
    bool dark = false;
    QColor accent;
};

// The colour of index `index` in `palette`. The host may send any integer as a folder's colour:
// an index outside 0 to 8 draws as the gray rather than reading past the palette.
QColor folderColor(FolderPalette palette, std::int64_t index, const Appearance& appearance);
// The nine colours of a palette for one appearance.
std::vector<QColor> colors(FolderPalette palette, const Appearance& appearance);
// Six hexadecimal digits, red, green and blue; a text that does not read gives opaque black.
QColor hex(std::string_view text);

// The colour index for a new folder among `folders`: the first unused of Blue, Green, Orange,
// Purple, Red, Teal, Pink, Yellow and Gray; with all nine in use, the folder count modulo nine.
std::int64_t nextColor(const std::vector<Folder>& folders);

} // namespace torvane::home::organization

namespace torvane::contracts {
template <>
struct EnumTable<home::organization::FolderPalette> {
    static constexpr std::string_view name = "FolderPalette";
    static constexpr EnumEntry<home::organization::FolderPalette> entries[] = {
        {home::organization::FolderPalette::finder, "finder"},
        {home::organization::FolderPalette::earth, "earth"},
        {home::organization::FolderPalette::nord, "nord"},
        {home::organization::FolderPalette::scheme, "scheme"},
    };
};
} // namespace torvane::contracts
