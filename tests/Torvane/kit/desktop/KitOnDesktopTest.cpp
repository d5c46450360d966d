// The kit's gallery on the test desktop, read and pressed from outside as a screen reader does:
// through our AT-SPI backend. Every button has a name and a press action, and a press over the
// bus does what a click does.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <algorithm>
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
    std::string description;
};

std::vector<Control> controls(const Element& root) {
    const std::vector<std::string> attributes = {"AXRole", "AXTitle", "AXDescription"};
    TreeReadRequest request{attributes, true, {}, 5000, 0};
    std::vector<Control> out;
    const auto entries = bus().readTree(root, request);
    for (const auto& e : entries ? *entries : std::vector<TreeReadEntry>{}) {
        if (e.error != AXError::success) {
            continue;
        }
        const auto value = [&](std::size_t i) {
            auto* s =
                e.attributes[i].value ? std::get_if<std::string>(&*e.attributes[i].value) : nullptr;
            return s ? *s : std::string();
        };
        out.push_back({e.element, value(0), value(1), value(2)});
    }
    return out;
}

std::optional<Element> windowOf(pid_t pid, const std::string& title) {
    std::optional<Element> window;
    waitUntil([&] {
        auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
        auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
        for (const auto& w : list ? *list : ElementList{}) {
            if (text(bus().copyAttributeValue(w, "AXTitle")) == title) {
                window = w;
                return true;
            }
        }
        return false;
    });
    return window;
}

TEST(KitOnDesktop, EveryButtonIsNamedAndPressable) {
    ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
    auto app = PeerApp::start(KIT_GALLERY, {"--show"});
    const auto window = windowOf(app.pid(), "Torvane kit");
    ASSERT_TRUE(window) << "the gallery never showed on the accessibility bus";

    std::vector<Control> buttons;
    ASSERT_TRUE(waitUntil([&] {
        buttons.clear();
        for (auto& c : controls(*window)) {
            if (c.role == "AXButton") {
                buttons.push_back(c);
            }
        }
        return buttons.size() >= 10;
    })) << "only "
        << buttons.size() << " buttons";
    for (const auto& b : buttons) {
        EXPECT_FALSE(b.title.empty()) << "a button without a name";
        const auto actions = bus().copyActionNames(b.element);
        ASSERT_TRUE(actions.value) << b.title;
        EXPECT_NE(std::find(actions.value->begin(), actions.value->end(), "AXPress"),
                  actions.value->end())
            << b.title << " cannot be pressed";
    }

    // A press over the bus flips a disclosure row, which says so.
    const auto row = std::find_if(buttons.begin(), buttons.end(),
                                  [](const Control& c) { return c.title == "Experiments"; });
    ASSERT_NE(row, buttons.end());
    EXPECT_EQ(row->description, "Collapsed");
    EXPECT_EQ(bus().performAction(row->element, "AXPress"), AXError::success);
    EXPECT_TRUE(waitUntil([&] {
        return text(bus().copyAttributeValue(row->element, "AXDescription")) == "Expanded";
    }));
}

} // namespace
