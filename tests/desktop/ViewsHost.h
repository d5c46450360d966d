#pragma once
// A program that shows an area's views in one window (a views host), started on the test
// desktop and read through our accessibility backend: its named controls, waited for by role and
// title, and the answers it prints to the lines a test sends it.

#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {

struct ViewControl {
    platform::ax::Element element;
    std::string role, title, description;
};

inline const platform::ax::AtspiAccessibility& viewsBus() {
    return *platform::desktopBackends().atspi;
}

// Every element under `root` with its role, title and description.
inline std::vector<ViewControl> viewControls(const platform::ax::Element& root) {
    using namespace platform::ax;
    const std::vector<std::string> names = {"AXRole", "AXTitle", "AXDescription"};
    std::vector<ViewControl> out;
    auto entries = viewsBus().readTree(root, {names, false, {}, 5000, 0});
    for (auto& e : entries.value_or(std::vector<TreeReadEntry>{})) {
        if (e.error != AXError::success) {
            continue;
        }
        auto text = [&](std::size_t i) {
            auto* s = asString(e.attributes.at(i).value);
            return s ? *s : std::string();
        };
        out.push_back({e.element, text(0), text(1), text(2)});
    }
    return out;
}

class ViewsHost {
public:
    // Starts the program with these arguments and waits for its "ready" line and its window on
    // the bus.
    explicit ViewsHost(const std::string& program, const std::vector<std::string>& arguments = {})
        : app_(std::make_unique<PeerApp>(PeerApp::start(program, arguments))) {
        using namespace platform::ax;
        ready_ = app_->waitForLine("ready").has_value();
        waitUntil([this] {
            auto windows = viewsBus().copyAttributeValue(viewsBus().applicationElement(app_->pid()),
                                                         "AXWindows");
            auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
            if (list && !list->empty()) {
                window_ = list->front();
            }
            return window_.has_value();
        });
    }

    bool ready() const { return ready_; }
    const std::optional<platform::ax::Element>& window() const { return window_; }
    PeerApp& app() { return *app_; }
    std::vector<ViewControl> controls() const { return viewControls(*window_); }

    // The control with this role and title, once it shows.
    std::optional<ViewControl> await(const std::string& role, const std::string& title) const {
        std::optional<ViewControl> found;
        waitUntil([&] {
            for (auto& c : controls()) {
                if (c.role == role && c.title == title) {
                    found = c;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Presses the control with this role and title once it shows; false when it never did or
    // the press failed.
    bool press(const std::string& role, const std::string& title) const {
        auto control = await(role, title);
        return control && viewsBus().performAction(control->element, "AXPress") ==
                              platform::ax::AXError::success;
    }
    // Sends `line` and returns the host's answer, the line that starts with `line` and ": ".
    std::string ask(const std::string& line) {
        app_->send(line);
        return app_->waitForLine(line + ": ").value_or("");
    }

private:
    std::unique_ptr<PeerApp> app_;
    bool ready_ = false;
    std::optional<platform::ax::Element> window_;
};

} // namespace torvane::testing
