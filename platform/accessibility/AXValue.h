#pragma once
// The values an accessibility attribute can hold, as the toolkit sees them.
//
// Element handles are small values: the backend that owns the element and a token the
// backend hands out. Two handles are the same element when both agree, so handles obtained
// separately for one on-screen element compare and hash equal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::platform::ax {

class Accessibility;

class Element {
public:
    Element() = default;
    Element(const Accessibility* backend, std::uint64_t token)
        : backend_(backend)
        , token_(token) {}

    bool isNull() const { return backend_ == nullptr; }
    explicit operator bool() const { return backend_ != nullptr; }
    const Accessibility* backend() const { return backend_; }
    std::uint64_t token() const { return token_; }

    friend bool operator==(const Element& a, const Element& b) {
        return a.backend_ == b.backend_ && a.token_ == b.token_;
    }
    std::size_t hash() const {
        return std::hash<std::uint64_t>{}(
            token_ ^ (reinterpret_cast<std::uintptr_t>(backend_) * 0x9E3779B97F4A7C15ull));
    }

private:
    const Accessibility* backend_ = nullptr;
    std::uint64_t token_ = 0;
};

struct ElementHash {
    std::size_t operator()(const Element& e) const { return e.hash(); }
};

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
};

// A text range; location and length count UTF-16 code units.
struct Range {
    std::int64_t location = 0;
    std::int64_t length = 0;
    friend bool operator==(const Range&, const Range&) = default;
};

// An address value (distinct from a plain string holding an address).
struct Url {
    std::string absoluteString;
    friend bool operator==(const Url&, const Url&) = default;
};

// A number; booleans are their own kind.
struct Number {
    double value = 0;
    friend bool operator==(const Number&, const Number&) = default;
};

using ElementList = std::vector<Element>;

// The parameter of "AXUIElementsForSearchPredicate": the elements below one that a search key
// stands for ("AXButtonSearchKey": buttons) whose label holds the text (ignoring letter case),
// in document order from the start, at most `resultsLimit` of them (0: no limit).
struct SearchPredicate {
    std::string searchKey;
    std::string searchText;
    std::string direction = "AXDirectionNext";
    int resultsLimit = 0;
    bool visibleOnly = false;
    friend bool operator==(const SearchPredicate&, const SearchPredicate&) = default;
};

// Strings are UTF-8.
using Value = std::variant<std::string, Number, bool, Point, Size, Rect, Range, Url, Element,
                           ElementList, SearchPredicate>;

using OptionalValue = std::optional<Value>;

inline const std::string* asString(const OptionalValue& v) {
    return v ? std::get_if<std::string>(&*v) : nullptr;
}
inline const ElementList* asElementList(const OptionalValue& v) {
    return v ? std::get_if<ElementList>(&*v) : nullptr;
}
inline const Element* asElement(const OptionalValue& v) {
    return v ? std::get_if<Element>(&*v) : nullptr;
}

} // namespace torvane::platform::ax

template <>
struct std::hash<torvane::platform::ax::Element> {
    std::size_t operator()(const torvane::platform::ax::Element& e) const { return e.hash(); }
};
