// Styled text laid into a Qt text document: the document shows the same characters, in the
// same place, with the indents, tab stops and tables of the styled text, and an update that
// only changed the end lays in only the end.

#include "Torvane/messages/MessageDocument.h"

#include "Torvane/messages/MarkdownText.h"
#include "tests/Torvane/messages/MessagesTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

using namespace torvane::messages;
using namespace torvane::messages::test;

namespace {

const TextPalette palette = TextPalette::fromApplication();

TEST(MessageDocument, EveryCharacterHasItsPlace) {
    const auto text = render(QStringLiteral("# Title\n\nSome **bold** text\n\n"
                                            "| a | b | c |\n|:-|:-:|-:|\n| 1 | 2 | 3 |\n| x |\n\n"
                                            "- one\n- two\n\nend"));
    QTextDocument document;
    MessageDocument laid(document);
    laid.apply(text, palette);
    for (int i = 0; i < text.length(); ++i) {
        const QChar c = text.text()[i];
        const int position = laid.positionOf(i);
        EXPECT_EQ(laid.offsetOf(position), i) << i;
        if (c != QLatin1Char('\n')) {
            EXPECT_EQ(document.characterAt(position), c) << i;
        }
    }
}

TEST(MessageDocument, ListsHangTheirMarkersAtTheTabStop) {
    // A long item wraps; its wrapped line starts where the text after the marker starts.
    const auto text = render(QStringLiteral("1. ") + QStringLiteral("word ").repeated(40));
    QTextDocument document;
    MessageDocument laid(document);
    laid.apply(text, palette);
    document.setTextWidth(300);
    document.documentLayout()->documentSize();
    const QTextBlock block = document.begin();
    const double k = MessageDocument::pixelsPerPoint();
    EXPECT_DOUBLE_EQ(block.blockFormat().leftMargin(), 1.8 * 13 * k);
    EXPECT_DOUBLE_EQ(block.blockFormat().textIndent(), -1.8 * 13 * k);
    const QTextLayout* layout = block.layout();
    ASSERT_GE(layout->lineCount(), 2);
    const QTextLine first = layout->lineAt(0);
    const QTextLine second = layout->lineAt(1);
    const int afterTab = int(text.text().indexOf(QLatin1Char('\t'))) + 1;
    EXPECT_NEAR(first.cursorToX(afterTab), second.cursorToX(second.textStart()), 1.0);
    EXPECT_LT(first.cursorToX(0), second.cursorToX(second.textStart()) - 1.8 * 13 * k + 1.0);
}

TEST(MessageDocument, TablesBecomeTextTables) {
    const auto text = render(QStringLiteral("| a | b | c |\n|:-|:-:|-:|\n| 1 | 2 | 3 |\n| x |"));
    QTextDocument document;
    MessageDocument laid(document);
    laid.apply(text, palette);
    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        table = qobject_cast<QTextTable*>(frame);
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_TRUE(table->format().borderCollapse());
    const struct {
        int row;
        int column;
        const char16_t* text;
        Qt::Alignment alignment;
    } cells[] = {
        {0, 0, u"a", Qt::AlignLeft},
        {0, 1, u"b", Qt::AlignHCenter},
        {0, 2, u"c", Qt::AlignRight | Qt::AlignAbsolute},
        {2, 0, u"x", Qt::AlignLeft},
        {2, 1, u"", Qt::AlignHCenter},
        {2, 2, u"\u200B", Qt::AlignRight | Qt::AlignAbsolute},
    };
    for (const auto& c : cells) {
        const QTextTableCell cell = table->cellAt(c.row, c.column);
        QTextCursor cursor = cell.firstCursorPosition();
        cursor.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        EXPECT_EQ(cursor.selectedText(), QString::fromUtf16(c.text)) << c.row << "," << c.column;
        EXPECT_EQ(cell.firstCursorPosition().blockFormat().alignment(), c.alignment)
            << c.row << "," << c.column;
    }
}

// The document positions that a change touched.
struct Touched {
    explicit Touched(QTextDocument& document) {
        QObject::connect(&document, &QTextDocument::contentsChange,
                         [this](int position, int, int) { first = std::min(first, position); });
    }
    int first = std::numeric_limits<int>::max();
};

TEST(MessageDocument, AnUpdateLaysInOnlyFromTheFirstChangedParagraph) {
    QString markdown;
    for (int i = 0; i < 30; ++i) {
        markdown += QStringLiteral("Paragraph %1 with *some* text.\n\n").arg(i);
    }
    QTextDocument document;
    MessageDocument laid(document);
    ASSERT_EQ(laid.apply(render(markdown + QStringLiteral("The last")), palette),
              (MessageDocument::Change{true, 0}));

    const auto grown = render(markdown + QStringLiteral("The last one grows"));
    const int lastParagraph = grown.paragraphStart(grown.length());
    Touched touched(document);
    EXPECT_EQ(laid.apply(grown, palette), (MessageDocument::Change{false, lastParagraph}));
    EXPECT_GE(touched.first, laid.positionOf(lastParagraph));
    EXPECT_EQ(document.toPlainText(), grown.text());

    // A new paragraph lays in again from the last one it follows.
    const auto more = render(markdown + QStringLiteral("The last one grows\n\nNew"));
    EXPECT_EQ(laid.apply(more, palette), (MessageDocument::Change{false, lastParagraph}));
    EXPECT_EQ(document.toPlainText(), more.text());

    // The same text again changes nothing.
    EXPECT_FALSE(laid.apply(more, palette));

    // A change of the first character lays in everything.
    auto changed = markdown;
    changed[0] = QLatin1Char('p');
    EXPECT_EQ(laid.apply(render(changed), palette), (MessageDocument::Change{true, 0}));
    EXPECT_EQ(document.toPlainText(), render(changed).text());

    // So does a change of only the attributes of an earlier paragraph.
    auto restyled = changed;
    restyled.replace(QStringLiteral("*some*"), QStringLiteral("**some**"));
    restyled += QStringLiteral("tail");
    EXPECT_TRUE(laid.apply(render(restyled), palette)->whole);
}

TEST(MessageDocument, AGrowingTableIsLaidInWholeAndWhatFollowsItKept) {
    const QString head = QStringLiteral("Intro\n\n| a | b |\n|-|-|\n| 1 | 2 |\n");
    QTextDocument document;
    MessageDocument laid(document);
    laid.apply(render(head + QStringLiteral("| 3 |")), palette);
    const auto grown = render(head + QStringLiteral("| 3 | 4 |"));
    Touched touched(document);
    const auto change = laid.apply(grown, palette);
    ASSERT_TRUE(change);
    EXPECT_FALSE(change->whole);
    EXPECT_EQ(change->from, int(grown.text().indexOf(QLatin1Char('a'))));
    EXPECT_GE(touched.first, int(QStringLiteral("Intro").size()));
    // Every cell holds its text afterwards.
    for (int i = 0; i < grown.length(); ++i) {
        if (grown.text()[i] != QLatin1Char('\n')) {
            EXPECT_EQ(document.characterAt(laid.positionOf(i)), grown.text()[i]) << i;
        }
    }
    QTextTable* table = nullptr;
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        table = qobject_cast<QTextTable*>(frame);
    }
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(document.rootFrame()->childFrames().size(), 1);
    EXPECT_EQ(table->rows(), 3);
}

// The document's blocks with their indents, and its tables with their shapes, as text.
QString layoutOf(const QTextDocument& document) {
    QString out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        out += QStringLiteral("[%1 %2 %3]")
                   .arg(block.text())
                   .arg(format.leftMargin())
                   .arg(format.textIndent());
    }
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        if (const auto* table = qobject_cast<QTextTable*>(frame)) {
            out += QStringLiteral(" table %1x%2 at %3")
                       .arg(table->rows())
                       .arg(table->columns())
                       .arg(table->firstPosition());
        }
    }
    return out;
}

TEST(MessageDocument, AGrownReplyIsLaidOutAsTheSameReplyLaidInAtOnce) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"Intro\n\n| a", "Intro\n\n| a | b |\n|-|-|\n| 1 | 2 |"},
        {"Intro\n\n| a | b |\n|-|-|\n| 1 |", "Intro\n\n| a | b |\n|-|-|\n| 1 | 2 |\n\nAfter"},
        {"| a | b |\n|-|-|\n| 1 | 2 |\n\nAft",
         "| a | b |\n|-|-|\n| 1 | 2 |\n\nAfter it\n\n| c |\n|-|"},
        {"Intro\n\n- one\n- tw", "Intro\n\n- one\n- two\n  - nested\n\n1. first"},
        {"Text\n\n```\ncode", "Text\n\n```\ncode\nmore\n```\n\nafter"},
        {"# Title\n\nPara", "# Title\n\nPara graph\n\n> quote"},
        // A table that ended at the text's end gains a row.
        {"2\n-|\n|", "2\n-|\n|1\n"},
        // Of two tables, the second becomes a paragraph.
        {"c\n|-\n\nd\n|-", "c\n|-\n\nd\n|-d|"},
        // A table, then a code block with nothing in it: the text ends in a line feed.
        {"x|y\n-", "x|y\n-|-\nz\n```\n\n"},
    };
    for (const auto& c : cases) {
        QTextDocument grown;
        MessageDocument growing(grown);
        growing.apply(render(c.before), palette);
        const auto after = render(c.after);
        growing.apply(after, palette);
        QTextDocument once;
        MessageDocument laidOnce(once);
        laidOnce.apply(after, palette);
        EXPECT_EQ(layoutOf(grown).toStdString(), layoutOf(once).toStdString())
            << c.before << " -> " << c.after;
        for (const MessageDocument* laid : {&growing, &laidOnce}) {
            for (int i = 0; i < after.length(); ++i) {
                EXPECT_EQ(laid->offsetOf(laid->positionOf(i)), i) << c.after << " at " << i;
            }
        }
    }
}

// Pieces of agent replies, with every construct whose meaning a later line can change.
const char* const replyPieces[] = {
    "# Heading\n\n",
    "Title\n=====\n\n",
    "Sub title\n---\n\n",
    "A paragraph with **bold**, *emphasis*, `code` and [a link](https://example.com/a).\n\n",
    "> quoted\nlazy continuation\n\n",
    "> - a quoted list\n> - item\n\n",
    "- one\n- two\n  - nested\n\n",
    "1. first\n2. second\n\n   more of the second\n\n",
    "3. third\n4. fourth\n",
    "- [ ] open task\n- [x] done task\n\n",
    "| a | b | c |\n|:-|:-:|-:|\n| 1 | 2 | 3 |\n| x |\n\n",
    "head | row\n--- | ---\nbody | cell\nlazy row\n\n",
    "x\na | b\n-|-\n1 | 2\n\n",
    "```python\nprint(1)\n```\n\n",
    "```\nnever closed\n",
    "    indented code\n\n",
    "<div>\nraw html\n</div>\n\n",
    "***\n\n",
    "plain line\nsoft break\n",
    "hard break  \nnext\n\n",
    "~~struck~~ and www.example.com\n\n",
    "text\r\nwith crlf\r\n\r\n",
    "caf\xC3\xA9 \xF0\x9F\x98\x80 wide\n\n",
    "A line that may become a heading\n",
    "-|-\n",
    "===\n",
    "```",
    "\n",
};

// A reply of random pieces, grown by random chunks as a stream delivers it: every rendering
// that goes on from the one before equals reading the text whole, and the document it is laid
// into step by step ends as the same reply laid in at once.
TEST(MessageDocument, AReplyGrownByRandomChunksIsLaidOutAsTheSameReplyLaidInAtOnce) {
    int readAgainOnly = 0;
    int steps = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        QString reply;
        const auto pieceCount = std::size(replyPieces);
        for (int i = 0; i < 30; ++i) {
            reply += QString::fromUtf8(replyPieces[random() % pieceCount]);
        }
        if (seed % 8 == 0) {
            // A link reference definition labels a link before it, and makes every later step
            // read the whole text.
            reply.insert(reply.size() * 2 / 3,
                         QStringLiteral("\n\n[ref]: https://example.com/r\n\nUses [ref].\n\n"));
            reply.insert(reply.size() / 3, QStringLiteral("\n\nSee [ref] first.\n\n"));
        }
        QTextDocument grown;
        MessageDocument growing(grown);
        auto rendering = MarkdownText::render(QString(), base);
        for (qsizetype length = 0; length < reply.size();) {
            length = std::min(reply.size(), length + 1 + qsizetype(random() % 32));
            const QString text = reply.left(length);
            rendering = MarkdownText::render(text, base, rendering);
            const auto whole = MarkdownText::parse(text, base);
            ASSERT_EQ(difference(*rendering.text(), whole), "")
                << "seed " << seed << " at " << length << ": " << text.toStdString();
            readAgainOnly += rendering.readFrom() > 0 ? 1 : 0;
            ++steps;
            growing.apply(*rendering.text(), palette);

            QTextDocument once;
            MessageDocument laidOnce(once);
            laidOnce.apply(whole, palette);
            ASSERT_EQ(layoutOf(grown).toStdString(), layoutOf(once).toStdString())
                << "seed " << seed << " at " << length << ": " << text.toStdString();
        }
    }
    // Most steps read again only the end.
    EXPECT_GT(readAgainOnly, steps / 2);
}

TEST(MessageDocument, ColoursComeFromThePalette) {
    const auto text = render(QStringLiteral("> quote [link](https://example.com) `code`"));
    QTextDocument document;
    MessageDocument laid(document);
    TextPalette colours{Qt::black, Qt::gray, Qt::yellow, Qt::blue, Qt::red};
    laid.apply(text, colours);
    const auto formatAt = [&](const char* part) {
        QTextCursor cursor(&document);
        cursor.setPosition(laid.positionOf(int(text.text().indexOf(QLatin1String(part)))) + 1);
        return cursor.charFormat();
    };
    EXPECT_EQ(formatAt("quote").foreground().color(), QColor(Qt::gray));
    EXPECT_EQ(formatAt("link").foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(formatAt("link").anchorHref(), QStringLiteral("https://example.com"));
    EXPECT_EQ(formatAt("code").background().color(), QColor(Qt::yellow));
    // Another palette lays everything in again.
    colours.controlAccent = Qt::green;
    EXPECT_TRUE(laid.apply(text, colours)->whole);
    EXPECT_EQ(formatAt("link").foreground().color(), QColor(Qt::green));
}

TEST(MessageDocument, CharactersTheDocumentWouldTakeAsStructureKeepTheirPlace) {
    TextAttributes plain;
    plain.font = base;
    const StyledText text(QStringLiteral("a\rb\uFDD0c\uFFFCd\ne"), plain);
    QTextDocument document;
    MessageDocument laid(document);
    laid.apply(text, palette);
    EXPECT_EQ(document.blockCount(), 2);
    EXPECT_EQ(laid.positionOf(int(text.text().indexOf(QLatin1Char('e')))),
              int(document.toPlainText().indexOf(QLatin1Char('e'))));
}

} // namespace
