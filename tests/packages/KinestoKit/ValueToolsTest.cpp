// set_value and select_text: the writes, the watch for a write the app ignored, and their
// messages.

#include "KinestoKit/service/ValueTools.h"

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;
using ax::AXError;
using Kind = ComputerUseError::Kind;

namespace {

ToolCallResult setValue(ToolWorld& w, const char* id, const std::string& value) {
    return w.call("set_value",
                  {{"app", "Editor"}, {"element_index", w.indexOf(id)}, {"value", value}});
}

ToolCallResult select(ToolWorld& w, const char* id, json::object more) {
    more["app"] = "Editor";
    more["element_index"] = w.indexOf(id);
    return w.call("select_text", more);
}

ax::OptionalValue read(ToolWorld& w, const char* id, const char* attribute) {
    return w.world.ax.copyAttributeValue(w[id], attribute).value;
}

} // namespace

TEST(ValueTools, WatchesTheTakeUpOfAWrite) {
    torvane::platform::ManualClock clock;
    int reads = 0;
    // Unchanged for the whole time-out: ignored; read once at once, then every interval.
    EXPECT_TRUE(setValueWasIgnored(
        "old", 0.5, 0.05,
        [&] {
            ++reads;
            return std::optional<std::string>("old");
        },
        clock));
    EXPECT_TRUE(reads == 11 || reads == 12) << reads; // the clock's steps are not exact
    EXPECT_FALSE(setValueWasIgnored(
        "old", 0.5, 0.05, [] { return std::optional<std::string>("new"); }, clock));
    EXPECT_FALSE(setValueWasIgnored(
        "old", 0.5, 0.05, [] { return std::optional<std::string>(); }, clock));
    reads = 0;
    EXPECT_TRUE(setValueWasIgnored(
        "old", 0, 0.05,
        [&] {
            ++reads;
            return std::optional<std::string>("old");
        },
        clock));
    EXPECT_EQ(reads, 1);

    TextSelectionTarget target{4, 3, 4, 3, TextSelectionMode::text};
    int step = 0;
    auto settling = [&] {
        ++step;
        return std::optional<ax::Range>(step < 3 ? ax::Range{0, 0} : ax::Range{4, 3});
    };
    EXPECT_EQ(settledSelectedTextRange(target, 0.5, 0.05, settling, clock), (ax::Range{4, 3}));
    EXPECT_EQ(settledSelectedTextRange(
                  target, 0.5, 0.05,
                  [] {
                      return std::optional<ax::Range>(ax::Range{1, 1});
                  },
                  clock),
              (ax::Range{1, 1}));
    EXPECT_EQ(settledSelectedTextRange(
                  target, 0.5, 0.05, [] { return std::optional<ax::Range>(); }, clock),
              std::nullopt);
}

TEST(ValueTools, SetsAValueAndNoticesWhenTheAppIgnoresIt) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    double start = w.world.clock.now();
    auto result = setValue(w, "name", "Grace");
    EXPECT_FALSE(result.isError);
    EXPECT_EQ(*ax::asString(read(w, "name", "AXValue")), "Grace");
    EXPECT_TRUE(contains(textOf(result), "Grace")) << textOf(result);
    EXPECT_EQ(w.cursor.steps,
              (std::vector<std::string>{"move 370,182 in 41", "settle 370,182 in 41"}));
    // The value it already shows: no watch, only the pause before the read-back.
    start = w.world.clock.now();
    setValue(w, "name", "Grace");
    EXPECT_LT(w.world.clock.now() - start, 0.3);

    // The app answers and keeps its old value: refused after half a second.
    w.answers["name AXValue"] = {AXError::success};
    start = w.world.clock.now();
    expectError([&] { setValue(w, "name", "Hopper"); }, Kind::message,
                std::string(ignoredSetValueErrorMessage));
    EXPECT_GE(w.world.clock.now() - start, 0.5);
    EXPECT_EQ(w.cursor.steps.back(), "settle 370,182 in 41");
    // A value that cannot be read back during the watch counts as changed.
    w.answers["name AXValue"] = {AXError::success};
    w.effects["name AXValue"] = [&w] {
        w.change(R"({"op": "set", "element": "name", "attribute": "AXValue", "value": null})");
    };
    EXPECT_FALSE(setValue(w, "name", "Hopper").isError);
    w.effects.clear();
    w.change(R"({"op": "set", "element": "name", "attribute": "AXValue", "value": "Ada"})");

    // A password field's old value reads as nothing: written without a watch.
    w.answers["password AXValue"] = {AXError::success};
    EXPECT_FALSE(setValue(w, "password", "s3cret").isError);

    expectError([&] { setValue(w, "label", "x"); }, Kind::message,
                std::string(nonSettableSetValueErrorMessage));
    w.answers["notes AXValue"] = {AXError::apiDisabled};
    expectError([&] { setValue(w, "notes", "x"); }, Kind::message,
                "setAttributeValue on the accessibility bus failed with -25211");
}

TEST(ValueTools, WritesANumberToAnElementThatHoldsOne) {
    ToolWorld w;
    w.state();
    setValue(w, "volume", " 55 ");
    EXPECT_EQ(std::get<ax::Number>(*read(w, "volume", "AXValue")).value, 55);
    // The same number written another way is no change to watch for.
    double start = w.world.clock.now();
    setValue(w, "volume", "55.0");
    EXPECT_LT(w.world.clock.now() - start, 0.3);
    // Text that spells no number is written as text.
    setValue(w, "volume", "loud");
    EXPECT_EQ(*ax::asString(read(w, "volume", "AXValue")), "loud");
}

TEST(ValueTools, SelectsTextOrPlacesTheCaret) {
    ToolWorld w;
    w.scriptApp();
    w.state();
    auto notes = w.indexOf("notes");
    expectError(
        [&] {
            select(w, "notes", {{"text", "two"}});
        },
        Kind::message,
        "select_text found 2 matches in element " + notes +
            "; provide prefix or suffix to disambiguate the target");
    expectError(
        [&] {
            select(w, "notes", {{"text", "four"}});
        },
        Kind::message,
        "select_text could not find the requested text in element " + notes +
            "; pass text exactly as it appears in the accessibility tree");
    EXPECT_TRUE(w.sends.empty());

    select(w, "notes", {{"text", "two"}, {"prefix", "three "}});
    EXPECT_EQ(std::get<ax::Range>(*read(w, "notes", "AXSelectedTextRange")), (ax::Range{14, 3}));
    EXPECT_EQ(w.sends, (std::vector<std::string>{"notes AXFocused", "notes AXSelectedTextRange"}));
    select(w, "notes", {{"text", "two"}, {"suffix", "\n"}, {"selection", "cursor_after"}});
    EXPECT_EQ(std::get<ax::Range>(*read(w, "notes", "AXSelectedTextRange")), (ax::Range{7, 0}));

    // The app keeps its old selection: both ranges are named.
    w.answers["notes AXSelectedTextRange"] = {AXError::success};
    expectError(
        [&] {
            select(w, "notes", {{"text", "one"}, {"selection", "cursor_before"}});
        },
        Kind::message,
        "select_text requested range (0, 0) but the element reported (7, 0); the app "
        "may not support accessibility range selection. Click into the text and use "
        "press_key with shift and the arrow keys instead.");
    EXPECT_EQ(w.cursor.steps.back().substr(0, 7), "settle ");
    // An app that reports no selection at all is taken at its word.
    w.answers["name AXSelectedTextRange"] = {AXError::success};
    EXPECT_FALSE(select(w, "name", {{"text", "Ada"}}).isError);

    auto password = w.indexOf("password");
    expectError(
        [&] {
            select(w, "password", {{"text", "hunter"}});
        },
        Kind::message,
        "element " + password +
            " has no readable accessibility text value, so select_text cannot locate "
            "the requested text");
    w.answers["notes AXSelectedTextRange"] = {AXError::attributeUnsupported};
    expectError(
        [&] {
            select(w, "notes", {{"text", "one"}});
        },
        Kind::message, "setAttributeValue on the accessibility bus failed with -25205");
}
