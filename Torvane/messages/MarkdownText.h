#pragma once
// Markdown as the app shows it: one styled text for a Markdown source and a base font, with
// the app's own look for headers, lists, quotes, code, tables and links (lengths in em, one em
// being the base font's point size). The renderings used last are cached, by font and text, and
// shared: never change one in place, copy it first.
//
// Main thread only.

#include "Torvane/messages/StyledText.h"

#include <QString>
#include <cstddef>
#include <memory>
#include <optional>

namespace torvane::messages::MarkdownText {

struct ResumePoint;

// A rendering, with what a longer text that begins with the same Markdown needs to be rendered
// by reading again only its end (a reply that grows while it streams in): the line where the
// last top-level block that more text can still change begins, and the styling pass's state
// right before it.
class Rendering {
public:
    const std::shared_ptr<const StyledText>& text() const { return text_; }
    const QString& markdown() const { return markdown_; }
    const FontFace& font() const { return font_; }
    // Where this rendering began reading its Markdown (in UTF-16 units): 0 when it read the
    // whole text.
    qsizetype readFrom() const { return readFrom_; }
    // Where a longer text may be read again from; none when only reading it whole is safe.
    std::optional<qsizetype> resumeAt() const;

private:
    friend Rendering render(const QString&, const FontFace&);
    friend Rendering render(const QString&, const FontFace&, const Rendering&);

    std::shared_ptr<const StyledText> text_;
    QString markdown_;
    FontFace font_;
    qsizetype readFrom_ = 0;
    std::shared_ptr<const ResumePoint> resume_;
};

// The rendering of `markdown` in `font`, reading the whole text.
Rendering render(const QString& markdown, const FontFace& font);
// The rendering of `markdown` in `font`, reading again only from where `before` allows when
// `before` is the rendering of a beginning of `markdown` in the same font, else reading the
// whole text. Either way it equals reading the whole text, character for character and
// attribute for attribute. Where more text may change what came before (a link reference
// definition in it or before the block), the whole text is read.
Rendering render(const QString& markdown, const FontFace& font, const Rendering& before);

// The rendering of `markdown` in `font`, from the cache when it holds one. Never fails: text
// that cannot be read at all shows unchanged in the base font. On a miss, a text that goes on
// from one of the last few rendered in the same font (a reply streaming in) is rendered from
// that one, reading again only its end, and takes that one's place in the cache.
std::shared_ptr<const StyledText> attributed(const QString& markdown, const FontFace& font);

// Lets go of every rendering the cache keeps (a caller keeps those it holds). A thread that
// closes calls it: a long thread fills the cache with renderings that nothing shows any more.
void releaseRenderings();

// The rendering itself, without the cache (what a miss costs; benchmarks measure it).
StyledText parse(const QString& markdown, const FontFace& font);

// The cache key: the font's name, a space, its point size with at least one decimal, a line
// feed, then the text.
QString cacheKey(const QString& markdown, const FontFace& font);

// About the bytes the cache's renderings take at most (their texts, runs and keys): a few
// screenfuls of a thread's rows, so that rows scrolled back into view are not rendered again,
// while a long thread does not keep hundreds of renderings nothing shows any more.
inline constexpr std::size_t cacheBytes = std::size_t(256) * 1024;
// The last renderings that a longer text may go on from.
inline constexpr int recentLimit = 8;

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
