// The computer-use tools end to end on the test desktop: tool calls through the dispatcher
// against our Qt test app, each checked through the app's own tree afterwards.

#include "KinestoKit/service/ComputerUseToolDispatcher.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>
#include <memory>
#include <regex>

using namespace kinesto;
using torvane::testing::contains;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
namespace json = boost::json;

namespace {

// The test app, by the name the tools are given.
class TestAppDirectory final : public AppDirectory {
public:
    explicit TestAppDirectory(pid_t pid)
        : pid_(pid) {}
    RunningAppDescriptor resolve(const std::string& query) const override {
        if (query != "torvane-test-app") {
            throw ComputerUseError::appNotFound(query);
        }
        return {"torvane-test-app", std::nullopt, pid_, {}};
    }
    std::vector<std::string> catalogLines() const override { return {}; }
    bool wantsAttention(ax::ProcessID) const override { return false; }
    void cancelAttention(ax::ProcessID) const override {}

private:
    pid_t pid_;
};

// The index an outline line gives the first element whose line matches.
std::optional<std::string> indexOf(const std::string& text, const std::string& pattern) {
    std::regex line("(^|\n)\t*[~+]? ?(\\d+) [^\n]*" + pattern);
    std::smatch m;
    if (std::regex_search(text, m, line)) {
        return m[2].str();
    }
    return std::nullopt;
}

class ToolsOnDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app_ = std::make_unique<PeerApp>(PeerApp::startTestApp({"--pos", "60,60"}));
        directory_ = std::make_unique<TestAppDirectory>(app_->pid());
        auto services = ComputerUseServices::platform(*directory_);
        // The agent cursor has tests of its own; these leave it out.
        services.cursor = {};
        service_ = std::make_unique<ComputerUseService>(std::move(services));
        dispatcher_ = std::make_unique<ComputerUseToolDispatcher>(*service_);
        ready_ = waitUntil([] {
            auto result =
                dispatcher_->callToolAsResult("get_app_state", {{"app", "torvane-test-app"}});
            return !result.isError && contains(textOf(result), "Release notes");
        });
    }
    static void TearDownTestSuite() {
        dispatcher_.reset();
        service_.reset();
        directory_.reset();
        app_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(ready_) << "the test app's window never showed";
        ASSERT_NE(torvane::platform::desktopBackends().input, nullptr);
    }

    static std::string textOf(const ToolCallResult& result) {
        return result.primaryText().value_or("<no text>");
    }
    static ToolCallResult call(const std::string& tool, json::object arguments) {
        arguments["app"] = "torvane-test-app";
        auto result = dispatcher_->callToolAsResult(tool, arguments);
        EXPECT_FALSE(result.isError) << tool << ": " << textOf(result);
        return result;
    }
    // The full outline as the app shows it now.
    static std::string tree() { return textOf(call("get_app_state", {{"disableDiff", true}})); }
    static std::string index(const std::string& pattern) {
        auto found = indexOf(tree(), pattern);
        EXPECT_TRUE(found) << pattern;
        return found.value_or("-1");
    }
    // Waits until the app's outline matches.
    static bool treeShows(const std::string& pattern) {
        std::string last;
        bool shown = waitUntil([&] {
            last = tree();
            return std::regex_search(last, std::regex(pattern));
        });
        if (!shown) {
            ADD_FAILURE() << "never showed " << pattern << " in\n" << last;
        }
        return shown;
    }

    static std::unique_ptr<PeerApp> app_;
    static std::unique_ptr<TestAppDirectory> directory_;
    static std::unique_ptr<ComputerUseService> service_;
    static std::unique_ptr<ComputerUseToolDispatcher> dispatcher_;
    static bool ready_;
};
std::unique_ptr<PeerApp> ToolsOnDesktop::app_;
std::unique_ptr<TestAppDirectory> ToolsOnDesktop::directory_;
std::unique_ptr<ComputerUseService> ToolsOnDesktop::service_;
std::unique_ptr<ComputerUseToolDispatcher> ToolsOnDesktop::dispatcher_;
bool ToolsOnDesktop::ready_ = false;

} // namespace

TEST_F(ToolsOnDesktop, ReadsTheAppAsAFullTreeThenAsADiff) {
    auto full = call("get_app_state", {{"disableDiff", true}});
    auto text = textOf(full);
    EXPECT_TRUE(contains(text, "Full accessibility tree (reset_reason: diff_disabled)")) << text;
    for (auto part : {"button Increment", "Volume", "Notes", "Row 1000", "Count: "}) {
        EXPECT_TRUE(contains(text, part)) << part << " in\n" << text;
    }
    EXPECT_FALSE(contains(text, "hunter2"));
    ASSERT_EQ(full.content.size(), 2u);
    EXPECT_EQ(full.content[1].dictionary.at("type"), "image");
    auto again = textOf(call("get_app_state", {}));
    EXPECT_TRUE(contains(again, "base_snapshot_id: ")) << again;
    EXPECT_TRUE(contains(again, "No accessibility tree changes.")) << again;
}

TEST_F(ToolsOnDesktop, ClicksAButtonByIndexAndTheAppRunsItsHandler) {
    app_->send("count 0");
    ASSERT_TRUE(app_->waitForLine("ok count 0"));
    auto increment = index("button Increment");
    call("click", {{"element_index", increment}});
    EXPECT_TRUE(app_->waitForLine("pressed Increment"));
    treeShows("Count: 1");
}

TEST_F(ToolsOnDesktop, TypesIntoAFieldAndPressesAKey) {
    app_->send("name Ada");
    ASSERT_TRUE(app_->waitForLine("ok name Ada"));
    auto name = index("text field .*Name");
    call("click", {{"element_index", name}});
    call("type_text", {{"text", " Lovelace"}});
    treeShows("text field [^\n]*Name[^\n]*Ada Lovelace");
    call("press_key", {{"key", "BackSpace"}});
    treeShows("text field [^\n]*Name[^\n]*Ada Lovelac\\b");
}

TEST_F(ToolsOnDesktop, SetsASlidersValue) {
    auto volume = index("slider[^\n]*Volume");
    call("set_value", {{"element_index", volume}, {"value", "70"}});
    treeShows("slider[^\n]*Volume[^\n]*Value: 70");
}

TEST_F(ToolsOnDesktop, SelectsAWordInATextArea) {
    auto notes = index("text area[^\n]*Notes");
    auto element =
        *service_->snapshotsByApp().at("torvane-test-app").elements.at(std::stoi(notes))->element;
    auto& bus = *torvane::platform::desktopBackends().accessibility;
    auto selection = [&] {
        auto range = bus.copyAttributeValue(element, "AXSelectedTextRange");
        auto text = bus.copyAttributeValue(element, "AXSelectedText");
        auto* r = range.value ? std::get_if<ax::Range>(&*range.value) : nullptr;
        auto* t = ax::asString(text.value);
        return (r ? std::to_string(r->location) + "," + std::to_string(r->length) : "-") + " " +
               (t ? *t : "");
    };
    call("select_text", {{"element_index", notes}, {"text", "gamma"}});
    EXPECT_TRUE(waitUntil([&] { return selection() == "11,5 gamma"; })) << selection();
    call("select_text", {{"element_index", notes},
                         {"text", "beta"},
                         {"prefix", "gamma "},
                         {"selection", "cursor_after"}});
    EXPECT_TRUE(waitUntil([&] { return selection() == "21,0 "; })) << selection();
}

TEST_F(ToolsOnDesktop, ScrollsTheLongList) {
    // Qt reads the wheel only through XInput2, which no event sent to one window carries, and
    // its list offers no page actions: the real pointer scrolls it, once allowed.
    ::setenv("KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS", "1", 1);
    auto rows = index("list[^\n]*Rows");
    auto firstRowY = [&] {
        const auto& snapshot = service_->snapshotsByApp().at("torvane-test-app");
        for (auto& [i, record] : snapshot.elements) {
            if (record->identity && record->identity->name == "Row 1" && record->localFrame) {
                return record->localFrame->y;
            }
        }
        return 0.0;
    };
    tree();
    double before = firstRowY();
    call("scroll", {{"element_index", rows}, {"direction", "down"}, {"pages", 3}});
    bool scrolled = waitUntil([&] {
        tree();
        return firstRowY() < before - 100;
    });
    ::unsetenv("KINESTO_ALLOW_GLOBAL_POINTER_FALLBACKS");
    EXPECT_TRUE(scrolled) << before << " then " << firstRowY();
}

TEST_F(ToolsOnDesktop, DragsTheSlidersHandle) {
    auto volume = index("slider[^\n]*Volume");
    call("set_value", {{"element_index", volume}, {"value", "10"}});
    treeShows("slider[^\n]*Volume[^\n]*Value: 10");
    const auto& snapshot = service_->snapshotsByApp().at("torvane-test-app");
    auto frame = *snapshot.elements.at(std::stoi(volume))->localFrame;
    // From the handle near the left end to the right end, in screenshot pixels (one a point).
    double y = frame.y + frame.height / 2;
    auto result = call("drag", {{"from_x", frame.x + frame.width * 0.1 + 2},
                                {"from_y", y},
                                {"to_x", frame.x + frame.width - 2},
                                {"to_y", y}});
    EXPECT_EQ(std::string(result.content.at(1).dictionary.at("text").as_string()).substr(0, 28),
              "Drag delivered via app_post:");
    treeShows("slider[^\n]*Volume[^\n]*Value: (9\\d|100)");
}
