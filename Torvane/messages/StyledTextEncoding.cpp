#include "Torvane/messages/StyledTextEncoding.h"

#include <QStringList>
#include <algorithm>
#include <map>

namespace torvane::messages {

namespace {

QString number(double value) {
    return QString::number(value, 'g', 6);
}

QString htmlEscaped(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\'':
            out += QStringLiteral("&#39;");
            break;
        case 0x2028:
            out += QStringLiteral("<br>");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A family name inside a quoted CSS value: only the characters a name needs.
QString cssFamily(const QString& family) {
    QString out;
    for (QChar c : family) {
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') ||
            c == QLatin1Char('_') || c == QLatin1Char('.')) {
            out += c;
        }
    }
    return out;
}

QString cssColor(const QColor& color) {
    if (color.alpha() == 255) {
        return color.name(QColor::HexRgb);
    }
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(number(color.alphaF()));
}

QString cssAlignment(TextAlignment alignment) {
    switch (alignment) {
    case TextAlignment::left:
        return QStringLiteral("left");
    case TextAlignment::center:
        return QStringLiteral("center");
    case TextAlignment::right:
        return QStringLiteral("right");
    case TextAlignment::justified:
        return QStringLiteral("justify");
    case TextAlignment::natural:
        break;
    }
    return QStringLiteral("start");
}

// The colour a run is written in; none for the label colour, which the reader chooses.
std::optional<QColor> writtenColor(const TextColor& color, const TextPalette& palette) {
    if (!color.custom && color.role == ColorRole::label) {
        return std::nullopt;
    }
    return palette.resolve(color);
}

const ParagraphStyle* styleOf(const StyledText& text, const TextParagraph& paragraph) {
    const auto* attributes = text.attributesAt(paragraph.start);
    return attributes ? attributes->paragraph.get() : nullptr;
}

// The paragraphs in order, tables gathered: each entry is one paragraph, or the paragraphs of
// one table.
struct Unit {
    std::vector<TextParagraph> paragraphs;
    std::shared_ptr<const TextTable> table;
};

std::vector<Unit> units(const StyledText& text) {
    std::vector<Unit> out;
    for (const auto& paragraph : text.paragraphs()) {
        if (paragraph.length == 0 && !paragraph.terminated) {
            // Nothing after the last line feed (or no text at all).
            continue;
        }
        const auto* style = styleOf(text, paragraph);
        const auto table = style && style->cell ? style->cell->table : nullptr;
        if (table && !out.empty() && out.back().table &&
            (out.back().table == table || *out.back().table == *table)) {
            out.back().paragraphs.push_back(paragraph);
        } else {
            out.push_back({{paragraph}, table});
        }
    }
    return out;
}

// ---- HTML ----------------------------------------------------------------------------------

class HtmlWriter {
public:
    explicit HtmlWriter(const StyledText& text, const TextPalette& palette)
        : text_(text)
        , palette_(palette) {}

    QByteArray write() {
        out_ = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>"
                              "<body>\n");
        for (const auto& unit : units(text_)) {
            if (unit.table) {
                table(unit);
            } else {
                paragraph(unit.paragraphs.front(), QStringLiteral("p"), {});
            }
        }
        out_ += QStringLiteral("</body></html>\n");
        return out_.toUtf8();
    }

private:
    void table(const Unit& unit) {
        out_ += QStringLiteral("<table style=\"border-collapse:collapse\">\n");
        std::optional<int> row;
        for (const auto& p : unit.paragraphs) {
            const auto& cell = *styleOf(text_, p)->cell;
            if (row != cell.row) {
                if (row) {
                    out_ += QStringLiteral("</tr>\n");
                }
                out_ += QStringLiteral("<tr>");
                row = cell.row;
            }
            const QString box =
                QStringLiteral("border:%1pt solid %2;padding:%3pt %4pt;")
                    .arg(number(cell.borderWidth), cssColor(palette_.separator),
                         number(cell.verticalPadding), number(cell.horizontalPadding));
            paragraph(p, QStringLiteral("td"), box);
        }
        if (row) {
            out_ += QStringLiteral("</tr>\n");
        }
        out_ += QStringLiteral("</table>\n");
    }

    void paragraph(const TextParagraph& p, const QString& tag, const QString& box) {
        const auto* style = styleOf(text_, p);
        QString css = box + QStringLiteral("white-space:pre-wrap;");
        if (style) {
            css += QStringLiteral("text-align:%1;").arg(cssAlignment(style->alignment));
            if (!style->cell) {
                css += QStringLiteral("margin:%1pt 0 %2pt %3pt;text-indent:%4pt;")
                           .arg(number(style->paragraphSpacingBefore),
                                number(style->paragraphSpacing), number(style->headIndent),
                                number(style->firstLineHeadIndent - style->headIndent));
            }
        } else if (tag == QLatin1String("p")) {
            css += QStringLiteral("margin:0;");
        }
        out_ += QStringLiteral("<%1 style=\"%2\">").arg(tag, css);
        const int end = p.start + p.length;
        const auto& runs = text_.runs();
        std::optional<QUrl> openLink;
        for (std::size_t r = p.length ? text_.runIndexAt(p.start) : runs.size();
             r < runs.size() && runs[r].start < end; ++r) {
            const auto& attributes = runs[r].attributes;
            const int from = std::max(runs[r].start, p.start);
            const int to = std::min(runs[r].start + runs[r].length, end);
            std::optional<QUrl> link;
            if (attributes.link && isPortableLink(*attributes.link)) {
                link = attributes.link;
            }
            if (openLink != link) {
                if (openLink) {
                    out_ += QStringLiteral("</a>");
                }
                if (link) {
                    out_ += QStringLiteral("<a href=\"%1\">")
                                .arg(htmlEscaped(link->toString(QUrl::FullyEncoded)));
                }
                openLink = link;
            }
            out_ += QStringLiteral("<span style=\"%1\">%2</span>")
                        .arg(spanStyle(attributes),
                             htmlEscaped(QStringView(text_.text()).mid(from, to - from)));
        }
        if (openLink) {
            out_ += QStringLiteral("</a>");
        }
        out_ += QStringLiteral("</%1>\n").arg(tag);
    }

    QString spanStyle(const TextAttributes& a) const {
        QString css = QStringLiteral("font-family:'%1';font-size:%2pt;")
                          .arg(cssFamily(a.font.family), number(a.font.pointSize));
        if (a.font.bold) {
            css += QStringLiteral("font-weight:bold;");
        }
        if (a.font.italic) {
            css += QStringLiteral("font-style:italic;");
        }
        if (a.strikethrough) {
            css += QStringLiteral("text-decoration:line-through;");
        }
        if (const auto color = writtenColor(a.foreground, palette_)) {
            css += QStringLiteral("color:%1;").arg(cssColor(*color));
        }
        if (a.background) {
            css += QStringLiteral("background-color:%1;")
                       .arg(cssColor(palette_.resolve(*a.background)));
        }
        return css;
    }

    const StyledText& text_;
    const TextPalette& palette_;
    QString out_;
};

// ---- RTF -----------------------------------------------------------------------------------

int twips(double points) {
    return int(std::lround(points * 20.0));
}

QString rtfEscaped(QStringView text) {
    QString out;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == u'\t') {
            out += QStringLiteral("\\tab ");
        } else if (u == 0x2028) {
            out += QStringLiteral("\\line ");
        } else if (u < 0x20) {
            // Other control characters have no place in the text.
        } else if (u < 0x80) {
            out += c;
        } else {
            // One \u per UTF-16 unit, as a signed 16-bit number, with "?" for readers that
            // cannot show it.
            out += QStringLiteral("\\u%1?").arg(int(std::int16_t(u)));
        }
    }
    return out;
}

class RtfWriter {
public:
    RtfWriter(const StyledText& text, const TextPalette& palette)
        : text_(text)
        , palette_(palette) {}

    QByteArray write() {
        QString body;
        for (const auto& unit : units(text_)) {
            body += unit.table ? table(unit) : paragraph(unit.paragraphs.front(), false);
        }
        QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(rtfEscaped(fonts_[i]));
        }
        out += QStringLiteral("}\n{\\colortbl;");
        for (const auto& color : colors_) {
            out += QStringLiteral("\\red%1\\green%2\\blue%3;")
                       .arg(color.red())
                       .arg(color.green())
                       .arg(color.blue());
        }
        out += QStringLiteral("}\n") + body + QStringLiteral("}\n");
        return out.toLatin1();
    }

private:
    int font(const QString& family) {
        const auto it = std::find(fonts_.begin(), fonts_.end(), family);
        if (it != fonts_.end()) {
            return int(it - fonts_.begin());
        }
        fonts_.push_back(family);
        return int(fonts_.size()) - 1;
    }
    // Colour table entries count from 1 (0 is the reader's default).
    int color(const QColor& c) {
        const QRgb rgb = c.rgb();
        const auto it = std::find_if(colors_.begin(), colors_.end(),
                                     [&](const QColor& known) { return known.rgb() == rgb; });
        if (it != colors_.end()) {
            return int(it - colors_.begin()) + 1;
        }
        colors_.push_back(c);
        return int(colors_.size());
    }

    QString table(const Unit& unit) {
        // Column widths from the longest cell of each column.
        const auto& first = *styleOf(text_, unit.paragraphs.front())->cell;
        const int columns = std::max(1, int(first.table->columns.size()));
        std::vector<double> widths(std::size_t(columns), 0.0);
        for (const auto& p : unit.paragraphs) {
            const auto& cell = *styleOf(text_, p)->cell;
            const auto* a = text_.attributesAt(p.start);
            const double em = a ? a->font.pointSize : 13.0;
            auto& w = widths[std::size_t(std::clamp(cell.column, 0, columns - 1))];
            w = std::max(w, p.length * em * 0.55 + 2 * cell.horizontalPadding);
        }
        const int border = color(palette_.separator);
        QString out;
        std::optional<int> row;
        const auto openRow = [&](const TableCellBlock& cell) {
            out += QStringLiteral("\\trowd\\trpaddl%1\\trpaddr%1\\trpaddt%2\\trpaddb%2"
                                  "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3\n")
                       .arg(twips(cell.horizontalPadding))
                       .arg(twips(cell.verticalPadding));
            int edge = 0;
            for (double w : widths) {
                edge += std::clamp(twips(w), 720, 5760);
                for (const char* side : {"t", "l", "b", "r"}) {
                    out += QStringLiteral("\\clbrdr%1\\brdrs\\brdrw%2\\brdrcf%3")
                               .arg(QLatin1String(side))
                               .arg(twips(cell.borderWidth))
                               .arg(border);
                }
                out += QStringLiteral("\\cellx%1\n").arg(edge);
            }
        };
        for (const auto& p : unit.paragraphs) {
            const auto& cell = *styleOf(text_, p)->cell;
            if (row != cell.row) {
                if (row) {
                    out += QStringLiteral("\\row\n");
                }
                openRow(cell);
                row = cell.row;
            }
            out += paragraph(p, true);
        }
        if (row) {
            out += QStringLiteral("\\row\n");
        }
        return out + QStringLiteral("\\pard\n");
    }

    QString paragraph(const TextParagraph& p, bool inTable) {
        const auto* style = styleOf(text_, p);
        QString out = QStringLiteral("\\pard");
        if (inTable) {
            out += QStringLiteral("\\intbl");
        }
        if (style) {
            if (!style->cell) {
                out += QStringLiteral("\\li%1\\fi%2\\sa%3\\sb%4")
                           .arg(twips(style->headIndent))
                           .arg(twips(style->firstLineHeadIndent - style->headIndent))
                           .arg(twips(style->paragraphSpacing))
                           .arg(twips(style->paragraphSpacingBefore));
                for (double stop : style->tabStops) {
                    out += QStringLiteral("\\tx%1").arg(twips(stop));
                }
            }
            switch (style->alignment) {
            case TextAlignment::center:
                out += QStringLiteral("\\qc");
                break;
            case TextAlignment::right:
                out += QStringLiteral("\\qr");
                break;
            case TextAlignment::justified:
                out += QStringLiteral("\\qj");
                break;
            default:
                out += QStringLiteral("\\ql");
            }
        }
        out += QLatin1Char(' ');
        const int end = p.start + p.length;
        const auto& runs = text_.runs();
        for (std::size_t r = p.length ? text_.runIndexAt(p.start) : runs.size();
             r < runs.size() && runs[r].start < end; ++r) {
            const auto& a = runs[r].attributes;
            const int from = std::max(runs[r].start, p.start);
            const int to = std::min(runs[r].start + runs[r].length, end);
            QString group = QStringLiteral("{\\f%1\\fs%2")
                                .arg(font(a.font.family))
                                .arg(int(std::lround(a.font.pointSize * 2)));
            if (a.font.bold) {
                group += QStringLiteral("\\b");
            }
            if (a.font.italic) {
                group += QStringLiteral("\\i");
            }
            if (a.strikethrough) {
                group += QStringLiteral("\\strike");
            }
            if (const auto c = writtenColor(a.foreground, palette_)) {
                group += QStringLiteral("\\cf%1").arg(color(*c));
            }
            if (a.background) {
                const int bg = color(palette_.resolve(*a.background));
                group += QStringLiteral("\\chcbpat%1\\cb%1").arg(bg);
            }
            group += QLatin1Char(' ') + rtfEscaped(QStringView(text_.text()).mid(from, to - from)) +
                     QLatin1Char('}');
            if (a.link && isPortableLink(*a.link)) {
                QString target = a.link->toString(QUrl::FullyEncoded);
                target.remove(QLatin1Char('"'));
                group = QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"%1\"}}{\\fldrslt %2}}")
                            .arg(rtfEscaped(target), group);
            }
            out += group;
        }
        out += inTable ? QStringLiteral("\\cell\n") : QStringLiteral("\\par\n");
        return out;
    }

    const StyledText& text_;
    const TextPalette& palette_;
    std::vector<QString> fonts_;
    std::vector<QColor> colors_;
};

} // namespace

TextPalette documentPalette() {
    return {QColor(0, 0, 0), QColor(110, 110, 115), QColor(232, 232, 237), QColor(10, 99, 214),
            QColor(198, 198, 200)};
}

bool isPortableLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

QByteArray htmlDocument(const StyledText& text, const TextPalette& palette) {
    return HtmlWriter(text, palette).write();
}

QByteArray rtfDocument(const StyledText& text, const TextPalette& palette) {
    return RtfWriter(text, palette).write();
}

} // namespace torvane::messages
