#pragma once
// Finding the test app's controls on a real desktop: an element by role and title (or value),
// its frame, and its text value, read through the accessibility layer.

#include "platform/accessibility/Accessibility.h"
#include "tests/desktop/PeerApp.h"

#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {

inline std::optional<platform::ax::Element> findElement(const platform::ax::Accessibility& a,
                                                        const platform::ax::Element& root,
                                                        const std::string& role,
                                                        const std::string& title) {
    namespace ax = platform::ax;
    auto entries = a.readTree(root, {{"AXRole", "AXTitle", "AXValue"}, false, {}, 5000, 0});
    for (auto& e : entries.value_or(std::vector<ax::TreeReadEntry>{})) {
        if (e.error != ax::AXError::success) {
            continue;
        }
        auto* r = ax::asString(e.attributes.at(0).value);
        auto* t = ax::asString(e.attributes.at(1).value);
        auto* v = ax::asString(e.attributes.at(2).value);
        if (r && *r == role && ((t && *t == title) || (v && *v == title))) {
            return e.element;
        }
    }
    return std::nullopt;
}

// The element's frame; an element without one fails the read.
inline platform::ax::Rect elementFrame(const platform::ax::Accessibility& a,
                                       const platform::ax::Element& e) {
    namespace ax = platform::ax;
    auto p = std::get<ax::Point>(*a.copyAttributeValue(e, "AXPosition").value);
    auto s = std::get<ax::Size>(*a.copyAttributeValue(e, "AXSize").value);
    return {p.x, p.y, s.width, s.height};
}

// The element's text value, "<none>" when it has none.
inline std::string textValue(const platform::ax::Accessibility& a, const platform::ax::Element& e) {
    auto read = a.copyAttributeValue(e, "AXValue");
    auto* s = platform::ax::asString(read.value);
    return s ? *s : std::string("<none>");
}

// The window of the app `pid` titled `title`, once it shows on the bus; none when it never does.
inline std::optional<platform::ax::Element> waitForWindow(const platform::ax::Accessibility& a,
                                                          platform::ax::ProcessID pid,
                                                          const std::string& title) {
    namespace ax = platform::ax;
    std::optional<ax::Element> window;
    waitUntil([&] {
        auto windows = a.copyAttributeValue(a.applicationElement(pid), "AXWindows");
        auto* list = windows.value ? std::get_if<ax::ElementList>(&*windows.value) : nullptr;
        for (const auto& w : list ? *list : ax::ElementList{}) {
            const auto read = a.copyAttributeValue(w, "AXTitle");
            auto* t = ax::asString(read.value);
            if (t && *t == title) {
                window = w;
                return true;
            }
        }
        return false;
    });
    return window;
}

} // namespace torvane::testing
