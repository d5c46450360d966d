#include "Torvane/messages/MarkdownText.h"

#include "Torvane/messages/MarkdownRuns.h"

#include <QCache>
#include <QFontDatabase>
#include <QGuiApplication>
#include <charconv>

namespace torvane::messages::MarkdownText {

namespace {

// Ordered lists hang their ordinal by 1.8 em, bullets (and task boxes) by 1.4 em.
constexpr double orderedIndent = 1.8;
constexpr double bulletIndent = 1.4;
constexpr double paragraphSpacing = 0.6;
constexpr double listSpacing = 0.3;
constexpr double quoteIndent = 1.0;
constexpr double afterTableSpacing = 0.6;
constexpr double codeSize = 0.92;
constexpr double cellPadding = 0.3;
constexpr double cellSidePadding = 0.5;

QString pointSizeText(double size) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, size);
    QString text = QString::fromLatin1(buffer, error == std::errc() ? int(end - buffer) : 0);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n'))) {
        text += QStringLiteral(".0");
    }
    return text;
}

// A name that tells faces of one family apart, as a face's own name does.
QString fontName(const FontFace& font) {
    QString name = font.family;
    if (font.bold || font.italic) {
        name += QLatin1Char('-');
        name += font.bold ? QStringLiteral("Bold") : QString();
        name += font.italic ? QStringLiteral("Italic") : QString();
    }
    return name;
}

ParagraphStyle cellStyle(const std::shared_ptr<const TextTable>& table, int row, int column,
                         TextAlignment alignment, const FontFace& font) {
    const double em = font.pointSize;
    ParagraphStyle style;
    style.cell = TableCellBlock{table, row, column, 1.0, cellPadding * em, cellSidePadding * em};
    style.alignment = alignment == TextAlignment::center  ? TextAlignment::center
                      : alignment == TextAlignment::right ? TextAlignment::right
                                                          : TextAlignment::natural;
    return style;
}

struct LastCell {
    int row = 0;
    int column = 0;
    std::shared_ptr<const ParagraphStyle> style;
};

struct OpenTable {
    int identity = 0;
    std::shared_ptr<const TextTable> table;
};

class Renderer {
public:
    explicit Renderer(const FontFace& base)
        : base_(base)
        , em_(base.pointSize)
        , code_(codeFont(base)) {
        baseAttributes_.font = base;
    }

    StyledText render(const std::vector<MarkdownRun>& runs) {
        for (const auto& run : runs) {
            add(run);
        }
        finish();
        return std::move(result_);
    }

private:
    void add(const MarkdownRun& run) {
        static const std::vector<BlockEntry> noBlocks;
        const auto& path = run.path ? *run.path : noBlocks;
        QString text = run.text;

        TextAttributes attributes = baseAttributes_;
        FontFace font = base_;
        ParagraphStyle style;
        style.paragraphSpacing = paragraphSpacing * em_;

        // Lists indent by the sum of their levels.
        bool inList = false;
        double listHead = 0;
        for (const auto& entry : path) {
            if (entry.kind == BlockKind::orderedList || entry.kind == BlockKind::unorderedList) {
                inList = true;
                listHead += listIndent(entry.kind == BlockKind::orderedList, base_);
            }
        }
        if (inList) {
            style.headIndent = listHead;
            style.firstLineHeadIndent = listHead;
            style.paragraphSpacing = listSpacing * em_;
        }

        // The blocks, innermost first; sizes always come from the base font.
        bool inCell = false;
        int column = 0;
        int row = 0;
        // -1: no table (yet).
        int tableIdentity = -1;
        std::shared_ptr<const std::vector<TextAlignment>> tableColumns;
        for (const auto& entry : path) {
            switch (entry.kind) {
            case BlockKind::header: {
                const double factor = entry.value == 1 ? 1.3 : entry.value == 2 ? 1.15 : 1.0;
                font = sized(base_, factor, true);
                break;
            }
            case BlockKind::codeBlock:
                font = code_;
                if (text.endsWith(QLatin1Char('\n'))) {
                    text.chop(1);
                }
                break;
            case BlockKind::blockQuote:
                style.headIndent += quoteIndent * em_;
                style.firstLineHeadIndent += quoteIndent * em_;
                attributes.foreground = {ColorRole::secondaryLabel};
                break;
            case BlockKind::tableHeaderRow:
                font = base_;
                font.bold = true;
                break;
            case BlockKind::tableCell:
                inCell = true;
                column = entry.value;
                row = 0;
                tableIdentity = -1;
                tableColumns.reset();
                break;
            case BlockKind::tableRow:
                if (inCell) {
                    row = entry.value;
                }
                break;
            case BlockKind::table:
                if (inCell) {
                    tableIdentity = entry.identity;
                    tableColumns = entry.columns;
                }
                break;
            default:
                break;
            }
        }

        // Block boundary: a line feed ends the previous block.
        const std::optional<int> block =
            path.empty() ? std::nullopt : std::optional<int>(path.front().identity);
        bool sameBlock = false;
        if (!seenBlock_) {
            // Nothing before to end.
        } else if (!path.empty() && block == lastBlock_) {
            sameBlock = true;
        } else {
            result_.append(QStringLiteral("\n"), previous_);
        }
        lastBlock_ = block;
        if (!path.empty()) {
            seenBlock_ = true;
        }

        if (!sameBlock) {
            tables(inCell, row, column, tableIdentity, tableColumns);
        }

        // The first run of a list item hangs its marker one level to the left.
        const BlockEntry* item = nullptr;
        const BlockEntry* list = nullptr;
        for (const auto& entry : path) {
            if (!item && entry.kind == BlockKind::listItem) {
                item = &entry;
            }
            if (!list &&
                (entry.kind == BlockKind::orderedList || entry.kind == BlockKind::unorderedList)) {
                list = &entry;
            }
        }
        if (item && (!markedItem_ || *markedItem_ != item->identity)) {
            const bool ordered = list && list->kind == BlockKind::orderedList;
            QString marker;
            double factor = bulletIndent;
            if (ordered) {
                marker = QString::number(item->value) + QLatin1Char('.');
                factor = orderedIndent;
            } else if (item->checked) {
                // A task shows its box in the bullet's place: U+2611 done, U+2610 open.
                marker = *item->checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
            } else {
                marker = QStringLiteral("\u2022");
            }
            style.firstLineHeadIndent = style.headIndent - factor * em_;
            style.tabStops = {style.headIndent};
            text = marker + QLatin1Char('\t') + text;
            markedItem_ = item->identity;
        }

        // Inline traits, in this order.
        if (run.flags & InlineFlag::code) {
            font = code_;
            attributes.background = ColorRole::quaternaryLabel;
        }
        if (run.flags & InlineFlag::stronglyEmphasized) {
            font.bold = true;
        }
        if (run.flags & InlineFlag::emphasized) {
            font = italic(font);
        }
        if (run.flags & InlineFlag::strikethrough) {
            attributes.strikethrough = true;
        }
        if (run.flags & InlineFlag::softBreak) {
            text = QStringLiteral(" ");
        }
        if (run.flags & InlineFlag::lineBreak) {
            text = QString(QChar::LineSeparator);
        }

        if (run.link) {
            attributes.link = linkURL(*run.link);
            attributes.foreground = {ColorRole::controlAccent};
        }
        attributes.font = font;
        if (afterTable_) {
            style.paragraphSpacingBefore = afterTableSpacing * em_;
        }
        if (inCell) {
            attributes.paragraph = lastCell_ ? lastCell_->style : nullptr;
        } else {
            attributes.paragraph = std::make_shared<const ParagraphStyle>(std::move(style));
        }
        result_.append(text, attributes);
        previous_ = attributes;
        previous_.link.reset();
        previous_.background.reset();
    }

    void tables(bool inCell, int row, int column, int tableIdentity,
                const std::shared_ptr<const std::vector<TextAlignment>>& tableColumns) {
        int continueFrom = -1;
        if (lastCell_ && table_) {
            if (inCell && tableIdentity == table_->identity && row == lastCell_->row) {
                continueFrom = lastCell_->column;
            } else {
                padRow(lastCell_->row, lastCell_->column + 1, columnCount());
                lastCell_.reset();
            }
        }
        bool closedNow = false;
        if (table_ && !inCell) {
            table_.reset();
            afterTable_ = true;
            closedNow = true;
        }
        if (inCell && tableIdentity >= 0 && (!table_ || table_->identity != tableIdentity)) {
            auto table = std::make_shared<TextTable>();
            table->identity = tableIdentity;
            if (tableColumns) {
                table->columns = *tableColumns;
            }
            table_ = OpenTable{tableIdentity, std::move(table)};
            continueFrom = -1;
        }
        if (inCell && table_ && tableIdentity == table_->identity) {
            padRow(row, continueFrom + 1, column);
            lastCell_ = LastCell{row, column,
                                 std::make_shared<const ParagraphStyle>(cellStyle(
                                     table_->table, row, column, alignmentOf(column), base_))};
            afterTable_ = false;
        }
        if (!inCell && !closedNow) {
            afterTable_ = false;
        }
    }

    // After the last run: a short last row is filled up, and the text ends in a zero-width
    // space instead of the padded cell's line feed.
    void finish() {
        if (lastCell_ && table_ && lastCell_->column + 1 < columnCount()) {
            result_.append(QStringLiteral("\n"), previous_);
            padRow(lastCell_->row, lastCell_->column + 1, columnCount());
            result_.replaceLastCharacter(QChar(0x200B));
        }
    }

    // Empty cells for the columns [from, to) of a row.
    void padRow(int row, int from, int to) {
        for (int c = from; c < to; ++c) {
            TextAttributes empty = baseAttributes_;
            empty.paragraph = std::make_shared<const ParagraphStyle>(
                cellStyle(table_->table, row, c, alignmentOf(c), base_));
            result_.append(QStringLiteral("\n"), empty);
        }
    }

    int columnCount() const { return table_ ? int(table_->table->columns.size()) : 0; }
    TextAlignment alignmentOf(int column) const {
        const auto& columns = table_->table->columns;
        return column >= 0 && column < int(columns.size()) ? columns[std::size_t(column)]
                                                           : TextAlignment::natural;
    }

    // A scheme-less absolute path is a file; every other address stays as written.
    static QUrl linkURL(const QString& link) {
        const QUrl url(link);
        if (url.scheme().isEmpty() && url.authority().isEmpty() &&
            url.path().startsWith(QLatin1Char('/'))) {
            return QUrl::fromLocalFile(url.path());
        }
        return url;
    }

    FontFace base_;
    double em_;
    FontFace code_;
    TextAttributes baseAttributes_;
    StyledText result_;
    TextAttributes previous_;
    bool seenBlock_ = false;
    std::optional<int> lastBlock_;
    std::optional<int> markedItem_;
    std::optional<OpenTable> table_;
    std::optional<LastCell> lastCell_;
    bool afterTable_ = false;
};

} // namespace

StyledText parse(const QString& markdown, const FontFace& font) {
    const QByteArray utf8 = markdown.toUtf8();
    const auto runs =
        parseMarkdownRuns(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!runs) {
        TextAttributes base;
        base.font = font;
        return StyledText(markdown, base);
    }
    return Renderer(font).render(*runs);
}

namespace {

QCache<QString, std::shared_ptr<const StyledText>>& cache() {
    static QCache<QString, std::shared_ptr<const StyledText>> renderings(cacheLimit);
    return renderings;
}

} // namespace

QString cacheKey(const QString& markdown, const FontFace& font) {
    return fontName(font) + QLatin1Char(' ') + pointSizeText(font.pointSize) + QLatin1Char('\n') +
           markdown;
}

std::shared_ptr<const StyledText> attributed(const QString& markdown, const FontFace& font) {
    const QString key = cacheKey(markdown, font);
    if (auto* hit = cache().object(key)) {
        return *hit;
    }
    auto rendered = std::make_shared<const StyledText>(parse(markdown, font));
    cache().insert(key, new std::shared_ptr<const StyledText>(rendered));
    return rendered;
}

double listIndent(bool ordered, const FontFace& font) {
    return (ordered ? orderedIndent : bulletIndent) * font.pointSize;
}

FontFace sized(const FontFace& font, double factor, bool bold) {
    FontFace out = font;
    out.pointSize = font.pointSize * factor;
    out.bold = out.bold || bold;
    return out;
}

FontFace italic(const FontFace& font) {
    FontFace out = font;
    out.italic = true;
    return out;
}

FontFace codeFont(const FontFace& base) {
    FontFace out;
    out.family = fixedFontFamily();
    out.pointSize = base.pointSize * codeSize;
    out.fixedPitch = true;
    return out;
}

QString fixedFontFamily() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return QStringLiteral("monospace");
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

} // namespace torvane::messages::MarkdownText
