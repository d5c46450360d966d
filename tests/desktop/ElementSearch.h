#pragma once
// Finding the test app's controls on a real desktop: an element by role and title (or value),
// its frame, and its text value, read through the accessibility layer.

#include "platform/accessibility/Accessibility.h"
#include "tests/desktop/PeerApp.h"

#include <optional>
#include <string>
#include <vector>

namespace torvane::testing {

// An element of the tree as read: its role, title and value, each null when it has none.
struct ReadElement {
    const platform::ax::Element& element;
    const std::string* role;
    const std::string* title;
    const std::string* value;
};

// The first element under `root` that `matches` (called with a ReadElement). An element that
// leaves the bus while the tree is read (a view made only while it shows, once hidden) comes back
// as a failed entry without attributes and is skipped.
template <class Match>
std::optional<platform::ax::Element> findElementWhere(const platform::ax::Accessibility& a,
                                                      const platform::ax::Element& root,
                                                      Match&& matches) {
    namespace ax = platform::ax;
    auto entries = a.readTree(root, {{"AXRole", "AXTitle", "AXValue"}, false, {}, 5000, 0});
    for (auto& e : entries.value_or(std::vector<ax::TreeReadEntry>{})) {
        if (e.error != ax::AXError::success) {
            continue;
        }
        const ReadElement read{e.element, ax::asString(e.attributes.at(0).value),
                               ax::asString(e.attributes.at(1).value),
                               ax::asString(e.attributes.at(2).value)};
        if (matches(read)) {
            return e.element;
        }
    }
    return std::nullopt;
}

// The first element under `root` with `role` whose title or value is `title`.
inline std::optional<platform::ax::Element> findElement(const platform::ax::Accessibility& a,
                                                        const platform::ax::Element& root,
                                                        const std::string& role,
                                                        const std::string& title) {
    return findElementWhere(a, root, [&](const ReadElement& e) {
        return e.role && *e.role == role &&
               ((e.title && *e.title == title) || (e.value && *e.value == title));
    });
}

// The first element under `root` with `role` whose title or value holds `part`.
inline std::optional<platform::ax::Element> findElementHolding(const platform::ax::Accessibility& a,
                                                               const platform::ax::Element& root,
                                                               const std::string& role,
                                                               const std::string& part) {
    const auto holds = [&](const std::string* s) {
        return s && s->find(part) != std::string::npos;
    };
    return findElementWhere(a, root, [&](const ReadElement& e) {
        return e.role && *e.role == role && (holds(e.title) || holds(e.value));
    });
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
