#pragma once
// A styled text laid into a QTextDocument for a view to draw, measure and hit-test, and kept
// there across updates: a new text replaces the document only from its first changed
// paragraph on, so a reply that grows while it streams in is laid out again only at its end.
//
// Character offsets of the styled text and positions in the document differ where a table
// stands (the document marks its frame and cells); this keeps the map between them.
//
// Main thread only, as the document is.

#include "Torvane/messages/StyledText.h"

#include <QColor>
#include <QTextDocument>
#include <optional>
#include <vector>

namespace torvane::messages {

// The colours a view draws the roles in.
struct TextPalette {
    QColor label;
    QColor secondaryLabel;
    QColor quaternaryLabel;
    QColor controlAccent;
    QColor separator;

    QColor resolve(const TextColor& color) const;
    QColor resolve(ColorRole role) const;
    // The application palette's colours.
    static TextPalette fromApplication();

    friend bool operator==(const TextPalette&, const TextPalette&) = default;
};

class MessageDocument {
public:
    // What an apply changed: the styled text from `from` on was laid in anew (`from` 0 with
    // `whole` when the document was rebuilt).
    struct Change {
        bool whole = true;
        int from = 0;
        friend bool operator==(const Change&, const Change&) = default;
    };

    explicit MessageDocument(QTextDocument& document);

    // None when the text and palette are those already laid in.
    std::optional<Change> apply(const StyledText& text, const TextPalette& palette);

    const StyledText& text() const { return text_; }
    QTextDocument& document() const { return document_; }
    // The document position of a character offset of the text, and back.
    int positionOf(int offset) const;
    int offsetOf(int position) const;

    // Document units (pixels) per point.
    static double pixelsPerPoint();

private:
    struct Paragraph {
        int start = 0;
        int length = 0;
        int position = 0;
        // The first paragraph of the table this one is a cell of, else -1.
        int tableFirst = -1;
        // For a table's first cell: where the table's frame begins.
        int framePosition = -1;
    };

    void rebuild();
    // Lays the paragraphs of `text_` from `first` in at the cursor; `fresh`: the cursor stands
    // in an empty block of its own.
    void build(std::size_t first, QTextCursor cursor, bool fresh);
    const ParagraphStyle* styleOf(const TextParagraph& paragraph) const;

    QTextDocument& document_;
    StyledText text_;
    TextPalette palette_;
    bool applied_ = false;
    std::vector<TextParagraph> shape_;
    std::vector<Paragraph> paragraphs_;
};

} // namespace torvane::messages
