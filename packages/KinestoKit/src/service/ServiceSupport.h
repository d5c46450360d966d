#pragma once
// Live element reads the tools share. Every read goes to the element's own backend (never
// through a snapshot's cache), and an unreadable answer is none.

#include "KinestoKit/snapshot/AXReadCache.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto::live {

inline OptionalValue attribute(const Element& element, std::string_view name) {
    if (!element.backend()) {
        return std::nullopt;
    }
    // A secure field's content is never read, whoever asks.
    auto read = [&](std::string_view n) -> std::optional<std::string> {
        auto a = element.backend()->copyAttributeValue(element, n);
        auto* s = a.error == ax::AXError::success ? ax::asString(a.value) : nullptr;
        return s ? std::optional<std::string>(*s) : std::nullopt;
    };
    if (ax::isPasswordText(name, read)) {
        return std::nullopt;
    }
    auto answer = element.backend()->copyAttributeValue(element, name);
    if (answer.error != ax::AXError::success) {
        return std::nullopt;
    }
    return answer.value;
}

// A text attribute, none when it holds anything else.
inline std::optional<std::string> text(const Element& element, std::string_view name) {
    auto v = attribute(element, name);
    auto* s = ax::asString(v);
    return s ? std::optional<std::string>(*s) : std::nullopt;
}

inline std::optional<bool> boolean(const Element& element, std::string_view name) {
    auto v = attribute(element, name);
    auto* b = v ? std::get_if<bool>(&*v) : nullptr;
    return b ? std::optional<bool>(*b) : std::nullopt;
}

inline std::optional<Element> element(const Element& of, std::string_view name) {
    auto v = attribute(of, name);
    auto* e = v ? std::get_if<Element>(&*v) : nullptr;
    return e && !e->isNull() ? std::optional<Element>(*e) : std::nullopt;
}

inline std::optional<ElementList> elements(const Element& of, std::string_view name) {
    auto v = attribute(of, name);
    auto* list = v ? std::get_if<ElementList>(&*v) : nullptr;
    return list ? std::optional<ElementList>(*list) : std::nullopt;
}

inline std::optional<std::vector<std::string>> actions(const Element& element) {
    if (!element.backend()) {
        return std::nullopt;
    }
    auto answer = element.backend()->copyActionNames(element);
    if (answer.error != ax::AXError::success || !answer.value) {
        return std::nullopt;
    }
    return answer.value;
}

inline bool settable(const Element& element, std::string_view name) {
    if (!element.backend()) {
        return false;
    }
    auto answer = element.backend()->isAttributeSettable(element, name);
    return answer.error == ax::AXError::success && answer.value.value_or(false);
}

inline ax::AXError set(const Element& element, std::string_view name, const Value& value) {
    if (!element.backend()) {
        return ax::AXError::illegalArgument;
    }
    return element.backend()->setAttributeValue(element, name, value);
}

inline ax::AXError perform(const Element& element, std::string_view action) {
    if (!element.backend()) {
        return ax::AXError::illegalArgument;
    }
    return element.backend()->performAction(element, action);
}

// A whole number as decimal digits, truncated toward zero; numbers beyond the 64-bit range are
// written as they are.
inline std::string truncatedNumber(double value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e18) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        return buffer;
    }
    return std::to_string(static_cast<long long>(std::trunc(value)));
}

inline bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

inline bool containsIgnoringCase(const std::vector<std::string>& names, std::string_view name) {
    for (auto& n : names) {
        if (equalsIgnoringCase(n, name)) {
            return true;
        }
    }
    return false;
}

// Trimmed of white space and line ends, then lower-cased (ASCII).
inline std::string trimmedLowercased(std::string_view text) {
    auto t = trimmed(text);
    for (auto& c : t) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return t;
}

inline bool contains(const ax::Rect& r, ax::Point p) {
    return p.x >= r.minX() && p.x < r.maxX() && p.y >= r.minY() && p.y < r.maxY();
}

inline ax::Rect insetBy(const ax::Rect& r, double d) {
    return {r.x + d, r.y + d, r.width - 2 * d, r.height - 2 * d};
}

inline ax::Point center(const ax::Rect& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

} // namespace kinesto::live
