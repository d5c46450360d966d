// The tools on the toolkit's fixture app, which is read from its state file and driven by
// commands instead of accessibility actions and input events.

#include "tests/packages/KinestoKit/ToolSupport.h"

#include <cstdlib>

using namespace kinesto;
using namespace kinesto::testing;
using Kind = ComputerUseError::Kind;

namespace {

class FixtureTools : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kinesto-fixture-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        FixtureAppState state;
        state.processIdentifier = 777;
        state.windowTitle = "Fixture";
        state.windowBounds = {100, 100, 600, 400};
        state.focusedIdentifier = "fixture-input";
        auto element = [](std::string id, int index, std::string role, FixtureRect frame,
                          std::vector<std::string> actions = {}) {
            return FixtureElementState{std::move(id), index,        std::move(role),
                                       std::nullopt,  std::nullopt, std::move(actions),
                                       frame};
        };
        state.elements = {element("fixture-window", 1, "AXWindow", {0, 0, 600, 400}),
                          element("fixture-button", 2, "AXButton", {10, 10, 100, 30}, {"AXPress"}),
                          element("fixture-input", 3, "AXTextField", {10, 50, 300, 30}),
                          element("fixture-list", 4, "AXList", {10, 100, 300, 200})};
        FixtureBridge::writeState(state, directory_);
        w_ = std::make_unique<ToolWorld>(readFixture("editor_app.json"), directory_);
        w_->directory.apps.push_back({FixtureBridge::appName, std::nullopt, 777, {}});
        w_->state("KinestoFixture");
        ASSERT_EQ(w_->stored("kinestofixture").mode, SnapshotMode::fixture);
    }
    void TearDown() override {
        w_.reset();
        std::filesystem::remove_all(directory_);
    }
    // The index the snapshot gave the fixture element.
    std::string index(const std::string& identifier) const {
        for (auto& [i, record] : w_->stored("kinestofixture").elements) {
            if (record->identifier == identifier) {
                return std::to_string(i);
            }
        }
        ADD_FAILURE() << "no fixture element " << identifier;
        return "-1";
    }
    ToolCallResult call(const std::string& tool, json::object arguments) {
        arguments["app"] = "KinestoFixture";
        return w_->call(tool, arguments);
    }

    std::filesystem::path directory_;
    std::unique_ptr<ToolWorld> w_;
};

} // namespace

TEST_F(FixtureTools, SendsEachToolAsACommandWithTheCallersOwnValues) {
    auto& w = *w_;
    // The fixture app's side of the bridge.
    std::vector<FixtureCommand> heard;
    auto listening = FixtureBridge::observeCommands(
        [&](const FixtureCommand& command) { heard.push_back(command); }, w.notifications);
    call("click", {{"element_index", index("fixture-button")}});
    call("click", {{"x", 20.5}, {"y", 60.25}});
    call("type_text", {{"text", "hello"}});
    call("press_key", {{"key", "ctrl+a"}});
    call("set_value", {{"element_index", index("fixture-input")}, {"value", "v"}});
    call("select_text",
         {{"element_index", index("fixture-input")}, {"text", "ell"}, {"suffix", "o"}});
    call("scroll",
         {{"element_index", index("fixture-list")}, {"direction", "Down"}, {"pages", 1.5}});
    call("drag", {{"from_x", 1}, {"from_y", 2}, {"to_x", 3.5}, {"to_y", 4}});
    EXPECT_EQ(
        w.fixtureCommands(),
        (std::vector<std::string>{
            R"({"kind":"click","identifier":"fixture-button"})",
            R"({"kind":"click","identifier":"fixture-input","x":2.05E1,"y":6.025E1})",
            R"({"kind":"type_text","identifier":"fixture-input","value":"hello"})",
            R"({"kind":"press_key","identifier":"fixture-key-capture","value":"ctrl+a"})",
            R"({"kind":"set_value","identifier":"fixture-input","value":"v"})",
            R"({"kind":"select_text","identifier":"fixture-input","value":"ell","selection":"text","suffix":"o"})",
            R"({"kind":"scroll","identifier":"fixture-list","direction":"down","pages":1.5E0})",
            R"({"kind":"drag","identifier":"fixture-drag-pad","x":1E0,"y":2E0,"toX":3.5E0,"toY":4E0})",
        }));
    for (auto& name : w.notifications.posted()) {
        EXPECT_EQ(name, "dev.kinesto.fixture.command");
    }
    // The fixture hears each command as it was sent, and passes over what is no command.
    const auto sent = w.fixtureCommands();
    ASSERT_EQ(heard.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(heard[i], FixtureBridge::decodeCommand(json::parse(sent[i]))) << sent[i];
        EXPECT_EQ(json::serialize(FixtureBridge::encodeCommand(heard[i])), sent[i]);
    }
    for (const auto& info : std::vector<std::map<std::string, std::string>>{
             {},
             {{"payload", "not json"}},
             {{"payload", R"({"kind":"click"})"}},
             {{"payload", R"({"kind":5,"identifier":"x"})"}},
             {{"other", R"({"kind":"a"})"}}}) {
        w.notifications.post(FixtureBridge::distributedNotificationName, info);
    }
    EXPECT_EQ(heard.size(), sent.size());
    EXPECT_TRUE(w.input.posted().empty());
    // The cursor goes to the element at the window's place, and pulses for a click.
    ASSERT_GE(w.cursor.steps.size(), 2u);
    EXPECT_EQ(w.cursor.steps[0], "move 160,125");
    EXPECT_EQ(w.cursor.steps[1], "pulse 160,125 x1 left");
}

TEST_F(FixtureTools, WaitsForTheFixtureEvenWithoutReadBack) {
    auto& w = *w_;
    w.env["KINESTO_ACTION_READ_BACK"] = "0";
    double start = w.world.clock.now();
    EXPECT_EQ(call("click", {{"element_index", index("fixture-button")}}),
              ToolCallResult::text("ok"));
    EXPECT_GE(w.world.clock.now() - start, 0.15 - 1e-9);
    // Raise is the one secondary action, and nothing is sent for it.
    EXPECT_EQ(call("perform_secondary_action",
                   {{"element_index", index("fixture-button")}, {"action", "RAISE"}}),
              ToolCallResult::text("ok"));
    EXPECT_EQ(w.fixtureCommands().size(), 1u);
}

TEST_F(FixtureTools, RefusesWhatTheFixtureCannotDo) {
    auto& w = *w_;
    struct Case {
        const char* tool;
        json::object arguments;
        Kind kind;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"click",
         {{"element_index", index("fixture-button")}, {"click_method", "app_post"}},
         Kind::message,
         "click_method 'app_post' is not supported for fixture apps"},
        {"click",
         {{"x", 599.9}, {"y", -0.5}},
         Kind::invalidArguments,
         "No fixture element contains coordinate (599, 0)"},
        {"click", {{"x", 5}}, Kind::invalidArguments, "click requires either element_index or x/y"},
        {"type_text",
         {{"text", "a"}, {"key_method", "sky_key"}},
         Kind::message,
         "key_method 'sky_key' is not supported for fixture apps"},
        {"press_key",
         {{"key", "a"}, {"key_method", "sky_key"}},
         Kind::message,
         "key_method 'sky_key' is not supported for fixture apps"},
        {"perform_secondary_action",
         {{"element_index", index("fixture-button")}, {"action", "AXPress"}},
         Kind::message,
         "AXPress is not a valid secondary action for " + index("fixture-button")},
        {"get_app_state",
         {{"window_placement", "agent_display"}},
         Kind::message,
         "window_placement 'agent_display' is not supported for fixture apps"},
        {"get_app_state",
         {{"window_placement", "restore"}},
         Kind::message,
         "window_placement 'restore' is not supported for fixture apps"},
        {"set_value",
         {{"element_index", 9}, {"value", "x"}},
         Kind::invalidArguments,
         "unknown element_index '9'"},
    };
    for (auto& c : cases) {
        expectError([&] { call(c.tool, c.arguments); }, c.kind, c.text, c.text);
    }
    EXPECT_TRUE(w.fixtureCommands().empty());
}
