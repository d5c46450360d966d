#pragma once
// Quoted words anchored in another app's accessibility tree: the element whose text holds them,
// their range in that text (or, without one, the mark's offset from the element's frame), the
// nearest scroll or web area around them and the element's ancestry. An anchor is an immutable
// value; it answers where its words are now, whether their element has gone, and whether the
// text at the remembered place still holds the same words.
//
// Every call is a synchronous accessibility call bounded by the element's messaging time-out
// (0.05 s, set when the anchor is made): the reader thread makes them, or the marking pass, which
// accepts the wait. Failures are absorbed: nothing is thrown or logged. Rectangles are global
// screen points with a top-left origin; ranges count UTF-16 units.
//
// An element belongs to the bus connection it was read on: `adopted` gives the same anchor on
// another connection (by the elements' bus addresses), and `InSituElementKey` names an element
// by its address, so keys of two connections compare equal.

#include "Torvane/insitu/reading/InSituReading.h"
#include "platform/accessibility/AXValue.h"
#include "platform/accessibility/Accessibility.h"

#include <QString>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::insitu {

// An accessibility element as a key: its bus address (a backend that answers every thread
// names it by its handle).
struct InSituElementKey {
    std::string address;

    static InSituElementKey of(const platform::ax::Element& element);
    friend bool operator==(const InSituElementKey&, const InSituElementKey&) = default;
};

struct InSituElementKeyLess {
    bool operator()(const InSituElementKey& a, const InSituElementKey& b) const {
        return a.address < b.address;
    }
};

struct InSituElementKeyHash {
    std::size_t operator()(const InSituElementKey& k) const {
        return std::hash<std::string>{}(k.address);
    }
};

class InSituAnchor {
public:
    using Element = platform::ax::Element;
    using Range = platform::ax::Range;
    using Rect = platform::ax::Rect;

    // Where the words are now.
    struct At {
        Rect rect;
        friend bool operator==(const At&, const At&) = default;
    };
    // The element gave no geometry this time; the words may still be there.
    struct Unanswered {
        friend bool operator==(const Unanswered&, const Unanswered&) = default;
    };
    // The element no longer exists (invalidElement: it vanished or is defunct).
    struct Gone {
        friend bool operator==(const Gone&, const Gone&) = default;
    };
    // The element is there but its text no longer holds the words (the reader's finding).
    struct Changed {
        friend bool operator==(const Changed&, const Changed&) = default;
    };
    using Where = std::variant<At, Unanswered, Gone, Changed>;

    // The messaging time-out of the anchored element and its clip element, a call.
    static constexpr double messagingTimeout = 0.05;
    static constexpr int maxAncestry = 40;
    // How far from the mark an occurrence of the quote may lie: max(2 × height, this).
    static constexpr double nearestReach = 24;

    InSituAnchor() = default;
    // Anchors the quote of a mark placed on `piece` at `mark` (the union of its lines) to
    // `element` (the piece's element). Never fails: at worst the anchor follows the element's
    // frame.
    InSituAnchor(const InSituElement& piece, const Element& element, const std::string& quote,
                 const Rect& mark);
    // An anchor made of its fields, for tests and for the same anchor on another connection.
    InSituAnchor(Element element, std::optional<Range> range, platform::ax::Point offset,
                 platform::ax::Size size, std::optional<Element> clipElement,
                 std::optional<Rect> clip, std::vector<Element> ancestry, QString words);

    const Element& element() const { return element_; }
    const std::optional<Range>& range() const { return range_; }
    platform::ax::Point offset() const { return offset_; }
    platform::ax::Size size() const { return size_; }
    const std::optional<Element>& clipElement() const { return clipElement_; }
    const std::optional<Rect>& clip() const { return clip_; }
    const std::vector<Element>& ancestry() const { return ancestry_; }
    const QString& words() const { return words_; }

    // The same anchor with its elements on `connection`: an element that connection cannot
    // name becomes null (its reads then answer gone or unanswered).
    InSituAnchor adopted(const platform::ax::Accessibility& connection) const;

    // The range of the occurrence of the quote in the element's value nearest the mark, at most
    // max(2 × the mark's height, 24 pt) from it (centre to centre); the first of equally near
    // ones. Letter case and white space do not matter.
    static std::optional<Range> quoteRange(const std::string& quote, const Element& element,
                                           const Rect& mark);
    // Whether the text still holds the words; none when it cannot tell.
    std::optional<bool> holdsWords() const;
    Where whereNow() const;

    // Lower-cased, without white space; nothing else changes.
    static QString flat(const QString& text);
    // A rectangle an app gave that can be a place on screen: finite, wider and taller than 0
    // and not far off every screen.
    static bool isPlace(const Rect& r);

private:
    Element element_;
    std::optional<Range> range_;
    platform::ax::Point offset_;
    platform::ax::Size size_;
    std::optional<Element> clipElement_;
    std::optional<Rect> clip_;
    std::vector<Element> ancestry_;
    QString words_;
};

} // namespace torvane::insitu
