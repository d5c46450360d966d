// The Home driven by the keyboard on the test desktop, and read back as a screen reader or an
// agent reads it, through our AT-SPI backend: Down and Up open the listed chats, E archives
// the open one and moves on, Ctrl+Backspace asks to delete it, Escape closes it, and Ctrl+F
// puts the typing into the search bar.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/InputDesktop.h"
#include "tests/desktop/PeerApp.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

std::string text(const AXResult<Value>& r) {
    auto* s = r.value ? std::get_if<std::string>(&*r.value) : nullptr;
    return s ? *s : std::string();
}

struct Control {
    Element element;
    std::string role;
    std::string title;
    std::string value;
};

std::vector<Control> controls(const Element& root) {
    const std::vector<std::string> attributes = {"AXRole", "AXTitle", "AXValue", "AXDescription"};
    std::vector<Control> out;
    const auto entries = bus().readTree(root, TreeReadRequest{attributes, true, {}, 5000, 0});
    for (const auto& e : entries.value_or(std::vector<TreeReadEntry>{})) {
        if (e.error != AXError::success) {
            continue;
        }
        const auto value = [&](std::size_t i) {
            auto* s = asString(e.attributes[i].value);
            return s ? *s : std::string();
        };
        out.push_back({e.element, value(0), value(1).empty() ? value(3) : value(1), value(2)});
    }
    return out;
}

// Keysyms of the keys the test presses.
constexpr std::uint32_t down = 0xff54;
constexpr std::uint32_t up = 0xff52;
constexpr std::uint32_t escape = 0xff1b;
constexpr std::uint32_t backspace = 0xff08;
constexpr std::uint32_t controlL = 0xffe3;

class HomeOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
        ASSERT_NE(desktopBackends().input, nullptr) << desktopBackends().reason;
        host = std::make_unique<PeerApp>(PeerApp::start(TORVANE_HOME_DESKTOP_HOST));
        ASSERT_TRUE(host->waitForLine("ready"));
        ASSERT_TRUE(waitUntil([&] {
            auto windows =
                bus().copyAttributeValue(bus().applicationElement(host->pid()), "AXWindows");
            auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
            for (const auto& w : list ? *list : ElementList{}) {
                if (text(bus().copyAttributeValue(w, "AXTitle")) == "Home Desktop") {
                    window = w;
                    return true;
                }
            }
            return false;
        })) << "the Home never showed on the accessibility bus";
        // The keys go to the window that has the focus: the new window, once it is active.
        ASSERT_TRUE(waitUntil([&] {
            auto focused = bus().copyAttributeValue(*window, "AXMain");
            auto* main = focused.value ? std::get_if<bool>(&*focused.value) : nullptr;
            return !main || *main;
        }));
    }

    // Presses and releases a key as the user does, holding Control around it when asked.
    void key(std::uint32_t keysym, bool control = false) {
        auto& input = *desktopBackends().input;
        const auto route = input::Route::toGlobal();
        if (control) {
            ASSERT_FALSE(input.postKey(route, {controlL, true, 0}));
        }
        ASSERT_FALSE(input.postKey(route, {keysym, true, 0})) << keysym;
        ASSERT_FALSE(input.postKey(route, {keysym, false, 0})) << keysym;
        if (control) {
            ASSERT_FALSE(input.postKey(route, {controlL, false, 0}));
        }
    }
    // What the host answers to `command`, once it answers `expected`.
    bool answers(const std::string& command, const std::string& expected) {
        return waitUntil([&] {
            host->send(command);
            auto line = host->waitForLine(command);
            return line && *line == command + " " + expected;
        });
    }
    std::optional<Control> find(const std::string& role, const std::string& title) {
        std::optional<Control> found;
        waitUntil([&] {
            for (const auto& c : controls(*window)) {
                if ((role.empty() || c.role == role) && c.title == title) {
                    found = c;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // The open chat's title in the chat toolbar, as the bus reads it.
    bool showsTitle(const std::string& title) { return find("", title).has_value(); }
    std::string listing() {
        std::string out;
        for (const auto& c : controls(*window)) {
            out += c.role + " \"" + c.title + "\" = \"" + c.value + "\"\n";
        }
        return out;
    }

    std::unique_ptr<PeerApp> host;
    std::optional<Element> window;
};

TEST_F(HomeOnDesktop, KeysMoveArchiveDeleteCloseAndSearch) {
    // Nothing open: Down opens the last listed chat; Up the one before it.
    key(down);
    ASSERT_TRUE(answers("open", "c")) << listing();
    EXPECT_TRUE(showsTitle("Chat c")) << listing();
    key(up);
    ASSERT_TRUE(answers("open", "b"));
    EXPECT_TRUE(showsTitle("Chat b")) << listing();

    // E archives the open chat and opens its neighbour; the list drops it.
    key('e');
    ASSERT_TRUE(answers("hidden b", "true"));
    ASSERT_TRUE(answers("open", "c"));
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& c : controls(*window)) {
            if (c.title == "Chat b") {
                return false;
            }
        }
        return true;
    })) << listing();

    // Ctrl+Backspace asks to delete the open chat; Escape closes it.
    key(backspace, true);
    ASSERT_TRUE(answers("deleting", "c"));
    key(escape);
    ASSERT_TRUE(answers("open", "none"));

    // Ctrl+F puts the typing into the search bar, which the bus reads back.
    key('f', true);
    key('l');
    key('a');
    ASSERT_TRUE(answers("search", "la")) << listing();
    EXPECT_TRUE(waitUntil([&] {
        for (const auto& c : controls(*window)) {
            if (c.title == "Search" && c.value == "la") {
                return true;
            }
        }
        return false;
    })) << listing();
    // While the field has the focus, E is typed, not an archive.
    key('e');
    ASSERT_TRUE(answers("search", "lae"));
}

} // namespace
