#pragma once
// Reading what the user selected in another app, through that app's accessibility elements: the
// focused element's selected text with the boxes of its range and of its first and last visible
// characters, whether it lies on a read-only web page, a password field (whose text is never
// read), and last the description of the element under the pointer. An app whose selection cannot
// be seen may still offer it to be copied (`copyable`).
//
// Every call blocks on the app; run it off the GUI thread. Each message to the app waits at most
// `messageWait`; a failed read is a missing value and the reading moves on.

#include "Torvane/insitu/selection/InSituSelection.h"
#include "platform/accessibility/Accessibility.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace torvane::insitu::InSituSelectionReader {

struct Copyable {
    friend bool operator==(const Copyable&, const Copyable&) = default;
};
struct Nothing {
    friend bool operator==(const Nothing&, const Nothing&) = default;
};
struct Secure {
    friend bool operator==(const Secure&, const Secure&) = default;
};
struct Excluded {
    friend bool operator==(const Excluded&, const Excluded&) = default;
};
// A selection was read; nothing could be read but copying may give it; nothing is selected that
// the reader can see; the focused element is a password field; the page shown lies on a website
// the user excluded (or its address could not be read while the user excludes some), and nothing
// of it was read.
using Read = std::variant<InSituSelection, Copyable, Nothing, Secure, Excluded>;

// A text is worth handing when, trimmed, it has 2 characters to 4000 UTF-16 units.
inline constexpr int shortest = 2;
inline constexpr int longest = 4000;
inline constexpr double messageWait = 0.4;
// The most characters tried at each end of a range for a visible character's box; of a web
// page's selection, made of several texts.
inline constexpr int edgeTries = 8;
inline constexpr int webEdgeTries = 12;
// The most elements looked at up the tree.
inline constexpr int ancestors = 16;

bool worthHanding(const std::optional<std::string>& text);
// The text before its first line break, trimmed, when it is worth handing; none without a break.
std::optional<std::string> firstParagraph(std::string_view text);
// A character's box: wider and higher than 0, at most 80 by 80, and inside `within` grown by 8.
std::optional<platform::ax::Rect> characterBox(const platform::ax::OptionalValue& value,
                                               const std::optional<platform::ax::Rect>& within);

struct Options {
    // The app shows web content (a browser, an Electron app): it may be copied from without a
    // look at its menus.
    bool readsWebContent = false;
    // Keep the first paragraph of a selection of several.
    bool paragraph = false;
    // The reading may answer `copyable`.
    bool copying = false;
    // The pointer, for the last fallback.
    std::optional<platform::ax::Point> under;
    bool alwaysCopyable = false;
};

Read selection(const platform::ax::Accessibility& ax, platform::ax::ProcessID pid,
               const Options& options);

// Whether the app's menus hold an enabled Control-C item.
bool copyIsOn(const platform::ax::Accessibility& ax, const platform::ax::Element& application);

// The app shows web content: a browser's desktop entry, or a program that runs Chromium.
bool readsWebContent(const std::optional<std::string>& identifier, platform::ax::ProcessID pid);
// Apps whose selection is always copied; none here.
bool alwaysCopyable(const std::optional<std::string>& identifier);

} // namespace torvane::insitu::InSituSelectionReader
