#pragma once
// Puts styled message text on the clipboard as one item in three forms: the plain characters
// unchanged, and an HTML and an RTF document of the same text with its look. Fonts that only
// name a kind of font (the desktop's "Sans Serif", "monospace" and the like, which the app
// renders in) are written as the face the desktop resolves them to, so another app shows the
// same face.
//
// Main thread only.

#include "Torvane/messages/StyledText.h"

#include <QMimeData>
#include <memory>

namespace torvane::messages::MessageClipboard {

// The clipboard's formats.
inline constexpr const char* plainType = "text/plain";
inline constexpr const char* htmlType = "text/html";
inline constexpr const char* rtfType = "text/rtf";

// Replaces the clipboard's contents with `text`.
void copy(const StyledText& text);

// The item copy() writes.
std::unique_ptr<QMimeData> item(const StyledText& text);
// `text` with every generic font named by its face.
StyledText withNamedFaces(const StyledText& text);

} // namespace torvane::messages::MessageClipboard
