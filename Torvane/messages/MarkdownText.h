#pragma once
// Markdown as the app shows it: one styled text for a Markdown source and a base font, with
// the app's own look for headers, lists, quotes, code, tables and links (lengths in em, one em
// being the base font's point size). Renderings are cached for the life of the process, by
// font and text, and shared: never change one in place, copy it first.
//
// Main thread only.

#include "Torvane/messages/StyledText.h"

#include <QString>
#include <memory>

namespace torvane::messages::MarkdownText {

// The rendering of `markdown` in `font`, from the cache when it holds one. Never fails: text
// that cannot be read at all shows unchanged in the base font.
std::shared_ptr<const StyledText> attributed(const QString& markdown, const FontFace& font);

// The rendering itself, without the cache (what a miss costs; benchmarks measure it).
StyledText parse(const QString& markdown, const FontFace& font);

// The cache key: the font's name, a space, its point size with at least one decimal, a line
// feed, then the text.
QString cacheKey(const QString& markdown, const FontFace& font);

// The renderings the cache holds at most.
inline constexpr int cacheLimit = 500;

// ---- the styling pass's own measures ----------------------------------------------------

// How far one list level indents: 1.8 em ordered, 1.4 em bulleted.
double listIndent(bool ordered, const FontFace& font);
// The font at `factor` times the size, bold when asked.
FontFace sized(const FontFace& font, double factor, bool bold);
FontFace italic(const FontFace& font);
// The fixed-width font of code, at 0.92 em of `base`, regular weight.
FontFace codeFont(const FontFace& base);

// The family the system gives fixed-width text.
QString fixedFontFamily();

} // namespace torvane::messages::MarkdownText
