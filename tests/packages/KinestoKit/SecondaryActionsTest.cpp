// Secondary actions: which of an element's actions a requested name means, and what is sent.

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using ax::AXError;
using Kind = ComputerUseError::Kind;

TEST(SecondaryActions, MatchesTheRequestedNameToOneActionOrNone) {
    auto record = [](std::vector<std::string> actions, std::optional<std::string> role) {
        return ElementRecord(3, std::nullopt, std::nullopt, std::nullopt, std::move(role), actions,
                             actions, false, std::nullopt);
    };
    auto row = record({"AXPress", "AXShowMenu", "AXScrollLeftByPage", "AXZoomWindow",
                       "Name: Archive\nTarget: 0x0\nSelector: archive:"},
                      std::string("AXRow"));
    struct Case {
        const char* requested;
        std::optional<std::string> action;
    };
    for (auto& c : std::vector<Case>{
             {"axshowmenu", "AXShowMenu"}, // exactly, in another letter case
             {"AXPRESS", "AXPress"},
             {"Scroll left", "AXScrollLeftByPage"},
             {"scroll_left", "AXScrollLeftByPage"},
             {" Scroll-Left ", "AXScrollLeftByPage"},
             {"zoom the window", "AXZoomWindow"},
             {"zoom window", std::nullopt},
             {"archive", "Name: Archive\nTarget: 0x0\nSelector: archive:"},
             {"Show Menu", std::nullopt}, // generic actions are no secondary ones
             {"delete", std::nullopt},
         }) {
        EXPECT_EQ(ComputerUseService::matchingAction(c.requested, row), c.action) << c.requested;
    }
    // Without a recorded role every action is a choice.
    EXPECT_EQ(ComputerUseService::matchingAction("Show Menu", record({"AXShowMenu"}, std::nullopt)),
              "AXShowMenu");
    // Two actions that read alike: neither is guessed.
    EXPECT_EQ(ComputerUseService::matchingAction(
                  "scroll left",
                  record({"AXScrollLeftByPage", "Name: Scroll left"}, std::string("AXGroup"))),
              std::nullopt);
}

TEST(SecondaryActions, SendsTheActionOnceUnderTheAppsOwnName) {
    ToolWorld w;
    w.change(R"({"op": "actions", "element": "label", "actions": ["AXOpen", "AXShowMenu"]})");
    w.scriptApp();
    w.state();
    auto act = [&](const char* id, const char* action) {
        return w.call("perform_secondary_action",
                      {{"app", "Editor"}, {"element_index", w.indexOf(id)}, {"action", action}});
    };
    auto result = act("volume", "increment");
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(w.sends, std::vector<std::string>{"volume AXIncrement"});
    // The pane lists its page action in lower case: that is the name sent.
    act("pane", "AXScrollDownByPage");
    EXPECT_EQ(w.sends.back(), "pane axscrolldownbypage");
    // An open that answers "attribute unsupported" has opened.
    w.answers["label AXOpen"] = {AXError::attributeUnsupported};
    EXPECT_FALSE(act("label", "AXOpen").isError);
    // Any other refusal fails with its code, and nothing is sent again.
    w.answers["volume AXDecrement"] = {AXError::failure};
    expectError([&] { act("volume", "Decrement"); }, Kind::message,
                "performAction on the accessibility bus failed with -25200");
    w.answers["label AXShowMenu"] = {AXError::attributeUnsupported};
    expectError([&] { act("label", "AXShowMenu"); }, Kind::message,
                "performAction on the accessibility bus failed with -25205");
    EXPECT_EQ(std::count(w.sends.begin(), w.sends.end(), "volume AXDecrement"), 1);
    // No cursor for secondary actions.
    EXPECT_TRUE(w.cursor.steps.empty());

    auto save = w.indexOf("save");
    expectError([&] { act("save", "Raise"); }, Kind::message,
                "Raise is not a valid secondary action for " + save);
    auto send = w.indexOf("send");
    w.sends.clear();
    expectError([&] { act("send", "AXPress"); }, Kind::message,
                "element " + send +
                    " is disabled, so nothing was sent. Wait for it to be enabled, or act on "
                    "another element.");
    EXPECT_TRUE(w.sends.empty());
}
