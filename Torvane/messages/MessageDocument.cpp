#include "Torvane/messages/MessageDocument.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextTable>
#include <algorithm>
#include <map>

namespace torvane::messages {

namespace {

Qt::Alignment qtAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::left:
        return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::center:
        return Qt::AlignHCenter;
    case TextAlignment::right:
        return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::justified:
        return Qt::AlignJustify;
    case TextAlignment::natural:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat charFormat(const TextAttributes& attributes, const TextPalette& palette) {
    QTextCharFormat format;
    const auto& font = attributes.font;
    format.setFontFamilies(QStringList{font.family});
    format.setFontPointSize(font.pointSize);
    format.setFontWeight(font.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.italic);
    format.setFontFixedPitch(font.fixedPitch);
    format.setFontStrikeOut(attributes.strikethrough);
    format.setForeground(palette.resolve(attributes.foreground));
    if (attributes.background) {
        format.setBackground(palette.resolve(*attributes.background));
    }
    if (attributes.link) {
        format.setAnchor(true);
        format.setAnchorHref(attributes.link->toString(QUrl::FullyEncoded));
    }
    return format;
}

QTextBlockFormat blockFormat(const ParagraphStyle* style) {
    QTextBlockFormat format;
    if (!style) {
        return format;
    }
    const double k = MessageDocument::pixelsPerPoint();
    format.setAlignment(qtAlignment(style->alignment));
    if (style->cell) {
        return format;
    }
    format.setLeftMargin(style->headIndent * k);
    format.setTextIndent((style->firstLineHeadIndent - style->headIndent) * k);
    format.setBottomMargin(style->paragraphSpacing * k);
    format.setTopMargin(style->paragraphSpacingBefore * k);
    QList<QTextOption::Tab> tabs;
    for (double stop : style->tabStops) {
        // A block's tab positions count from its left margin; a stop counts from the edge.
        tabs.append(QTextOption::Tab((stop - style->headIndent) * k + format.leftMargin(),
                                     QTextOption::LeftTab));
    }
    format.setTabPositions(tabs);
    return format;
}

// Characters the document would take as its own structure (block and frame marks) are shown
// as a replacement character, so every character keeps its place.
QString shown(QString out) {
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u == u'\r' || u == 0xFDD0 || u == 0xFDD1 || u == 0xFFFC) {
            c = QChar::ReplacementCharacter;
        }
    }
    return out;
}

} // namespace

QColor TextPalette::resolve(ColorRole role) const {
    switch (role) {
    case ColorRole::label:
        return label;
    case ColorRole::secondaryLabel:
        return secondaryLabel;
    case ColorRole::quaternaryLabel:
        return quaternaryLabel;
    case ColorRole::controlAccent:
        return controlAccent;
    case ColorRole::separator:
        return separator;
    }
    return label;
}

QColor TextPalette::resolve(const TextColor& color) const {
    return color.custom ? *color.custom : resolve(color.role);
}

TextPalette TextPalette::fromApplication() {
    const QPalette p = QGuiApplication::palette();
    const QColor text = p.color(QPalette::WindowText);
    auto faded = [&](double alpha) {
        QColor c = text;
        c.setAlphaF(float(alpha));
        return c;
    };
    return {text, faded(0.55), faded(0.1), p.color(QPalette::Link), faded(0.18)};
}

double MessageDocument::pixelsPerPoint() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi / 72.0;
}

MessageDocument::MessageDocument(QTextDocument& document)
    : document_(document) {
    document_.setDocumentMargin(0);
    document_.setUndoRedoEnabled(false);
}

std::optional<MessageDocument::Change> MessageDocument::apply(const StyledText& text,
                                                              const TextPalette& palette) {
    if (applied_ && palette == palette_) {
        // Keep what did not change: from the paragraph that holds the first differing character.
        // The text before and after share their unchanged pieces, which compare by identity.
        const int common = StyledText::commonPrefix(text_, text);
        if (common == text_.length() && common == text.length() && text_ == text) {
            return std::nullopt;
        }
        int from = text.paragraphStart(common);
        if (from > 0 && StyledText::samePrefix(text_, text, from)) {
            // In text order: a long reply finds its changed paragraph without a walk.
            auto kept = std::lower_bound(paragraphs_.begin(), paragraphs_.end(), from,
                                         [](const Paragraph& p, int at) { return p.start < at; });
            if (kept != paragraphs_.end() && kept->start == from) {
                // A table is laid in whole: start from its first cell, also when the table
                // ended right before and now gains a row.
                const auto* now = from < text.length() ? text.attributesAt(from) : nullptr;
                const bool cell = now && now->paragraph && now->paragraph->cell;
                if (kept->tableFirst >= 0) {
                    kept = paragraphs_.begin() + kept->tableFirst;
                    from = kept->start;
                } else if (cell && kept != paragraphs_.begin() && (kept - 1)->tableFirst >= 0) {
                    kept = paragraphs_.begin() + (kept - 1)->tableFirst;
                    from = kept->start;
                }
                if (kept != paragraphs_.begin()) {
                    const bool table = kept->framePosition >= 0;
                    const bool afterTable = (kept - 1)->tableFirst >= 0;
                    QTextCursor cursor(&document_);
                    cursor.beginEditBlock();
                    cursor.setPosition(table ? kept->framePosition : kept->position);
                    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                    cursor.removeSelectedText();
                    paragraphs_.erase(kept, paragraphs_.end());
                    text_ = text;
                    // The paragraphs before `from` are those of the text before.
                    shape_.erase(std::lower_bound(
                                     shape_.begin(), shape_.end(), from,
                                     [](const TextParagraph& p, int at) { return p.start < at; }),
                                 shape_.end());
                    const auto first = shape_.size();
                    const auto rest = text_.paragraphs(from);
                    shape_.insert(shape_.end(), rest.begin(), rest.end());
                    // A table right after another stands in an empty block of its own, which
                    // is kept and takes what follows as laying in at once does.
                    bool fresh = !table || afterTable;
                    const ParagraphStyle* next =
                        first < shape_.size() ? styleOf(shape_[first]) : nullptr;
                    if (fresh && !afterTable && next && next->cell) {
                        // A table that now follows a paragraph begins at that paragraph's end,
                        // as it does when the document is laid in at once.
                        cursor.deletePreviousChar();
                        fresh = false;
                    }
                    build(first, cursor, fresh);
                    cursor.endEditBlock();
                    return Change{false, from};
                }
            }
        }
    }
    text_ = text;
    palette_ = palette;
    applied_ = true;
    rebuild();
    return Change{true, 0};
}

void MessageDocument::rebuild() {
    document_.clear();
    document_.setDocumentMargin(0);
    paragraphs_.clear();
    shape_ = text_.paragraphs();
    if (const auto* first = text_.attributesAt(0)) {
        QFont font(first->font.family);
        font.setPointSizeF(first->font.pointSize);
        document_.setDefaultFont(font);
    }
    QTextCursor cursor(&document_);
    cursor.beginEditBlock();
    build(0, cursor, true);
    cursor.endEditBlock();
}

const ParagraphStyle* MessageDocument::styleOf(const TextParagraph& paragraph) const {
    // An empty last paragraph (the text ends in a line feed) has no character of its own to
    // carry a style; it takes none, not that of the cell or item before it.
    if (paragraph.start >= text_.length()) {
        return nullptr;
    }
    const auto* attributes = text_.attributesAt(paragraph.start);
    return attributes ? attributes->paragraph.get() : nullptr;
}

void MessageDocument::build(std::size_t first, QTextCursor cursor, bool fresh) {
    const double k = pixelsPerPoint();
    const auto insertRuns = [&](const TextParagraph& paragraph, QTextCursor& at) {
        const int end = paragraph.start + paragraph.length;
        if (paragraph.length == 0) {
            if (const auto* attributes = text_.attributesAt(paragraph.start)) {
                at.setBlockCharFormat(charFormat(*attributes, palette_));
            }
            return;
        }
        text_.forEachRun(paragraph.start, end,
                         [&](int from, int to, const TextAttributes& attributes) {
                             at.insertText(shown(text_.textMid(from, to - from)),
                                           charFormat(attributes, palette_));
                         });
    };

    std::size_t i = first;
    while (i < shape_.size()) {
        const auto& paragraph = shape_[i];
        const ParagraphStyle* style = styleOf(paragraph);
        if (!style || !style->cell) {
            const QTextBlockFormat block = blockFormat(style);
            if (fresh) {
                cursor.setBlockFormat(block);
            } else {
                cursor.insertBlock(block);
            }
            paragraphs_.push_back({paragraph.start, paragraph.length, cursor.position()});
            insertRuns(paragraph, cursor);
            fresh = false;
            ++i;
            continue;
        }

        // A table: its cells are the paragraphs that name it, rows in the order they come.
        const auto table = style->cell->table;
        std::size_t end = i;
        std::map<int, int> rows;
        while (end < shape_.size()) {
            const ParagraphStyle* s = styleOf(shape_[end]);
            if (!s || !s->cell || !(s->cell->table == table || *s->cell->table == *table)) {
                break;
            }
            rows.emplace(s->cell->row, int(rows.size()));
            ++end;
        }
        int rowIndex = 0;
        for (auto& [row, index] : rows) {
            index = rowIndex++;
        }
        const int columns = std::max(1, int(table->columns.size()));
        if (fresh) {
            // The document cannot begin with a table: the block before it takes no room.
            QTextBlockFormat none;
            none.setLineHeight(0, QTextBlockFormat::FixedHeight);
            cursor.setBlockFormat(none);
        }
        QTextTableFormat format;
        format.setBorder(style->cell->borderWidth * k);
        format.setBorderBrush(palette_.separator);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setMargin(0);
        format.setAlignment(Qt::AlignLeft);
        const int framePosition = cursor.position();
        QTextTable* text = cursor.insertTable(std::max(1, int(rows.size())), columns, format);
        const int tableFirst = int(paragraphs_.size());
        for (std::size_t c = i; c < end; ++c) {
            const ParagraphStyle* s = styleOf(shape_[c]);
            const int row = rows[s->cell->row];
            const int column = std::clamp(s->cell->column, 0, columns - 1);
            QTextTableCell cell = text->cellAt(row, column);
            QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
            cellFormat.setTopPadding(s->cell->verticalPadding * k);
            cellFormat.setBottomPadding(s->cell->verticalPadding * k);
            cellFormat.setLeftPadding(s->cell->horizontalPadding * k);
            cellFormat.setRightPadding(s->cell->horizontalPadding * k);
            cell.setFormat(cellFormat);
            QTextCursor at = cell.lastCursorPosition();
            if (at.position() > cell.firstPosition()) {
                at.insertBlock(blockFormat(s));
            } else {
                at.setBlockFormat(blockFormat(s));
            }
            paragraphs_.push_back({shape_[c].start, shape_[c].length, at.position(), tableFirst,
                                   c == i ? framePosition : -1});
            insertRuns(shape_[c], at);
        }
        cursor = text->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        fresh = true;
        i = end;
    }
}

int MessageDocument::positionOf(int offset) const {
    if (paragraphs_.empty()) {
        return 0;
    }
    offset = std::clamp(offset, 0, text_.length());
    auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), offset,
                               [](int o, const Paragraph& p) { return o < p.start; });
    const auto& p = it == paragraphs_.begin() ? paragraphs_.front() : *(it - 1);
    return p.position + std::min(offset - p.start, p.length);
}

int MessageDocument::offsetOf(int position) const {
    if (paragraphs_.empty()) {
        return 0;
    }
    auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), position,
                               [](int pos, const Paragraph& p) { return pos < p.position; });
    if (it == paragraphs_.begin()) {
        return 0;
    }
    const auto& p = *(it - 1);
    return std::clamp(p.start + std::clamp(position - p.position, 0, p.length), 0, text_.length());
}

} // namespace torvane::messages
