// Privacy-filtered accessibility capture over the simulated accessibility backend.

#include "Torvane/capture/PrivacyCapture.h"

#include "CaptureTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace torvane::capture;
using namespace torvane::capture::testing;
using kinesto::AccessibilityTreeLimits;

namespace {

bool contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

bool anyContains(const std::vector<std::string>& list, const std::string& part) {
    return std::any_of(list.begin(), list.end(),
                       [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

class PrivacyCaptureTest : public ::testing::Test {
protected:
    CapturedWindow capture(int privacyMaxNodes = 3000, bool readsMenus = true,
                           std::optional<std::string> focused = "name") {
        std::optional<ax::Element> focus;
        if (focused) {
            focus = sim.element(*focused);
        }
        return captureAccessibility(sim.element("win"), sim.element("menubar"), focus,
                                    NativeRect{100, 100, 600, 400},
                                    AccessibilityTreeLimits::defaults(), privacyMaxNodes, true,
                                    readsMenus, sim.clock);
    }
    SimulatedCapture sim;
};

} // namespace

TEST_F(PrivacyCaptureTest, GathersEveryTextOnceSortedAndMarksTheSecureFieldUnread) {
    auto c = capture();
    const auto& text = c.privacy.text;
    for (auto t : {"Draft", "Name", "Ada", "OK", "Confirm", "Read me", "Guide", "Password",
                   "secure text field", "https://example.org/guide", "File", "Open Recent",
                   "AXTextField", "AXSecureTextField", "Ad"}) {
        EXPECT_TRUE(contains(text, t)) << t;
    }
    // The secure field's value and selection never reach the record; empty texts add nothing.
    EXPECT_FALSE(anyContains(text, "hunter"));
    EXPECT_FALSE(contains(text, ""));
    EXPECT_TRUE(std::is_sorted(text.begin(), text.end()));
    EXPECT_EQ(std::count(text.begin(), text.end(), "Ada"), 1); // two elements, one text
    EXPECT_EQ(c.privacy.webAreaURLs,
              (std::vector<std::string>{"about:blank", "https://example.org/page"}));
    EXPECT_FALSE(c.privacy.truncated);

    // The outline carries frames relative to the window, halves rounded away from zero.
    EXPECT_TRUE(anyContains(c.outline.lines, " [10,21,200,24] ")) << c.outline.lines[1];
    EXPECT_TRUE(anyContains(c.outline.lines, " [-1,80,80,30] "));
    EXPECT_FALSE(anyContains(c.outline.lines, "hunter"));
    ASSERT_TRUE(c.outline.focusedLine);
    EXPECT_NE(c.outline.focusedLine->find("Name"), std::string::npos);
    EXPECT_EQ(c.outline.selectedText, "Ad");
}

TEST_F(PrivacyCaptureTest, LimitsMenusAndAForeignFocus) {
    // No budget: nothing is read, and the outline falls back to the toolkit's limit.
    auto none = capture(0);
    EXPECT_TRUE(none.privacy.text.empty());
    EXPECT_TRUE(none.privacy.webAreaURLs.empty());
    EXPECT_TRUE(none.privacy.truncated);
    EXPECT_FALSE(none.outline.lines.empty());

    // Without menus, a menu-bar item's title is gathered but its menu is not walked.
    auto menus = capture(3000, false);
    EXPECT_TRUE(contains(menus.privacy.text, "File"));
    EXPECT_FALSE(contains(menus.privacy.text, "Open Recent"));

    // A focused element of another window gives no focused line and no selection.
    auto foreign = capture(3000, true, "elsewhere");
    EXPECT_FALSE(foreign.outline.focusedLine);
    EXPECT_FALSE(foreign.outline.selectedText);
    EXPECT_FALSE(contains(foreign.privacy.text, "Elsewhere"));
    EXPECT_FALSE(belongsToRoot(sim.element("elsewhere"), sim.element("win")));
    EXPECT_TRUE(belongsToRoot(sim.element("para"), sim.element("win")));
}

TEST_F(PrivacyCaptureTest, AWalkVisitsAnElementOnceAndAMenuBarEqualToTheRootOnce) {
    // A read function that lists one element both as a child and as a row.
    const auto win = sim.element("win");
    const auto ok = sim.element("ok");
    int reads = 0;
    PrivacyRead read = [&](const ax::Element& e, const std::vector<std::string>& names) {
        ++reads;
        std::vector<ax::OptionalValue> out(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (e == win && (names[i] == "AXChildren" || names[i] == "AXRows")) {
                out[i] = ax::Value(ax::ElementList{ok});
            } else if (names[i] == "AXTitle") {
                out[i] = ax::Value(std::string(e == win ? "Window" : "Button"));
            }
        }
        return out;
    };
    auto privacy = collectAXPrivacy({win, win}, 64, 100, read);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(privacy.text, (std::vector<std::string>{"Button", "Window"}));

    // The depth limit marks the record truncated.
    auto shallow = collectAXPrivacy({win}, 0, 100, read);
    EXPECT_TRUE(shallow.truncated);
    EXPECT_EQ(shallow.text, std::vector<std::string>{"Window"});
}

TEST_F(PrivacyCaptureTest, AnAppThatStopsAnsweringEndsTheCapture) {
    // Every read of the app takes ten seconds of the hand-driven clock.
    sim.accessibility.setResponsiveness(700, ax::SimulatedAccessibility::Responsiveness::slow, 10);
    try {
        capture();
        FAIL() << "the capture of a hung app succeeded";
    } catch (const AXReadError& e) {
        EXPECT_EQ(e.errorCase(), AXReadError::Case::appNotResponding);
        EXPECT_STREQ(e.what(), "The app stopped answering Accessibility reads.");
    }
}

TEST(Framing, WritesFramesOnlyWhenLinesAndNodesLineUp) {
    auto node = [](int index, int depth, std::optional<ax::Rect> frame) {
        kinesto::AccessibilityTreeNode n;
        n.record = std::make_shared<kinesto::ElementRecord>(
            index, std::nullopt, std::nullopt, frame, std::nullopt, std::vector<std::string>{},
            std::vector<std::string>{}, false, std::nullopt);
        n.depth = depth;
        return n;
    };
    const std::vector<kinesto::AccessibilityTreeNode> nodes = {
        node(0, 0, ax::Rect{0, 0, 600, 400}), node(12, 2, ax::Rect{10.4, 20.5, 80, 24}),
        node(13, 2, std::nullopt), node(14, 1, ax::Rect{1e300, 0, 1, 1})};
    const std::vector<std::string> lines = {"0 window Draft", "\t\t12 button Save", "\t\t13",
                                            "\t14 text Big"};
    EXPECT_EQ(framed(lines, nodes),
              (std::vector<std::string>{"0 [0,0,600,400] window Draft",
                                        "\t\t12 [10,21,80,24] button Save", "\t\t13",
                                        "\t14 text Big"}));
    auto shifted = lines;
    shifted[1] = "\t12 button Save"; // one line at the wrong depth: nothing is framed
    EXPECT_EQ(framed(shifted, nodes), shifted);
    auto extra = lines;
    extra.push_back("\t15 stray");
    EXPECT_EQ(framed(extra, nodes), extra);
}
