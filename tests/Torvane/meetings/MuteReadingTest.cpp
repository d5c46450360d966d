// Reading the call app's mute control on the simulated accessibility backend: the labels, the
// native, web-page and menu searches with their bounds, and the reader's cache and back-off.

#include "Torvane/meetings/MeetingMuteReader.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace torvane::meetings;
using torvane::identity::test::ManualClock;
using torvane::platform::ax::SimulatedAccessibility;
namespace json = boost::json;

TEST(MuteLabels, UnmuteOffersMeanMutedAndMuteOffersMeanNot) {
    struct Case {
        const char* label;
        std::optional<bool> muted;
    };
    const Case cases[] = {
        {"unmute", true},
        {"unmute (ctrl+d)", true},
        {"unmute my microphone", true},
        {"turn on microphone", true},
        {"turn on the mic", true},
        {"  unmute\t", true},
        {"mute", false},
        {"mute my audio", false},
        {"turn off my microphone", false},
        {"mute video", std::nullopt},
        {"unmuted", std::nullopt},
        {"microphone", std::nullopt},
        {"turn on the microphones", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MeetingMuteReader::muted(c.label), c.muted) << '"' << c.label << '"';
    }
}

namespace {

json::value element(std::string id, std::string role, std::string title = {},
                    std::string description = {}, json::array children = {}) {
    json::object o{{"id", id}, {"role", role}};
    if (!title.empty()) {
        o["title"] = title;
    }
    if (!description.empty()) {
        o["description"] = description;
    }
    if (!children.empty()) {
        o["children"] = std::move(children);
    }
    return o;
}

json::value app(int pid, json::array windows, json::value menuBar = nullptr) {
    json::object o{{"pid", pid}, {"windows", std::move(windows)}};
    if (!menuBar.is_null()) {
        o["menuBar"] = std::move(menuBar);
    }
    return o;
}

struct Reading : ::testing::Test {
    void load(json::array apps) { ax.load(json::object{{"trusted", true}, {"apps", apps}}); }
    Element el(const char* id) const { return ax.element(id); }
    std::shared_ptr<MeetingMuteReader> reader() {
        return MeetingMuteReader::make({&ax, &clock, nullptr});
    }

    torvane::platform::ManualClock axClock;
    SimulatedAccessibility ax{axClock};
    ManualClock clock;
};

} // namespace

TEST_F(Reading, TheNativeSearchReadsButtonsAndCheckBoxesAndLeavesWebPagesAlone) {
    load({app(1, {element("w1", "AXWindow", "Call", "",
                          {element("video", "AXButton", "Stop video"),
                           element("label", "AXStaticText", "Mute"),
                           element("box", "AXCheckBox", "Mute")})}),
          app(2, {element("w2", "AXWindow", "Call", "",
                          {element("desc", "AXButton", "Options", "Unmute")})}),
          app(3, {element("w3", "AXWindow", "Browser", "",
                          {element("page", "AXWebArea", "", "",
                                   {element("inpage", "AXButton", "Mute microphone")})})})});
    std::int64_t budget = 4000;
    EXPECT_EQ(MeetingMuteReader::find(ax, el("w1"), budget), el("box"))
        << "a check box reads; static text with the label does not";
    EXPECT_EQ(MeetingMuteReader::muted(ax, el("box")), false);
    budget = 4000;
    EXPECT_EQ(MeetingMuteReader::find(ax, el("w2"), budget), el("desc"))
        << "a title that is no label leaves the description to decide";
    EXPECT_EQ(MeetingMuteReader::muted(ax, el("desc")), true);
    budget = 4000;
    EXPECT_FALSE(MeetingMuteReader::find(ax, el("w3"), budget)) << "inside a web page";
    EXPECT_EQ(MeetingMuteReader::search(ax, el("w3")), el("inpage"));
    // A budget of n looks at n - 1 elements.
    budget = 4;
    EXPECT_EQ(MeetingMuteReader::find(ax, el("w1"), budget), std::nullopt);
    budget = 5;
    EXPECT_EQ(MeetingMuteReader::find(ax, el("w1"), budget), el("box"));
}

TEST_F(Reading, AWebPagesMicrophoneButtonIsTheOneThatNamesTheMicrophone) {
    load({app(1, {element("w", "AXWindow", "Meet", "",
                          {element("page", "AXWebArea", "", "",
                                   {element("player", "AXButton", "Mute", "Video player"),
                                    element("mic", "AXButton", "Turn off microphone")})})}),
          // Two pages: the first has no microphone, the second's is found.
          app(2, {element("w2", "AXWindow", "Meet", "",
                          {element("ads", "AXWebArea"),
                           element("call", "AXWebArea", "", "",
                                   {element("mic2", "AXButton", "Unmute mic")})})})});
    EXPECT_EQ(MeetingMuteReader::search(ax, el("w")), el("mic"))
        << "the video player's mute button is passed over";
    EXPECT_EQ(MeetingMuteReader::search(ax, el("w2")), el("mic2"));
    EXPECT_TRUE(MeetingMuteReader::namesMic(ax, el("mic")));
    EXPECT_FALSE(MeetingMuteReader::namesMic(ax, el("player")));
}

TEST_F(Reading, TheSearchesStopAtTheirBoundsAlsoInsideOneWideLevel) {
    // A window of 3,000 children in one level, a web page among them; a menu of 600 items.
    auto wide = [](int pageAt) {
        json::array children;
        for (int i = 0; i < 3000; ++i) {
            children.push_back(
                i == pageAt
                    ? element("page" + std::to_string(pageAt), "AXWebArea")
                    : element("x" + std::to_string(pageAt) + "-" + std::to_string(i), "AXGroup"));
        }
        return children;
    };
    json::array items;
    for (int i = 0; i < 600; ++i) {
        items.push_back(element("item" + std::to_string(i), "AXMenuItem",
                                i == 550 ? "Mute" : "Item " + std::to_string(i)));
    }
    json::array early = {element("earlyMute", "AXMenuItem", "Unmute")};
    load({app(1, {element("near", "AXWindow", "", "", wide(1500))}),
          app(2, {element("far", "AXWindow", "", "", wide(2500))},
              element("bar", "AXMenuBar", "", "",
                      {element("calls", "AXMenuBarItem", "Calls", "",
                               {element("menu", "AXMenu", "", "", items)})})),
          app(3, {},
              element("bar3", "AXMenuBar", "", "",
                      {element("m3", "AXMenuBarItem", "Audio", "",
                               {element("menu3", "AXMenu", "", "", early)})}))});
    EXPECT_EQ(MeetingMuteReader::webAreas(ax, el("near")), std::vector<Element>{el("page1500")});
    EXPECT_TRUE(MeetingMuteReader::webAreas(ax, el("far")).empty())
        << "the bound holds inside the level";
    EXPECT_FALSE(MeetingMuteReader::menuItem(ax, ax.applicationElement(2)))
        << "the mute item lies past 499 items";
    EXPECT_EQ(MeetingMuteReader::menuItem(ax, ax.applicationElement(3)), el("earlyMute"));
}

TEST_F(Reading, WithoutTrustNothingIsRead) {
    load({app(1, {element("w", "AXWindow", "", "", {element("b", "AXButton", "Mute")})})});
    auto r = reader();
    EXPECT_EQ(r->readNow({1}), false);
    ax.setTrusted(false);
    EXPECT_EQ(r->readNow({1}), std::nullopt) << "whatever is cached";
}

TEST_F(Reading, AMenuItemIsFoundOnceAndThenReadAlone) {
    load({app(1, {element("w", "AXWindow", "Call")},
              element("bar", "AXMenuBar", "", "",
                      {element("meeting", "AXMenuBarItem", "Meeting", "",
                               {element("menu", "AXMenu", "", "",
                                        {element("leave", "AXMenuItem", "Leave"),
                                         element("mute", "AXMenuItem", "Mute audio")})})}))});
    auto r = reader();
    EXPECT_EQ(r->readNow({1}), false);
    ax.resetCallCounts();
    ax.applyChange(json::parse(
        R"({"op":"set","element":"mute","attribute":"AXTitle","value":"Unmute audio"})"));
    EXPECT_EQ(r->readNow({1}), true);
    EXPECT_LE(ax.calls().total(), 2) << "the cached item's title, and no search";
}

TEST_F(Reading, APageButtonStaysKnownAndAFailedSearchBacksOffForTenSeconds) {
    load({app(1, {element("w", "AXWindow", "Meet", "",
                          {element("page", "AXWebArea", "", "",
                                   {element("mic", "AXButton", "Turn off microphone")})})})});
    auto r = reader();
    EXPECT_EQ(r->readNow({1}), false);
    // The page goes: the known button gives no answer, the full search finds nothing.
    ax.applyChange(json::parse(R"({"op":"remove","element":"mic"})"));
    EXPECT_EQ(r->readNow({1}), false) << "the last answer";
    ax.resetCallCounts();
    clock.advance(5);
    EXPECT_EQ(r->readNow({1}), false);
    EXPECT_LE(ax.calls().total(), 3) << "within ten seconds: the known button, no search";
    // The page comes back: after the back-off the search finds it again.
    ax.applyChange(json::parse(R"({"op":"insert","parent":"page","element":
        {"id":"mic2","role":"AXButton","title":"Unmute microphone"}})"));
    EXPECT_EQ(r->readNow({1}), false) << "still backing off";
    clock.advance(5.1);
    EXPECT_EQ(r->readNow({1}), true);
}

TEST_F(Reading, NoControlAnywhereGivesNoneAndNoFullSearchForTenSeconds) {
    load({app(1, {element("w", "AXWindow", "Call", "", {element("b", "AXButton", "Leave")})})});
    auto r = reader();
    EXPECT_EQ(r->readNow({1}), std::nullopt);
    ax.resetCallCounts();
    EXPECT_EQ(r->readNow({1}), std::nullopt);
    clock.advance(9.9);
    EXPECT_EQ(r->readNow({1}), std::nullopt);
    EXPECT_EQ(ax.calls().total(), 0) << "no search at all";
    clock.advance(0.2);
    EXPECT_EQ(r->readNow({1}), std::nullopt);
    EXPECT_GT(ax.calls().total(), 0) << "searched again";
}

TEST_F(Reading, TheCachedControlFollowsItsLabelAndOnlyTheCallsProcesses) {
    load({app(1, {element("w1", "AXWindow", "", "", {element("b1", "AXButton", "Mute")})}),
          app(2, {element("w2", "AXWindow", "", "", {element("b2", "AXButton", "Unmute")})})});
    auto r = reader();
    EXPECT_EQ(r->readNow({1}), false);
    ax.applyChange(
        json::parse(R"({"op":"set","element":"b1","attribute":"AXTitle","value":"Unmute"})"));
    EXPECT_EQ(r->readNow({1}), true);
    // The call moved to app 2: app 1's button is not read, and dropped.
    EXPECT_EQ(r->readNow({2}), true);
    ax.applyChange(
        json::parse(R"({"op":"set","element":"b1","attribute":"AXTitle","value":"Mute"})"));
    ax.applyChange(
        json::parse(R"({"op":"set","element":"b2","attribute":"AXTitle","value":"Mute"})"));
    EXPECT_EQ(r->readNow({2}), false);
}
