// The renderer's styled text, read directly: its characters, fonts, colours, paragraph styles
// and tables, for the Markdown an agent writes.

#include "Torvane/messages/MarkdownText.h"

#include "tests/Torvane/messages/MessagesTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace torvane::messages;
using namespace torvane::messages::test;

namespace {

constexpr double em = 13.0;

const TextAttributes& at(const StyledText& text, const QString& part, int extra = 0) {
    const auto index = text.text().indexOf(part);
    EXPECT_GE(index, 0) << part.toStdString() << " in " << text.text().toStdString();
    return *text.attributesAt(int(index) + extra);
}

ParagraphStyle styleAt(const StyledText& text, const QString& part) {
    const auto& a = at(text, part);
    return a.paragraph ? *a.paragraph : ParagraphStyle{};
}

std::string shown(const StyledText& text) {
    return text.text().toStdString();
}

TEST(MarkdownText, EmptyTextRendersEmpty) {
    EXPECT_TRUE(render("").isEmpty());
}

TEST(MarkdownText, HeaderThenParagraph) {
    const auto text = render("# Title\n\nBody");
    EXPECT_EQ(shown(text), "Title\nBody");
    const auto& title = at(text, QStringLiteral("Title"));
    EXPECT_TRUE(title.font.bold);
    EXPECT_DOUBLE_EQ(title.font.pointSize, 1.3 * em);
    // The line feed that ends the header is in the header's font.
    EXPECT_EQ(text.attributesAt(5)->font, title.font);
    const auto& body = at(text, QStringLiteral("Body"));
    EXPECT_EQ(body.font, base);
    EXPECT_EQ(body.foreground.role, ColorRole::label);
    EXPECT_DOUBLE_EQ(body.paragraph->paragraphSpacing, 0.6 * em);
}

TEST(MarkdownText, HeaderSizesByLevel) {
    const struct {
        const char* markdown;
        double factor;
    } cases[] = {{"# H", 1.3}, {"## H", 1.15}, {"### H", 1.0}, {"###### H", 1.0}};
    for (const auto& c : cases) {
        const auto text = render(c.markdown);
        const auto& h = at(text, QStringLiteral("H"));
        EXPECT_DOUBLE_EQ(h.font.pointSize, c.factor * em) << c.markdown;
        EXPECT_TRUE(h.font.bold) << c.markdown;
    }
}

TEST(MarkdownText, OrderedListHangsItsOrdinals) {
    const auto text = render("1. a\n2. b");
    EXPECT_EQ(shown(text), "1.\ta\n2.\tb");
    for (const char* item : {"1.", "2."}) {
        const auto style = styleAt(text, QString::fromLatin1(item));
        EXPECT_DOUBLE_EQ(style.headIndent, 1.8 * em) << item;
        EXPECT_DOUBLE_EQ(style.firstLineHeadIndent, 0) << item;
        EXPECT_EQ(style.tabStops, std::vector<double>{1.8 * em}) << item;
        EXPECT_DOUBLE_EQ(style.paragraphSpacing, 0.3 * em) << item;
    }
}

TEST(MarkdownText, ListMarkers) {
    const struct {
        const char* markdown;
        const char* text;
    } cases[] = {
        {"3. x\n4. y", "3.\tx\n4.\ty"},
        {"- a\n- b", "\u2022\ta\n\u2022\tb"},
        {"- [ ] todo\n- [x] done", "\u2610\ttodo\n\u2611\tdone"},
        // Later paragraphs of an item keep its indent without a marker.
        {"1. first\n\n   second", "1.\tfirst\nsecond"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(render(c.markdown)), c.text) << c.markdown;
    }
    const auto loose = render("1. first\n\n   second");
    const auto second = styleAt(loose, QStringLiteral("second"));
    EXPECT_DOUBLE_EQ(second.headIndent, 1.8 * em);
    EXPECT_DOUBLE_EQ(second.firstLineHeadIndent, 1.8 * em);
    EXPECT_TRUE(second.tabStops.empty());
}

TEST(MarkdownText, NestedListsCompound) {
    const auto text = render("1. a\n   - b");
    EXPECT_EQ(shown(text), "1.\ta\n\u2022\tb");
    const auto bullet = styleAt(text, QStringLiteral("\u2022"));
    EXPECT_DOUBLE_EQ(bullet.headIndent, 3.2 * em);
    EXPECT_DOUBLE_EQ(bullet.firstLineHeadIndent, 1.8 * em);
    EXPECT_EQ(bullet.tabStops, std::vector<double>{3.2 * em});
}

TEST(MarkdownText, BlockQuotesIndentAndFade) {
    const struct {
        const char* markdown;
        double indent;
    } cases[] = {{"> q", 1.0 * em}, {"> > q", 2.0 * em}, {"> - q", 1.4 * em + 1.0 * em}};
    for (const auto& c : cases) {
        const auto text = render(c.markdown);
        const auto& q = at(text, QStringLiteral("q"));
        EXPECT_DOUBLE_EQ(q.paragraph->headIndent, c.indent) << c.markdown;
        EXPECT_EQ(q.foreground.role, ColorRole::secondaryLabel) << c.markdown;
    }
}

TEST(MarkdownText, CodeBlockIsFixedWidthWithoutItsLastLineFeed) {
    const auto text = render("```\nx\n```");
    EXPECT_EQ(shown(text), "x");
    const auto& x = *text.attributesAt(0);
    EXPECT_TRUE(x.font.fixedPitch);
    EXPECT_FALSE(x.font.bold);
    EXPECT_EQ(x.font.family, MarkdownText::fixedFontFamily());
    EXPECT_DOUBLE_EQ(x.font.pointSize, 0.92 * em);
    EXPECT_EQ(shown(render("```\nx\ny\n```")), "x\ny");
}

TEST(MarkdownText, InlineTraits) {
    const auto text = render("**b** *i* ***bi*** ~~s~~ `c` **`bc`** *`ic`*");
    EXPECT_EQ(shown(text), "b i bi s c bc ic");
    const struct {
        const char* part;
        bool bold;
        bool italic;
        bool fixed;
        bool strike;
    } cases[] = {
        {"b ", true, false, false, false}, {"i ", false, true, false, false},
        {"bi", true, true, false, false},  {"s ", false, false, false, true},
        {"c ", false, false, true, false}, {"bc", true, false, true, false},
        {"ic", false, true, true, false},
    };
    for (const auto& c : cases) {
        const auto& a = at(text, QString::fromLatin1(c.part));
        EXPECT_EQ(a.font.bold, c.bold) << c.part;
        EXPECT_EQ(a.font.italic, c.italic) << c.part;
        EXPECT_EQ(a.font.fixedPitch, c.fixed) << c.part;
        EXPECT_EQ(a.strikethrough, c.strike) << c.part;
        EXPECT_EQ(a.background.has_value(), c.fixed) << c.part;
    }
}

TEST(MarkdownText, InlineCodeInAHeaderKeepsTheBaseSize) {
    const auto text = render("# Head `code` [l](https://example.com)\n\nnext");
    const auto& code = at(text, QStringLiteral("code"));
    EXPECT_TRUE(code.font.fixedPitch);
    EXPECT_FALSE(code.font.bold);
    EXPECT_DOUBLE_EQ(code.font.pointSize, 0.92 * em);
    EXPECT_EQ(code.background, ColorRole::quaternaryLabel);
    // The header ends in a link; its line feed carries neither the link nor a background.
    const auto& feed = *text.attributesAt(int(text.text().indexOf(QLatin1Char('\n'))));
    EXPECT_FALSE(feed.background);
    EXPECT_FALSE(feed.link);
    EXPECT_TRUE(feed.font.bold);
}

TEST(MarkdownText, Breaks) {
    EXPECT_EQ(shown(render("a\nb")), "a b");
    EXPECT_EQ(render("a  \nb").text(), QStringLiteral("a\u2028b"));
    EXPECT_EQ(render("a\\\nb").text(), QStringLiteral("a\u2028b"));
}

TEST(MarkdownText, Links) {
    const struct {
        const char* markdown;
        const char* url;
    } cases[] = {
        {"[l](/tmp/x.txt)", "file:///tmp/x.txt"},
        {"[l](https://example.com/a?b=c)", "https://example.com/a?b=c"},
        {"[l](docs/x.md)", "docs/x.md"},
        {"[l](mailto:a@b.co)", "mailto:a@b.co"},
        {"[l](torvane://chat/1)", "torvane://chat/1"},
        {"see www.example.com", "http://www.example.com"},
        {"mail a@b.co", "mailto:a@b.co"},
    };
    for (const auto& c : cases) {
        const auto text = render(c.markdown);
        const auto& last = *text.attributesAt(text.length() - 1);
        ASSERT_TRUE(last.link) << c.markdown;
        EXPECT_EQ(last.link->toString().toStdString(), c.url) << c.markdown;
        EXPECT_EQ(last.foreground.role, ColorRole::controlAccent) << c.markdown;
    }
}

TEST(MarkdownText, RawHtmlAndImagesShowAsText) {
    EXPECT_EQ(shown(render("Hello <b>there</b>")), "Hello <b>there</b>");
    EXPECT_EQ(shown(render("<div>\nblock\n</div>")), "<div>\nblock\n</div>");
    const auto image = render("![alt text](https://example.com/x.png)");
    EXPECT_EQ(shown(image), "alt text");
    EXPECT_FALSE(image.attributesAt(0)->link);
}

TEST(MarkdownText, TableCellsAlignAndAShortLastRowEndsInAZeroWidthSpace) {
    const auto text = render("| a | b | c |\n|:-|:-:|-:|\n| 1 | 2 | 3 |\n| x |");
    EXPECT_EQ(text.text(), QStringLiteral("a\nb\nc\n1\n2\n3\nx\n\n\u200B"));
    const struct {
        int index;
        int row;
        int column;
        TextAlignment alignment;
    } cells[] = {
        {0, 0, 0, TextAlignment::natural},  {2, 0, 1, TextAlignment::center},
        {4, 0, 2, TextAlignment::right},    {6, 1, 0, TextAlignment::natural},
        {8, 1, 1, TextAlignment::center},   {10, 1, 2, TextAlignment::right},
        {12, 2, 0, TextAlignment::natural}, {14, 2, 1, TextAlignment::center},
        {15, 2, 2, TextAlignment::right},
    };
    std::shared_ptr<const TextTable> table;
    for (const auto& c : cells) {
        const auto& style = *text.attributesAt(c.index)->paragraph;
        ASSERT_TRUE(style.cell) << c.index;
        EXPECT_EQ(style.cell->row, c.row) << c.index;
        EXPECT_EQ(style.cell->column, c.column) << c.index;
        EXPECT_EQ(style.alignment, c.alignment) << c.index;
        EXPECT_DOUBLE_EQ(style.cell->borderWidth, 1.0);
        EXPECT_DOUBLE_EQ(style.cell->verticalPadding, 0.3 * em);
        EXPECT_DOUBLE_EQ(style.cell->horizontalPadding, 0.5 * em);
        EXPECT_DOUBLE_EQ(style.paragraphSpacing, 0);
        if (!table) {
            table = style.cell->table;
        }
        EXPECT_EQ(*style.cell->table, *table);
    }
    EXPECT_EQ(table->columns,
              (std::vector<TextAlignment>{TextAlignment::left, TextAlignment::center,
                                          TextAlignment::right}));
    EXPECT_TRUE(text.attributesAt(0)->font.bold) << "the header row is bold";
    EXPECT_FALSE(text.attributesAt(6)->font.bold);
}

TEST(MarkdownText, TableEnds) {
    const struct {
        const char* markdown;
        const char16_t* text;
    } cases[] = {
        // A complete last row ends without a line feed.
        {"| a | b |\n|-|-|\n| 1 | 2 |", u"a\nb\n1\n2"},
        // An empty cell in the middle is filled in.
        {"| a | b | c |\n|-|-|-|\n| 1 | | 3 |", u"a\nb\nc\n1\n\n3"},
        {"| a | b | c |\n|-|-|-|\n| 1 | | 3 |\n\nafter", u"a\nb\nc\n1\n\n3\nafter"},
        {"| a | b | c |\n|-|-|-|\n| 1 |\n\nafter", u"a\nb\nc\n1\n\n\nafter"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(render(c.markdown).text(), QString::fromUtf16(c.text)) << c.markdown;
    }
}

TEST(MarkdownText, TheBlockAfterATableStandsApart) {
    const auto text = render("| a |\n|-|\n| b |\n\nafter **it**\n\nlater");
    EXPECT_EQ(shown(text), "a\nb\nafter it\nlater");
    EXPECT_DOUBLE_EQ(styleAt(text, QStringLiteral("after")).paragraphSpacingBefore, 0.6 * em);
    EXPECT_DOUBLE_EQ(styleAt(text, QStringLiteral("it")).paragraphSpacingBefore, 0.6 * em);
    EXPECT_DOUBLE_EQ(styleAt(text, QStringLiteral("later")).paragraphSpacingBefore, 0);
}

TEST(MarkdownText, CachesByFontAndText) {
    const QString markdown = QStringLiteral("Some *text*");
    const auto first = MarkdownText::attributed(markdown, base);
    EXPECT_EQ(MarkdownText::attributed(markdown, base).get(), first.get());
    FontFace larger = base;
    larger.pointSize = 12.5;
    const auto other = MarkdownText::attributed(markdown, larger);
    EXPECT_NE(other.get(), first.get());
    EXPECT_DOUBLE_EQ(other->attributesAt(0)->font.pointSize, 12.5);

    EXPECT_EQ(MarkdownText::cacheKey(markdown, base),
              QStringLiteral("Sans Serif 13.0\nSome *text*"));
    EXPECT_EQ(MarkdownText::cacheKey(markdown, larger).section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Sans Serif 12.5"));
    FontFace bold = base;
    bold.bold = true;
    EXPECT_NE(MarkdownText::cacheKey(markdown, bold), MarkdownText::cacheKey(markdown, base));
}

// The cache keeps the renderings used last up to a size in bytes, whatever their number: many
// short messages, a few long ones, or one longer than the whole limit, which stays while it is the
// newest. A rendering a caller holds stays whole after it has left the cache.
TEST(MarkdownText, CacheKeepsTheLastRenderingsUpToItsBytes) {
    const struct {
        const char* name;
        int count;
        int length;
        bool firstKept;
    } cases[] = {
        {"a few screenfuls of short messages", 120, 200, true},
        {"more short messages than the bytes hold", 400, 200, false},
        {"a few long texts", 6, 11'000, false},
        {"one text longer than the limit", 1, int(MarkdownText::cacheBytes), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MarkdownText::releaseRenderings();
        const auto text = [&](int i) {
            return QStringLiteral("Text %1 ").arg(i).leftJustified(c.length, QLatin1Char('.'));
        };
        const QString firstText =
            QStringLiteral("kept while held").leftJustified(200, QLatin1Char('.'));
        const auto first = MarkdownText::attributed(firstText, base);
        std::vector<std::shared_ptr<const StyledText>> made;
        made.reserve(std::size_t(c.count));
        for (int i = 0; i < c.count; ++i) {
            made.push_back(MarkdownText::attributed(text(i), base));
        }
        EXPECT_EQ(MarkdownText::attributed(text(c.count - 1), base).get(), made.back().get())
            << "the newest is kept";
        if (c.firstKept) {
            for (int i = 0; i < c.count; ++i) {
                EXPECT_EQ(MarkdownText::attributed(text(i), base).get(), made[std::size_t(i)].get())
                    << "rendered again: " << i;
            }
        }
        EXPECT_EQ(MarkdownText::attributed(firstText, base).get() == first.get(), c.firstKept);
        EXPECT_EQ(first->text(), firstText) << "held by its view";
    }
    MarkdownText::releaseRenderings();
}

TEST(MarkdownText, ReleasedRenderingsAreRenderedAgainAndAHeldOneStaysWhole) {
    const QString markdown = QStringLiteral("Some **bold** text");
    const QString streamed = QStringLiteral("A reply that goes on");
    const auto held = MarkdownText::attributed(markdown, base);
    MarkdownText::attributed(streamed, base);
    MarkdownText::releaseRenderings();
    EXPECT_EQ(held->text(), QStringLiteral("Some bold text")) << "held by its view";
    const auto again = MarkdownText::attributed(markdown, base);
    EXPECT_NE(again.get(), held.get()) << "rendered anew";
    EXPECT_EQ(again->text(), held->text());
    // Nothing goes on from a released recent rendering: the longer text renders whole, the same.
    EXPECT_EQ(MarkdownText::attributed(streamed + QStringLiteral(" and on"), base)->text(),
              MarkdownText::parse(streamed + QStringLiteral(" and on"), base).text());
}

// A reply that grows while it streams in is read again only from the last top-level block that
// the new text can change, and renders exactly as reading it whole does. `from`: where the
// longer text is read again from (a part of `before` it begins with), or none when only reading
// the whole text is safe.
TEST(MarkdownText, AGrowingReplyIsReadAgainOnlyFromItsLastOpenBlock) {
    const struct {
        const char* construct;
        const char* before;
        const char* added;
        const char* from;
    } cases[] = {
        {"a paragraph goes on", "Intro\n\nThe reply goes", " on and on", "The reply"},
        {"a setext underline makes a paragraph a heading", "Intro\n\nTitle\n", "===\n\nBody",
         "Title"},
        {"a dash underline too", "Intro\n\nTitle\n", "---", "Title"},
        {"a lazy line goes on with a quote", "Intro\n\n> quoted\n", "lazy line", "> quoted"},
        {"a quote goes on", "Intro\n\n> a\n", "> b\n>\n> c", "> a"},
        {"a list goes on", "Intro\n\n- one\n", "- two\n  - nested", "- one"},
        {"a list goes on after a blank line", "Intro\n\n1. one\n\n", "2. two", "1. one"},
        {"an item's own paragraph after a blank line", "Intro\n\n- one\n\n", "  still one",
         "- one"},
        {"ordinals go on from where the list began", "Intro\n\n3. c\n", "4. d", "3. c"},
        {"a task list goes on", "Intro\n\n- [ ] a\n", "- [x] b", "- [ ] a"},
        {"a delimiter row makes a paragraph a table", "Intro\n\na | b\n", "--|--\n1 | 2", "a | b"},
        {"a table gains a row", "Intro\n\n| a | b |\n|-|-|\n| 1 | 2 |\n", "| 3 |", "| a"},
        {"a header row splits a paragraph", "Intro\n\nx\na | b\n", "-|-\n1 | 2\n\nafter", "x\na"},
        {"a table is followed by a paragraph", "Intro\n\n| a |\n|-|\n| 1 |\n\n", "after", "| a"},
        {"a fenced code block left open", "Intro\n\n```python\nx = 1\n", "y = 2\n```\n\nafter",
         "```"},
        {"a closing fence arrives in parts", "Intro\n\n```\ncode\n``", "`\n\nafter", "```"},
        {"an unfinished line is a fence only so far", "Intro\n\npara\n```", "x`", "para"},
        {"an HTML block left open", "Intro\n\n<div>\n", "inside\n</div>\n\nafter", "<div>"},
        {"emphasis closes in the new text", "Intro\n\nsome *words\n", "more* here", "some"},
        {"a thematic break ends the text", "Intro\n\n---\n", "after", "---"},
        {"a line ending split between its two characters", "Intro\r\n\r\nline\r", "\nnext\r\n",
         "line"},
        {"a link reference definition arrives", "Intro\n\nSee [the report]\n\n",
         "[the report]: https://example.com/r", nullptr},
        {"a definition stands before", "[r]: https://example.com\n\nIntro\n\n", "See [r]", nullptr},
        {"a line opens with a byte order mark", "Intro\n\n\xEF\xBB\xBFText\n", "more", nullptr},
    };
    for (const auto& c : cases) {
        const QString before = QString::fromUtf8(c.before);
        const QString after = before + QString::fromUtf8(c.added);
        const auto first = MarkdownText::render(before, base);
        const auto grown = MarkdownText::render(after, base, first);
        const auto whole = MarkdownText::parse(after, base);
        EXPECT_EQ(difference(*grown.text(), whole), "") << c.construct;
        const qsizetype from = c.from ? before.indexOf(QString::fromUtf8(c.from)) : 0;
        ASSERT_GE(from, 0) << c.construct;
        EXPECT_EQ(grown.readFrom(), from) << c.construct;
    }

    // The definition labels the link before it.
    const auto defined = MarkdownText::render(
        QStringLiteral("Intro\n\nSee [the report]\n\n[the report]: /r"), base,
        MarkdownText::render(QStringLiteral("Intro\n\nSee [the report]\n\n"), base));
    EXPECT_EQ(at(*defined.text(), QStringLiteral("the report")).link,
              QUrl::fromLocalFile(QStringLiteral("/r")));
}

TEST(MarkdownText, AGrowingReplyGoesOnOnlyFromItsOwnBeginning) {
    const auto first = MarkdownText::render(QStringLiteral("Intro\n\nText"), base);
    // Another text, or the same one in another font, is read whole.
    EXPECT_EQ(MarkdownText::render(QStringLiteral("Other\n\nText more"), base, first).readFrom(),
              0);
    FontFace larger = base;
    larger.pointSize = 15;
    const auto other = MarkdownText::render(QStringLiteral("Intro\n\nText more"), larger, first);
    EXPECT_EQ(other.readFrom(), 0);
    EXPECT_DOUBLE_EQ(other.text()->attributesAt(0)->font.pointSize, 15);
    // The cache renders a stream from the text before it, equal to reading it whole, and keeps
    // one rendering of the stream, not one for each append.
    QString text = QStringLiteral("# Stream\n\n");
    const auto start = MarkdownText::attributed(text, base);
    for (int i = 0; i < 40; ++i) {
        text +=
            i % 7 == 6 ? QStringLiteral("\n\n- item %1\n").arg(i) : QStringLiteral(" w%1").arg(i);
        EXPECT_EQ(
            difference(*MarkdownText::attributed(text, base), MarkdownText::parse(text, base)), "")
            << i;
    }
    // The stream's first text left the cache when the stream went on: asked again, it renders
    // anew, as reading it whole does.
    const auto again = MarkdownText::attributed(QStringLiteral("# Stream\n\n"), base);
    EXPECT_NE(again.get(), start.get());
    EXPECT_EQ(difference(*again, *start), "");
}

// A reply streamed in is looked up by what it goes on from; asked for again later from
// elsewhere (another view, the copy command), the same text finds the same rendering, whatever
// the sizes of the appends were.
TEST(MarkdownText, AStreamedReplyIsFoundInTheCacheWhenAskedForAgain) {
    for (const int step : {1, 2, 3, 4, 5, 7, 64}) {
        SCOPED_TRACE(step);
        const QString full =
            QStringLiteral("Reply in steps of %1\n\n").arg(step) +
            QStringLiteral("Some *words* and `code` \u00e9\U0001F600 ").repeated(12);
        std::shared_ptr<const StyledText> last;
        for (qsizetype length = step; length < full.size() + step; length += step) {
            last = MarkdownText::attributed(full.left(length), base);
        }
        // Other texts push the stream out of the last few renderings a longer text may go on
        // from; the cache still holds it.
        for (int i = 0; i < MarkdownText::recentLimit + 2; ++i) {
            MarkdownText::attributed(
                QStringLiteral("Another message %1 of step %2").arg(i).arg(step), base);
        }
        EXPECT_EQ(MarkdownText::attributed(QString(full), base).get(), last.get());
    }
}

} // namespace
