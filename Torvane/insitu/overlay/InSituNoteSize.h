#pragma once
// The size of a collapsed note: its text upper-cased in the 11 pt semibold face, rounded up and
// at most 240 wide, with 34 for the note's glyph and padding; always 26 high.
//
// GUI thread only (it measures with the app's font).

#include <QSizeF>
#include <string>

namespace torvane::insitu {

inline constexpr double noteHeight = 26;
inline constexpr double noteTextLimit = 240;
inline constexpr double notePadding = 34;

// The note's size for a text that measures `textWidth`.
QSizeF noteSize(double textWidth);
// The note's size for a text.
QSizeF noteSize(const std::string& text);

} // namespace torvane::insitu
