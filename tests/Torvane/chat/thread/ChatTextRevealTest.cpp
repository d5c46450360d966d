// A reply while it is written: the Markdown of its last line completed, and new characters
// revealed in steps that catch up with the text.

#include "Torvane/chat/ChatTextReveal.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace torvane::chat;
using torvane::runtime::ManualTimerSource;

TEST(ChatTextRevealTest, ClosingMarkupCompletesTheLastLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Here is **bold", "Here is **bold**"},
        {"Some *italic text", "Some *italic text*"},
        {"**bold *and italic", "**bold *and italic***"},
        {"**bold ", "**bold** "},
        {"Ends with **", "Ends with "},
        {"Ends with *", "Ends with "},
        {"* item", "* item"},
        {"2*3", "2*3"},
        {"run `code *x", "run `code *x`"},
        {"Read [the guide", "Read the guide"},
        {"Read [the guide]", "Read the guide"},
        {"Read [the guide](/docs/gui", "Read the guide"},
        {"Read [the guide](/docs/guide)", "Read [the guide](/docs/guide)"},
        {"See ![chart", "See chart"},
        {"[x] done", "[x] done"},
        {"```\n**open", "```\n**open"},
        {"```\ncode\n```\n**closed", "```\ncode\n```\n**closed**"},
        {"**a\nb", "**a\nb"},
        {"", ""},
        {"plain words", "plain words"},
        {"**Überschrift *ß", "**Überschrift *ß***"},
        {"a *b*", "a *b*"},
        {"bold **x** and *y", "bold **x** and *y*"},
        {"no-break\u00a0*", "no-break\u00a0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(closingMarkup(QString::fromUtf8(c.text)).toStdString(), c.expected);
    }
}

TEST(ChatTextRevealTest, CountsAreGraphemeClusters) {
    const QString family = QString::fromUtf8("👨‍👩‍👧 é");
    EXPECT_EQ(characterCount(family), 3);
    EXPECT_EQ(characterPrefix(family, 1), QString::fromUtf8("👨‍👩‍👧"));
    EXPECT_EQ(characterPrefix(family, 9), family);
    EXPECT_EQ(characterPrefix(family, 0), QString());
}

TEST(ChatTextRevealTest, RevealCatchesUpInShrinkingSteps) {
    auto timers = std::make_shared<ManualTimerSource>();
    ChatTextReveal reveal(timers);
    reveal.setWriting(true);
    reveal.setText(QString());
    EXPECT_EQ(reveal.shown(), 0);

    reveal.setText(QString(100, u'x'));
    std::vector<int> seen;
    while (timers->pendingCount() > 0) {
        EXPECT_EQ(timers->untilNext(), ManualTimerSource::Duration(ChatTextReveal::tick));
        timers->advance(ChatTextReveal::tick);
        seen.push_back(reveal.shown());
        EXPECT_EQ(reveal.displayed().size(), reveal.shown());
    }
    EXPECT_EQ(seen, (std::vector<int>{20, 36, 48, 58, 66, 72, 77, 81, 84, 87, 89, 91, 93, 95, 97,
                                      99, 100}));
}

TEST(ChatTextRevealTest, ShowsWholeTextWithoutMotionOrWhenDone) {
    struct Case {
        const char* name;
        bool writing;
        bool reduceMotion;
        const char* displayed;
    };
    const std::vector<Case> cases = {
        {"not writing: unchanged", false, false, "Here is **bold"},
        {"reduced motion: whole and completed", true, true, "Here is **bold**"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto timers = std::make_shared<ManualTimerSource>();
        ChatTextReveal reveal(timers);
        reveal.setText(QString());
        reveal.setReduceMotion(c.reduceMotion);
        reveal.setWriting(c.writing);
        reveal.setText(QStringLiteral("Here is **bold"));
        EXPECT_EQ(timers->pendingCount(), 0u);
        EXPECT_EQ(reveal.shown(), 14);
        EXPECT_EQ(reveal.displayed().toStdString(), c.displayed);
    }
}

TEST(ChatTextRevealTest, FirstTextShowsWholeAndShorterTextDropsAtOnce) {
    auto timers = std::make_shared<ManualTimerSource>();
    ChatTextReveal reveal(timers);
    reveal.setWriting(true);
    reveal.setText(QStringLiteral("already here"));
    EXPECT_EQ(reveal.shown(), 12);
    EXPECT_EQ(timers->pendingCount(), 0u);

    QSignalSpy shown(&reveal, &ChatTextReveal::shownChanged);
    reveal.setText(QStringLiteral("short"));
    EXPECT_EQ(reveal.shown(), 5);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(reveal.displayed(), QStringLiteral("short"));

    // Text that grows while a reveal runs is revealed on from where it stands.
    reveal.setText(QStringLiteral("short and longer"));
    timers->advance(ChatTextReveal::tick);
    EXPECT_EQ(reveal.shown(), 7);
    reveal.setText(QStringLiteral("short and longer still, much longer"));
    timers->advance(ChatTextReveal::tick);
    EXPECT_EQ(reveal.shown(), 12);
    // The writing ends: everything shows, the reveal stops.
    reveal.setWriting(false);
    EXPECT_EQ(reveal.shown(), 35);
    EXPECT_EQ(timers->pendingCount(), 0u);
}
