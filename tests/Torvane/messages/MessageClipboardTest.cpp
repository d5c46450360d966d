// What a copy puts on the clipboard, read back from the clipboard: the plain characters, and
// HTML and RTF documents with the same text and look, in faces other apps know by name, with
// nothing of the message able to become markup there.

#include "Torvane/messages/MessageClipboard.h"

#include "Torvane/messages/MarkdownText.h"
#include "Torvane/messages/StyledTextEncoding.h"
#include "tests/Torvane/messages/MessagesTestSupport.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace torvane::messages;
using namespace torvane::messages::test;

namespace {

struct Clipboard {
    QString text;
    QString html;
    QString rtf;
    QStringList formats;
};

Clipboard read() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) {
        return {};
    }
    return {data->text(), QString::fromUtf8(data->data(QStringLiteral("text/html"))),
            QString::fromLatin1(data->data(QStringLiteral("text/rtf"))), data->formats()};
}

TEST(MessageClipboard, WritesPlainHtmlAndRtfOfTheSameText) {
    const auto text = render("Plain **bold** *italic* ***both*** and `code`");
    MessageClipboard::copy(text);
    const auto copied = read();
    EXPECT_EQ(copied.text, text.text());
    EXPECT_EQ(copied.text.toUtf8(), text.text().toUtf8()) << "byte for byte";
    EXPECT_TRUE(copied.formats.contains(QStringLiteral("text/html")));
    EXPECT_TRUE(copied.formats.contains(QStringLiteral("text/rtf")));

    // The generic "Sans Serif" and the fixed-width font are written as the faces they
    // resolve to.
    const QString face = QFontInfo(QFont(QStringLiteral("Sans Serif"))).family();
    const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
    EXPECT_FALSE(copied.html.contains(QStringLiteral("'Sans Serif'")));
    EXPECT_TRUE(copied.html.contains(QStringLiteral("font-family:'%1';font-size:13pt;").arg(face)))
        << copied.html.toStdString();
    EXPECT_TRUE(copied.html.contains(
        QStringLiteral("font-family:'%1';font-size:11.96pt;background-color:").arg(fixed)))
        << copied.html.toStdString();
    for (const char* style : {"font-weight:bold;\">bold", "font-style:italic;\">italic",
                              "font-weight:bold;font-style:italic;\">both"}) {
        EXPECT_TRUE(copied.html.contains(QLatin1String(style))) << style;
    }

    EXPECT_TRUE(copied.rtf.startsWith(QStringLiteral("{\\rtf1")));
    EXPECT_TRUE(copied.rtf.contains(QStringLiteral("\\fnil\\fcharset0 %1;").arg(face)));
    EXPECT_TRUE(copied.rtf.contains(QStringLiteral("\\fnil\\fcharset0 %1;").arg(fixed)));
    for (const char* group : {"\\fs26\\b bold}", "\\fs26\\i italic}", "\\fs26\\b\\i both}"}) {
        EXPECT_TRUE(copied.rtf.contains(QLatin1String(group))) << group << copied.rtf.toStdString();
    }
    EXPECT_TRUE(copied.rtf.contains(QStringLiteral("\\fs24\\chcbpat")));
}

TEST(MessageClipboard, KeepsANamedFace) {
    TextAttributes named;
    named.font = {QStringLiteral("DejaVu Serif"), 15.0, true};
    MessageClipboard::copy(StyledText(QStringLiteral("Named"), named));
    const auto copied = read();
    EXPECT_TRUE(copied.html.contains(QStringLiteral("font-family:'DejaVu Serif';font-size:15pt;")));
    EXPECT_TRUE(copied.rtf.contains(QStringLiteral("DejaVu Serif;")));
}

TEST(MessageClipboard, AnEmptyTextAndASecondCopyReplaceWhatWasThere) {
    MessageClipboard::copy(render("first"));
    MessageClipboard::copy(render("second"));
    EXPECT_EQ(read().text, QStringLiteral("second"));
    MessageClipboard::copy(StyledText());
    const auto copied = read();
    EXPECT_EQ(copied.text, QString());
    EXPECT_TRUE(copied.formats.contains(QStringLiteral("text/html")));
    EXPECT_FALSE(copied.html.contains(QStringLiteral("second")));
}

TEST(MessageClipboard, NothingOfAMessageBecomesMarkupElsewhere) {
    const auto text = render("<script>alert(1)</script> <b onclick=\"x\">hi</b> & \"q\"\n\n"
                             "[web](https://example.com/?a=1&b=\"2\") [mail](mailto:a@b.co) "
                             "[js](javascript:alert(1)) [file](/etc/passwd) [app](torvane://x)\n\n"
                             "{\\rtf1 \\par} tab\there é 😀");
    const auto html = QString::fromUtf8(htmlDocument(text));
    EXPECT_FALSE(html.contains(QStringLiteral("<script")));
    EXPECT_FALSE(html.contains(QStringLiteral("<b ")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
    EXPECT_TRUE(html.contains(QStringLiteral("&amp; &quot;q&quot;")));
    EXPECT_TRUE(
        html.contains(QStringLiteral("<a href=\"https://example.com/?a=1&amp;b=%222%22\">")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"mailto:a@b.co\">")));
    EXPECT_FALSE(html.contains(QStringLiteral("javascript")));
    EXPECT_FALSE(html.contains(QStringLiteral("file:")));
    EXPECT_FALSE(html.contains(QStringLiteral("torvane:")));
    EXPECT_TRUE(html.contains(QStringLiteral(">js</span>")));

    const auto rtf = QString::fromLatin1(rtfDocument(text));
    EXPECT_TRUE(rtf.contains(QStringLiteral("HYPERLINK \"https://example.com/?a=1&b=%222%22\"")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("HYPERLINK \"mailto:a@b.co\"")));
    EXPECT_EQ(rtf.count(QStringLiteral("HYPERLINK")), 2);
    // Braces and backslashes of the message are text, not RTF.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\{\\\\rtf1 \\\\par\\}")));
    EXPECT_TRUE(rtf.contains(QStringLiteral("tab\\tab here \\u233? \\u-10179?\\u-8704?")))
        << rtf.toStdString();
    // Balanced: every group the writer opens it closes.
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        depth += rtf[i] == QLatin1Char('{') ? 1 : rtf[i] == QLatin1Char('}') ? -1 : 0;
        ASSERT_GE(depth, 0) << i;
    }
    EXPECT_EQ(depth, 0);
}

TEST(MessageClipboard, TablesAndIndentsKeepTheirShape) {
    const auto text = render("1. item\n\n| a | b |\n|-|-:|\n| 1 | 2 |\n\nafter");
    const auto html = QString::fromUtf8(htmlDocument(text));
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 2);
    EXPECT_EQ(html.count(QStringLiteral("<td ")), 4);
    EXPECT_TRUE(html.contains(QStringLiteral("text-align:right;")));
    EXPECT_TRUE(html.contains(QStringLiteral("margin:0pt 0 3.9pt 23.4pt;text-indent:-23.4pt;")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("margin:7.8pt 0 7.8pt 0pt;")));

    const auto rtf = QString::fromLatin1(rtfDocument(text));
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\li468\\fi-468\\sa78\\sb0\\tx468\\ql")));
    EXPECT_EQ(rtf.count(QStringLiteral("\\row")), 2);
    EXPECT_EQ(rtf.count(QStringLiteral("\\cell\n")), 4);
    EXPECT_EQ(rtf.count(QStringLiteral("\\cellx")), 4);
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\intbl\\qr")));
}

} // namespace
