#pragma once
// Styled message text as plain values: the characters (UTF-16, as Qt and the selection count
// them) and runs of attributes over them. The Markdown renderer makes it, the views turn it
// into a laid-out document, and the clipboard encodes it; tests read it directly.
//
// Lengths are in points; colours are roles that a view resolves against its palette, so one
// rendering serves the dark and the light look alike.

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace torvane::messages {

// The colours text is drawn in, by role.
enum class ColorRole {
    label,           // all text
    secondaryLabel,  // block quotes
    quaternaryLabel, // the background of inline code
    controlAccent,   // links
    separator,       // table cell borders
};

// A text colour: a role, or (from a caller's override) a colour of its own.
struct TextColor {
    ColorRole role = ColorRole::label;
    std::optional<QColor> custom{};

    friend bool operator==(const TextColor&, const TextColor&) = default;
};

// A font as the renderer chooses it: family, size and traits. `fixedPitch` marks the
// fixed-width font of code.
struct FontFace {
    QString family;
    double pointSize = 13.0;
    bool bold = false;
    bool italic = false;
    bool fixedPitch = false;

    friend bool operator==(const FontFace&, const FontFace&) = default;
};

// Horizontal alignment of a paragraph; `natural` follows the writing direction.
enum class TextAlignment { natural, left, center, right, justified };

// One table of a rendering: its identity within the rendering and one alignment per column.
struct TextTable {
    int identity = 0;
    std::vector<TextAlignment> columns;

    friend bool operator==(const TextTable&, const TextTable&) = default;
};

// The cell a paragraph fills: the table, its row and column, and the cell's box.
struct TableCellBlock {
    std::shared_ptr<const TextTable> table;
    int row = 0;
    int column = 0;
    double borderWidth = 1.0;
    // Padding above and below, and left and right.
    double verticalPadding = 0;
    double horizontalPadding = 0;

    friend bool operator==(const TableCellBlock& a, const TableCellBlock& b) {
        const bool sameTable = a.table == b.table || (a.table && b.table && *a.table == *b.table);
        return sameTable && a.row == b.row && a.column == b.column &&
               a.borderWidth == b.borderWidth && a.verticalPadding == b.verticalPadding &&
               a.horizontalPadding == b.horizontalPadding;
    }
};

struct ParagraphStyle {
    double headIndent = 0;
    double firstLineHeadIndent = 0;
    // Space after the paragraph, and before it.
    double paragraphSpacing = 0;
    double paragraphSpacingBefore = 0;
    // Tab stops of natural alignment, from the leading edge.
    std::vector<double> tabStops{};
    TextAlignment alignment = TextAlignment::natural;
    std::optional<TableCellBlock> cell{};

    friend bool operator==(const ParagraphStyle&, const ParagraphStyle&) = default;
};

struct TextAttributes {
    FontFace font;
    TextColor foreground{};
    std::optional<ColorRole> background{};
    bool strikethrough = false;
    std::optional<QUrl> link{};
    // None: the paragraph's default (no indents, no spacing). Shared between runs; compared
    // by value.
    std::shared_ptr<const ParagraphStyle> paragraph{};

    friend bool operator==(const TextAttributes& a, const TextAttributes& b) {
        const bool sameParagraph = a.paragraph == b.paragraph ||
                                   (a.paragraph && b.paragraph && *a.paragraph == *b.paragraph);
        return sameParagraph && a.font == b.font && a.foreground == b.foreground &&
               a.background == b.background && a.strikethrough == b.strikethrough &&
               a.link == b.link;
    }
};

struct TextRun {
    int start = 0;
    int length = 0;
    TextAttributes attributes;
};

// A paragraph of a styled text: [start, start + length) holds its characters, the line feed
// that ends it (when one does) excluded.
struct TextParagraph {
    int start = 0;
    int length = 0;
    bool terminated = false;
};

// A range of a text in UTF-16 units.
struct TextRange {
    int location = 0;
    int length = 0;
    int end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

// Versions of a growing text share what they have in common: the text is held as pieces of a
// bounded length, and every piece but the last is frozen and shared by the copies and the
// beginnings (`left`) made of it. A reply that streams in is rendered as its previous version's
// beginning plus a re-rendered end, so a new version costs its end, not its length, and two
// versions compare equal over their shared pieces by identity. The whole text and run list are
// put together only when asked for (and kept).
//
// Not safe to share between threads while being read: the whole text is made on first use.
class StyledText {
public:
    StyledText() = default;
    // The whole text in one set of attributes.
    StyledText(QString text, TextAttributes attributes);

    // The whole text (put together from the pieces on first use).
    const QString& text() const;
    int length() const { return length_; }
    bool isEmpty() const { return length_ == 0; }
    // About the bytes this text holds once it has been shown: its pieces' characters and runs,
    // and the whole text and run list a view puts together from them (counted before they are
    // made). Shared pieces count in full; a run's link or paragraph style is not counted.
    std::size_t footprint() const;
    // Contiguous, in order, covering the text; neighbours always differ.
    const std::vector<TextRun>& runs() const;

    // Appends text in the given attributes (merged into the last run when they are equal).
    void append(const QString& text, const TextAttributes& attributes);
    void append(const StyledText& other);
    // The attributes at a character index (clamped into the text); none for an empty text.
    const TextAttributes* attributesAt(int index) const;
    // The index in `runs()` of the run that holds `index`.
    std::size_t runIndexAt(int index) const;
    // The part in [start, start + length), attributes kept.
    StyledText mid(int start, int length) const;
    // The first `length` characters, attributes kept; shares the frozen pieces before the cut
    // and copies only the piece it cuts.
    StyledText left(int length) const;
    // The characters in [start, start + length).
    QString textMid(int start, int length) const;
    // Calls `f(start, end, attributes)` for [start, end) in order, one call per stretch of equal
    // attributes.
    template <class F>
    void forEachRun(int start, int end, F&& f) const;
    // Replaces the last character with `c`, keeping its attributes.
    void replaceLastCharacter(QChar c);
    // Rewrites every run's attributes.
    template <class F>
    void transform(F&& change) {
        for (auto& piece : frozen_) {
            auto changed = std::make_shared<Piece>(*piece);
            for (auto& run : changed->runs) {
                change(run.attributes);
            }
            changed->mergeRuns();
            piece = std::move(changed);
        }
        for (auto& run : last_.runs) {
            change(run.attributes);
        }
        last_.mergeRuns();
        whole_.reset();
    }

    // The paragraphs, split at line feeds (U+000A) and paragraph separators (U+2029); those
    // from the paragraph that begins at `from` on.
    std::vector<TextParagraph> paragraphs(int from = 0) const;
    // The start of the paragraph that holds `index`.
    int paragraphStart(int index) const;

    // Characters and attributes both equal.
    friend bool operator==(const StyledText&, const StyledText&);
    // Whether [0, end) of both is equal, attributes included.
    static bool samePrefix(const StyledText& a, const StyledText& b, int end);
    // How many leading characters both have in common (attributes aside).
    static int commonPrefix(const StyledText& a, const StyledText& b);

    // The longest a piece grows before it is frozen (one append may make it longer).
    static constexpr int pieceLength = 1024;

private:
    // Characters from `start` on, with their runs (starts counted from the text's beginning;
    // neighbours within a piece differ).
    struct Piece {
        int start = 0;
        QString text;
        std::vector<TextRun> runs;

        int end() const { return start + int(text.size()); }
        void mergeRuns();
    };
    struct Whole {
        QString text;
        std::vector<TextRun> runs;
    };

    std::size_t pieceCount() const { return frozen_.size() + 1; }
    const Piece& piece(std::size_t i) const { return i < frozen_.size() ? *frozen_[i] : last_; }
    // The piece that holds `index` (the last one for the text's end).
    std::size_t pieceAt(int index) const;
    // The characters of the piece that holds `index`, from `index` to the piece's end.
    QStringView segment(int index) const;
    // How many frozen pieces both begin with, the same by identity.
    static std::size_t sharedPieces(const StyledText& a, const StyledText& b);
    static bool sameRange(const StyledText& a, const StyledText& b, int from, int to);
    const Whole& whole() const;

    std::vector<std::shared_ptr<const Piece>> frozen_;
    Piece last_;
    int length_ = 0;
    mutable std::shared_ptr<const Whole> whole_;
};

template <class F>
void StyledText::forEachRun(int start, int end, F&& f) const {
    start = std::clamp(start, 0, length_);
    end = std::clamp(end, start, length_);
    if (start == end) {
        return;
    }
    // Runs split only where a piece ends are joined again.
    int openStart = -1;
    int openEnd = -1;
    const TextAttributes* open = nullptr;
    for (std::size_t p = pieceAt(start); p < pieceCount(); ++p) {
        const Piece& at = piece(p);
        if (at.start >= end) {
            break;
        }
        auto run = std::upper_bound(at.runs.begin(), at.runs.end(), start,
                                    [](int i, const TextRun& r) { return i < r.start; });
        if (run != at.runs.begin()) {
            --run;
        }
        for (; run != at.runs.end() && run->start < end; ++run) {
            const int from = std::max(run->start, start);
            const int to = std::min(run->start + run->length, end);
            if (from >= to) {
                continue;
            }
            if (open && openEnd == from && *open == run->attributes) {
                openEnd = to;
                continue;
            }
            if (open) {
                f(openStart, openEnd, *open);
            }
            open = &run->attributes;
            openStart = from;
            openEnd = to;
        }
    }
    if (open) {
        f(openStart, openEnd, *open);
    }
}

} // namespace torvane::messages

Q_DECLARE_METATYPE(torvane::messages::StyledText)
