// Styled text versions that share their beginning: a copy, a beginning (`left`) or a version
// grown from one is changed without changing the versions it shares pieces with, and every
// version reads as the same characters and attributes as a text built in one go.

#include "Torvane/messages/StyledText.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace torvane::messages;

namespace {

// A text as plain values: its characters and each character's attributes, by index into a
// small set of attributes.
struct Plain {
    QString text;
    std::vector<int> kinds;
};

std::vector<TextAttributes> kinds() {
    std::vector<TextAttributes> out(4);
    out[0].font = {QStringLiteral("Sans Serif"), 13.0};
    out[1].font = {QStringLiteral("Sans Serif"), 13.0, true};
    out[2].font = out[0].font;
    out[2].link = QUrl(QStringLiteral("https://example.com/a"));
    out[3].font = out[0].font;
    out[3].paragraph = std::make_shared<const ParagraphStyle>(ParagraphStyle{1.0, 2.0});
    return out;
}

// A text several pieces long, in runs of 1 to 300 characters, with neighbours that are equal
// now and then (they merge) and runs that cross where a piece ends.
Plain longText() {
    Plain out;
    for (int i = 0; out.text.size() < 5 * StyledText::pieceLength + 77; ++i) {
        const int length = 1 + (i * 97) % 300;
        const int kind = (i * 7 / 3) % 4;
        for (int c = 0; c < length; ++c) {
            out.text += QChar(c % 40 == 39 ? u'\n' : char16_t(u'a' + (i + c) % 26));
            out.kinds.push_back(kind);
        }
    }
    return out;
}

StyledText styled(const Plain& plain) {
    const auto attributes = kinds();
    StyledText out;
    for (qsizetype i = 0; i < plain.text.size();) {
        qsizetype end = i + 1;
        while (end < plain.text.size() &&
               plain.kinds[std::size_t(end)] == plain.kinds[std::size_t(i)] && end - i < 131) {
            ++end;
        }
        out.append(plain.text.mid(i, end - i),
                   attributes[std::size_t(plain.kinds[std::size_t(i)])]);
        i = end;
    }
    return out;
}

// What differs between a styled text and its plain form; empty when nothing does.
std::string difference(const StyledText& text, const Plain& plain) {
    const auto attributes = kinds();
    if (text.length() != plain.text.size() || text.text() != plain.text) {
        return "the characters differ";
    }
    for (int i = 0; i < text.length(); ++i) {
        if (!(*text.attributesAt(i) == attributes[std::size_t(plain.kinds[std::size_t(i)])])) {
            return "the attributes at " + std::to_string(i) + " differ";
        }
    }
    int at = 0;
    const auto& runs = text.runs();
    for (std::size_t r = 0; r < runs.size(); ++r) {
        if (runs[r].start != at || runs[r].length <= 0) {
            return "run " + std::to_string(r) + " does not follow the one before";
        }
        if (r > 0 && runs[r].attributes == runs[r - 1].attributes) {
            return "run " + std::to_string(r) + " equals the one before";
        }
        for (int i = runs[r].start; i < runs[r].start + runs[r].length; ++i) {
            if (!(runs[r].attributes == attributes[std::size_t(plain.kinds[std::size_t(i)])])) {
                return "run " + std::to_string(r) + " holds " + std::to_string(i) + " wrongly";
            }
        }
        at += runs[r].length;
    }
    return at == text.length() ? std::string() : "the runs do not cover the text";
}

Plain left(const Plain& plain, int length) {
    return {plain.text.left(length), {plain.kinds.begin(), plain.kinds.begin() + length}};
}

Plain appended(Plain plain, const QString& more, int kind) {
    plain.text += more;
    plain.kinds.insert(plain.kinds.end(), std::size_t(more.size()), kind);
    return plain;
}

TEST(StyledText, AVersionChangedLeavesTheVersionsItSharesPiecesWithAsTheyWere) {
    const Plain original = longText();
    const int piece = StyledText::pieceLength;
    const QString more = QStringLiteral("more words ").repeated(150);
    struct Case {
        const char* name;
        // Makes a version from the text and changes it; answers what it should read as.
        std::function<Plain(StyledText&, const StyledText&)> change;
    };
    const auto attributes = kinds();
    const std::vector<Case> cases = {
        {"a copy grown",
         [&](StyledText& version, const StyledText& text) {
             version = text;
             version.append(more, attributes[1]);
             return appended(original, more, 1);
         }},
        {"a beginning cut inside a piece, grown",
         [&](StyledText& version, const StyledText& text) {
             version = text.left(2 * piece + 300);
             version.append(more, attributes[0]);
             return appended(left(original, 2 * piece + 300), more, 0);
         }},
        {"a beginning whose last character is replaced",
         [&](StyledText& version, const StyledText& text) {
             version = text.left(3 * piece + 5);
             version.replaceLastCharacter(QChar(0x200B));
             Plain out = left(original, 3 * piece + 5);
             out.text[out.text.size() - 1] = QChar(0x200B);
             return out;
         }},
        {"a copy restyled",
         [&](StyledText& version, const StyledText& text) {
             version = text;
             version.transform([&](TextAttributes& a) {
                 if (a == attributes[2]) {
                     a = attributes[0];
                 }
             });
             Plain out = original;
             for (int& kind : out.kinds) {
                 kind = kind == 2 ? 0 : kind;
             }
             return out;
         }},
        {"nothing kept, then grown",
         [&](StyledText& version, const StyledText& text) {
             version = text.left(0);
             version.append(more, attributes[1]);
             return appended(Plain{}, more, 1);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StyledText text = styled(original);
        ASSERT_EQ(difference(text, original), "");
        // The version the text was taken from, read whole first, as a view does.
        (void)text.text();
        StyledText version;
        const Plain expected = c.change(version, text);
        EXPECT_EQ(difference(version, expected), "");
        EXPECT_EQ(difference(text, original), "");
        // Equal to the same text built in one go, whose pieces end elsewhere.
        EXPECT_TRUE(version == styled(expected));
        EXPECT_EQ(StyledText::commonPrefix(version, text), [&] {
            int n = 0;
            while (n < expected.text.size() && n < original.text.size() &&
                   expected.text[n] == original.text[n]) {
                ++n;
            }
            return n;
        }());
    }
}

TEST(StyledText, EveryBeginningAroundWherePiecesEndGrowsWithoutChangingTheText) {
    // Appends of at most 131 characters: the first piece ends within 131 of its length.
    const Plain original = longText();
    const StyledText text = styled(original);
    const auto attributes = kinds();
    const int piece = StyledText::pieceLength;
    for (int cut = piece - 2; cut <= piece + 133; ++cut) {
        SCOPED_TRACE(cut);
        StyledText version = text.left(cut);
        version.append(QStringLiteral("grown"), attributes[3]);
        StyledText again = version.left(cut + 2);
        again.append(QStringLiteral("!"), attributes[3]);
        ASSERT_EQ(difference(version, appended(left(original, cut), QStringLiteral("grown"), 3)),
                  "");
        ASSERT_EQ(difference(again, appended(left(original, cut), QStringLiteral("gr!"), 3)), "");
        ASSERT_TRUE(StyledText::samePrefix(version, text, cut));
        ASSERT_FALSE(StyledText::samePrefix(version, text, cut + 1));
    }
    EXPECT_EQ(difference(text, original), "");

    // Grown a character at a time past where its last piece is frozen: a copy's last
    // character replaced each time, the grown text keeps its own.
    StyledText grown = text;
    Plain plain = original;
    for (int i = 0; i < piece + 10; ++i) {
        grown.append(QStringLiteral("x"), attributes[1]);
        plain = appended(plain, QStringLiteral("x"), 1);
        StyledText copy = grown;
        copy.replaceLastCharacter(QChar(0x200B));
        ASSERT_EQ(grown.text().back(), QChar(u'x')) << i;
        ASSERT_EQ(copy.text().back(), QChar(0x200B)) << i;
        ASSERT_EQ(copy.length(), grown.length()) << i;
        ASSERT_EQ(StyledText::commonPrefix(copy, grown), grown.length() - 1) << i;
    }
    EXPECT_EQ(difference(grown, plain), "");
}

} // namespace
