// The reading of another app's selection over the simulated accessibility backend, and the texts
// a hand-off sends and shows.

#include "Torvane/insitu/reading/InSituSelectionReader.h"

#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/clock/Clock.h"

#include <QString>
#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace torvane::insitu {
namespace {

namespace ax = platform::ax;
namespace json = boost::json;
namespace reader = InSituSelectionReader;

// One app (pid 700) whose focused element is `focused`, among the elements given, in one window.
struct Desktop {
    platform::ManualClock clock;
    ax::SimulatedAccessibility accessibility{clock};

    Desktop(json::array children, const std::string& focused, json::object app = {}) {
        app["pid"] = 700;
        app["name"] = "Editor";
        app["bundleIdentifier"] = "mousepad";
        if (!focused.empty()) {
            app["focused"] = focused;
        }
        app["windows"] = json::array{json::object{{"id", "win"},
                                                  {"role", "AXWindow"},
                                                  {"frame", json::array{0, 0, 800, 600}},
                                                  {"children", std::move(children)}}};
        accessibility.load(json::object{{"trusted", true}, {"apps", json::array{app}}});
    }
    reader::Read read(reader::Options options = {}) {
        return reader::selection(accessibility, 700, options);
    }
};

// A text area holding `text`, 10 points a character on lines of 20, with `selected` from `at`.
json::object area(const std::string& role, const std::string& text, int at, int length,
                  json::object more = {}) {
    more["id"] = "body";
    more["role"] = role;
    more["value"] = text;
    more["frame"] = json::array{10, 10, 600, 200};
    more["layout"] = json::object{{"charWidth", 10}, {"lineHeight", 20}};
    const auto utf16 = QString::fromStdString(text);
    json::object attributes;
    attributes["AXSelectedText"] = utf16.mid(at, length).toStdString();
    attributes["AXSelectedTextRange"] = json::object{{"range", json::array{at, length}}};
    if (auto* a = more.if_contains("attributes")) {
        for (auto& [k, v] : a->as_object()) {
            attributes[k] = v;
        }
    }
    more["attributes"] = std::move(attributes);
    return more;
}

const InSituSelection* selected(const reader::Read& r) {
    return std::get_if<InSituSelection>(&r);
}

TEST(InSituSelectionReader, ReadsTheFocusedSelectionWithItsBoxes) {
    Desktop d({area("AXTextArea", "say hello world now", 4, 11)}, "body");
    const auto r = d.read();
    const auto* s = selected(r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pid, 700);
    EXPECT_EQ(s->text, "hello world");
    EXPECT_FALSE(s->readOnly);
    ASSERT_TRUE(s->bounds && s->start && s->end);
    EXPECT_EQ(*s->start, (ax::Rect{50, 10, 10, 20}));
    EXPECT_EQ(*s->end, (ax::Rect{150, 10, 10, 20}));
    EXPECT_EQ(*s->bounds, (ax::Rect{50, 10, 110, 20}));
}

TEST(InSituSelectionReader, TrimsAndCutsToTheLimits) {
    struct Case {
        std::string name;
        std::string text;
        std::optional<std::string> taken;
    };
    const std::vector<Case> cases = {
        {"two spaces around two words", "  two words  ", "two words"},
        {"one character", "x", std::nullopt},
        {"one character in blanks", " \n x \n", std::nullopt},
        {"4000 units", std::string(4000, 'a'), std::string(4000, 'a')},
        {"4001 units", std::string(4001, 'a'), std::nullopt},
        {"an emoji and a letter", "\U0001F600a", "\U0001F600a"},
    };
    for (const auto& c : cases) {
        const int length = int(QString::fromStdString(c.text).size());
        Desktop d({area("AXTextArea", c.text, 0, length)}, "body");
        const auto r = d.read();
        if (c.taken) {
            ASSERT_NE(selected(r), nullptr) << c.name;
            EXPECT_EQ(selected(r)->text, *c.taken) << c.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<reader::Nothing>(r)) << c.name;
        }
    }
}

TEST(InSituSelectionReader, APasswordFieldGivesNothingOfItsText) {
    Desktop d({area("AXTextField", "hunter2 secret", 0, 14, {{"subrole", "AXSecureTextField"}})},
              "body");
    EXPECT_TRUE(std::holds_alternative<reader::Secure>(d.read()));
    reader::Options copying;
    copying.copying = true;
    copying.readsWebContent = true;
    EXPECT_TRUE(std::holds_alternative<reader::Secure>(d.read(copying)));
    for (const auto& [attribute, detail] : d.accessibility.readLog()) {
        EXPECT_NE(attribute, "AXSelectedText") << detail;
    }
}

TEST(InSituSelectionReader, FallsThroughToCopyingOrThePointer) {
    // One character selected: nothing of the focused element is taken.
    json::object labelled{{"id", "label"},
                          {"role", "AXImage"},
                          {"description", "  A chart of sales  "},
                          {"frame", json::array{300, 300, 100, 50}}};
    Desktop d({area("AXTextArea", "x y", 0, 1), labelled}, "body");
    reader::Options plain;
    EXPECT_TRUE(std::holds_alternative<reader::Nothing>(d.read(plain)));
    reader::Options web;
    web.copying = true;
    web.readsWebContent = true;
    EXPECT_TRUE(std::holds_alternative<reader::Copyable>(d.read(web)));
    reader::Options pointed;
    pointed.under = ax::Point{320, 320};
    const auto r = d.read(pointed);
    ASSERT_NE(selected(r), nullptr);
    EXPECT_EQ(selected(r)->text, "A chart of sales");
    EXPECT_EQ(selected(r)->bounds, std::nullopt) << "the image has no AXFrame of its own";

    // Without a focused element the element under the pointer is not asked.
    Desktop none({labelled}, "");
    EXPECT_TRUE(std::holds_alternative<reader::Nothing>(none.read(pointed)));
    reader::Options electron = web;
    EXPECT_TRUE(std::holds_alternative<reader::Copyable>(none.read(electron)));
}

TEST(InSituSelectionReader, AReadOnlyPageIsTheWebAreaAboveUneditableText) {
    auto page = [](json::object inner) {
        return json::object{{"id", "page"},
                            {"role", "AXWebArea"},
                            {"frame", json::array{0, 0, 800, 600}},
                            {"children", json::array{std::move(inner)}}};
    };
    Desktop text({page(area("AXStaticText", "read only words", 0, 9))}, "body");
    ASSERT_NE(selected(text.read()), nullptr);
    EXPECT_TRUE(selected(text.read())->readOnly);
    Desktop field({page(area("AXTextField", "typed words", 0, 5))}, "body");
    ASSERT_NE(selected(field.read()), nullptr);
    EXPECT_FALSE(selected(field.read())->readOnly);
    Desktop editable(
        {page(area("AXGroup", "editable words", 0, 8, {{"settable", json::array{"AXValue"}}}))},
        "body");
    ASSERT_NE(selected(editable.read()), nullptr);
    EXPECT_FALSE(selected(editable.read())->readOnly);
}

TEST(InSituSelectionReader, EndsAreVisibleCharactersAmongTheLastEight) {
    // A selection ending in ten blanks has no end box; its bounds and start stay.
    const std::string text = "some words" + std::string(10, ' ') + "tail";
    Desktop d({area("AXTextArea", text, 0, 20)}, "body");
    const auto r = d.read();
    ASSERT_NE(selected(r), nullptr);
    EXPECT_TRUE(selected(r)->bounds);
    EXPECT_TRUE(selected(r)->start);
    EXPECT_FALSE(selected(r)->end);
}

TEST(InSituSelectionReader, ParagraphModeKeepsTheFirstLine) {
    // Its box and its ends are the first paragraph's, from where the selection starts; a text
    // that is not cut keeps the whole selection's.
    struct Case {
        std::string text;
        std::string taken;
        ax::Rect bounds;
        ax::Rect start;
        ax::Rect end;
    };
    const std::vector<Case> cases = {
        {"first line\nsecond line",
         "first line",
         {10, 10, 100, 20},
         {10, 10, 10, 20},
         {100, 10, 10, 20}},
        {"no break at all",
         "no break at all",
         {10, 10, 150, 20},
         {10, 10, 10, 20},
         {150, 10, 10, 20}},
        {"x\nsecond line",
         "x\nsecond line",
         {10, 10, 110, 40},
         {10, 10, 10, 20},
         {110, 30, 10, 20}},
        {"\n\nfirst para\nsecond",
         "first para",
         {10, 10, 100, 60},
         {10, 50, 10, 20},
         {100, 50, 10, 20}},
    };
    for (const auto& c : cases) {
        Desktop d({area("AXTextArea", c.text, 0, int(c.text.size()))}, "body");
        reader::Options o;
        o.paragraph = true;
        const auto r = d.read(o);
        ASSERT_NE(selected(r), nullptr) << c.text;
        EXPECT_EQ(selected(r)->text, c.taken);
        EXPECT_EQ(selected(r)->bounds, c.bounds) << c.text;
        EXPECT_EQ(selected(r)->start, c.start) << c.text;
        EXPECT_EQ(selected(r)->end, c.end) << c.text;
    }
}

TEST(InSituSelectionReader, CharacterBoxes) {
    struct Case {
        ax::Rect box;
        std::optional<ax::Rect> within;
        bool taken;
    };
    const ax::Rect bounds{100, 100, 200, 20};
    const std::vector<Case> cases = {
        {{100, 100, 10, 20}, bounds, true},       {{100, 100, 90, 20}, std::nullopt, false},
        {{100, 100, 80, 80}, std::nullopt, true}, {{100, 100, 0, 20}, std::nullopt, false},
        {{92, 92, 10, 20}, bounds, true},         {{91, 100, 10, 20}, bounds, false},
        {{100, 100, 10, 29}, bounds, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader::characterBox(ax::Value(c.box), c.within).has_value(), c.taken)
            << c.box.x << "," << c.box.y << " " << c.box.width << "x" << c.box.height;
    }
    EXPECT_FALSE(reader::characterBox(ax::Value(std::string("box")), std::nullopt));
}

TEST(InSituSelectionReader, CopyNeedsAnEnabledControlC) {
    auto menu = [](json::array items) {
        return json::object{
            {"id", "menubar"},
            {"role", "AXMenuBar"},
            {"children", json::array{json::object{
                             {"id", "edit"},
                             {"role", "AXMenuBarItem"},
                             {"children", json::array{json::object{{"id", "editMenu"},
                                                                   {"role", "AXMenu"},
                                                                   {"children", items}}}}}}}};
    };
    auto item = [](std::string id, std::string key, int modifiers, bool enabled) {
        return json::object{{"id", id},
                            {"role", "AXMenuItem"},
                            {"enabled", enabled},
                            {"attributes", json::object{{"AXMenuItemCmdChar", key},
                                                        {"AXMenuItemCmdModifiers", modifiers}}}};
    };
    struct Case {
        std::string name;
        json::array items;
        bool on;
    };
    const std::vector<Case> cases = {
        {"enabled", {item("copy", "C", 0, true)}, true},
        {"disabled first decides",
         {item("copy", "c", 0, false), item("copy2", "c", 0, true)},
         false},
        {"with shift", {item("copy", "c", 1, true)}, false},
        {"none", {item("paste", "v", 0, true)}, false},
    };
    for (const auto& c : cases) {
        Desktop d({area("AXTextArea", "x", 0, 1)}, "body", {{"menuBar", menu(c.items)}});
        EXPECT_EQ(reader::copyIsOn(d.accessibility, d.accessibility.applicationElement(700)), c.on)
            << c.name;
        reader::Options o;
        o.copying = true;
        EXPECT_EQ(std::holds_alternative<reader::Copyable>(d.read(o)), c.on) << c.name;
    }
}

// A text of a page at (x, y), 10 points a character on lines of 20, with `length` characters
// selected from `at` (none: nothing selected).
json::object pageText(const std::string& id, const std::string& role, const std::string& text,
                      int at, int length, int x, int y, json::array children = {}) {
    auto o = area(role, text, at, length);
    o["id"] = id;
    o["frame"] = json::array{x, y, 600, 20};
    if (length == 0) {
        o["attributes"] = json::object{{"AXSelectedText", ""}};
    }
    if (!children.empty()) {
        o["children"] = std::move(children);
    }
    return o;
}

json::object webPage(json::array texts, json::object attributes = {}) {
    return json::object{{"id", "page"},
                        {"role", "AXWebArea"},
                        {"frame", json::array{0, 0, 800, 600}},
                        {"attributes", std::move(attributes)},
                        {"children", std::move(texts)}};
}

TEST(InSituSelectionReader, APagesSelectionIsTheSelectedPartsOfItsTexts) {
    // The page itself has the focus, its own selection the stand-ins of its paragraphs; two
    // paragraphs hold parts of the selection, the second with an embedded image's stand-in, the
    // third none.
    const json::array texts = {
        pageText("p1", "AXStaticText", "First paragraph here", 6, 14, 10, 10),
        pageText("p2", "AXStaticText", "Second one\uFFFC end", 0, 15, 10, 40),
        pageText("p3", "AXStaticText", "not selected at all", 0, 0, 10, 70),
    };
    Desktop d({webPage(texts, {{"AXSelectedText", "\uFFFC\uFFFC"}})}, "page");
    const auto r = d.read();
    const auto* s = selected(r);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->text, "paragraph here\nSecond one end");
    EXPECT_TRUE(s->readOnly);
    ASSERT_TRUE(s->bounds && s->start && s->end);
    EXPECT_EQ(*s->bounds, (ax::Rect{10, 10, 200, 50})) << "the union of both parts' boxes";
    EXPECT_EQ(*s->start, (ax::Rect{70, 10, 10, 20})) << "the first part's first character";
    EXPECT_EQ(*s->end, (ax::Rect{150, 40, 10, 20})) << "the last part's last character";

    // Paragraph mode keeps the first text's part.
    reader::Options paragraph;
    paragraph.paragraph = true;
    ASSERT_NE(selected(d.read(paragraph)), nullptr);
    EXPECT_EQ(selected(d.read(paragraph))->text, "paragraph here");
    // A first text of two lines, an image's stand-in in its first: the paragraph's box and last
    // character, not the whole text's.
    Desktop lines(
        {webPage({pageText("p1", "AXStaticText", "On\uFFFCe line\nnext line", 0, 19, 10, 10),
                  pageText("p2", "AXStaticText", "Second one", 0, 10, 10, 60)})},
        "page");
    const auto l = lines.read(paragraph);
    ASSERT_NE(selected(l), nullptr);
    EXPECT_EQ(selected(l)->text, "One line");
    EXPECT_EQ(selected(l)->bounds, (ax::Rect{10, 10, 90, 20}));
    EXPECT_EQ(selected(l)->start, (ax::Rect{10, 10, 10, 20}));
    EXPECT_EQ(selected(l)->end, (ax::Rect{90, 10, 10, 20}));

    // A part that is only an image's stand-in and blanks begins no selection: the start is the
    // next part's first visible character.
    Desktop images({webPage({pageText("p0", "AXStaticText", "\uFFFC  ", 0, 3, 10, 10),
                             pageText("p1", "AXStaticText", "  words here", 0, 12, 10, 40)})},
                   "page");
    const auto i = images.read();
    ASSERT_NE(selected(i), nullptr);
    EXPECT_EQ(selected(i)->text, "words here");
    EXPECT_EQ(selected(i)->start, (ax::Rect{30, 40, 10, 20}));

    // A paragraph's run of text, which holds the same selection as the paragraph, is read once;
    // a sibling whose text happens to lie within the last part's is not dropped.
    auto run = pageText("run", "AXStaticText", "said it twice", 0, 13, 10, 10);
    Desktop runs({webPage({pageText("p1", "AXGroup", "said it twice", 0, 13, 10, 10,
                                    json::array{std::move(run)}),
                           pageText("p2", "AXStaticText", "it twice", 0, 8, 10, 40)})},
                 "page");
    ASSERT_NE(selected(runs.read()), nullptr);
    EXPECT_EQ(selected(runs.read())->text, "said it twice\nit twice");

    // One selected character in all is not worth handing.
    Desktop one({webPage({pageText("p1", "AXStaticText", "x and more", 0, 1, 10, 10)})}, "page");
    EXPECT_TRUE(std::holds_alternative<reader::Nothing>(one.read()));
}

TEST(InSituSelectionReader, AnAncestorOfTheFocusedElementMayHoldTheSelection) {
    // The focused link has none; the paragraph around it has the selection.
    auto link = pageText("link", "AXLink", "a link", 0, 0, 60, 10);
    auto paragraph =
        pageText("para", "AXGroup", "see a link here", 0, 15, 10, 10, json::array{std::move(link)});
    Desktop d({webPage({std::move(paragraph)})}, "link");
    const auto r = d.read();
    ASSERT_NE(selected(r), nullptr);
    EXPECT_EQ(selected(r)->text, "see a link here");
    EXPECT_TRUE(selected(r)->readOnly);
}

TEST(InSituSelectionReader, NothingOfAPageOfAnExcludedWebsiteIsRead) {
    struct Restore {
        ~Restore() { platform::apps::setUserExclusions({}); }
    } restore;
    struct Case {
        std::string name;
        std::vector<std::string> sites;
        std::optional<std::string> address;
        bool read;
    };
    const std::vector<Case> cases = {
        {"no site excluded", {}, "https://mail.example.com/inbox", true},
        {"another site", {"bank.test"}, "https://mail.example.com/inbox", true},
        {"a subdomain of an excluded site", {"example.com"}, "https://mail.example.com/", false},
        {"no address while sites are excluded", {"example.com"}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        platform::apps::setUserExclusions({{}, c.sites});
        json::object attributes;
        if (c.address) {
            attributes["AXURL"] = *c.address;
        }
        Desktop d(
            {webPage({pageText("p1", "AXStaticText", "a secret line", 0, 13, 10, 10)}, attributes)},
            "p1");
        reader::Options copying;
        copying.copying = true;
        copying.readsWebContent = true;
        const auto r = d.read(copying);
        EXPECT_EQ(selected(r) != nullptr, c.read) << c.name;
        if (!c.read) {
            EXPECT_TRUE(std::holds_alternative<reader::Excluded>(r))
                << c.name << ": not even copied";
            for (const auto& [attribute, detail] : d.accessibility.readLog()) {
                EXPECT_NE(attribute, "AXSelectedText") << c.name << " " << detail;
            }
        }
    }
}

TEST(InSituSelection, TheMessageAndHowItShows) {
    const std::string ask = InSituSelection::ask;
    EXPECT_EQ(ask.size(), 74u);
    EXPECT_EQ(InSituSelection::message(std::nullopt, "words"), ask + "\n\n\u201Cwords\u201D");
    EXPECT_EQ(InSituSelection::message(std::string("   \n "), "words"),
              ask + "\n\n\u201Cwords\u201D");
    EXPECT_EQ(InSituSelection::message(std::string(" why? "), "words"),
              "why?\n\n\u201Cwords\u201D");
    EXPECT_EQ(InSituSelection::shown(ask + "\n\n\u201Cwords\u201D"), "\u201Cwords\u201D");
    EXPECT_EQ(InSituSelection::shown("other"), "other");
    contracts::ChatSummary chat;
    chat.title = "I highlighted this on\u2026";
    contracts::ChatMessage first;
    first.text = ask + "\n\n\u201Cline one\nline two\u201D";
    chat.firstMessage = first;
    EXPECT_EQ(InSituSelection::shownTitle(chat), "\u201Cline one");
    chat.title = "Something else";
    EXPECT_EQ(InSituSelection::shownTitle(chat), "Something else");
}

} // namespace
} // namespace torvane::insitu
