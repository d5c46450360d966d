#pragma once
// Text the user selected in another app: where it lies on screen, and the texts of the chat it
// starts (the prompt, the message sent, how the Home and the chat show it).
//
// Rectangles are global screen points with a top-left origin. A character box is wider and higher
// than 0 and at most 80 by 80 points.

#include "Torvane/contracts/ChatListRecords.h"
#include "platform/accessibility/AXValue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torvane::insitu {

struct InSituSelection {
    // The app that owns the selection.
    std::int32_t pid = 0;
    // Trimmed at both ends; 2 characters to 4000 UTF-16 units.
    std::string text;
    // The box of the whole range, of its first and of its last visible character.
    std::optional<platform::ax::Rect> bounds;
    std::optional<platform::ax::Rect> start;
    std::optional<platform::ax::Rect> end;
    // The selection lies on a read-only web page: keys typed over it may go to the button.
    bool readOnly = false;

    friend bool operator==(const InSituSelection&, const InSituSelection&) = default;

    // What a hand-off asks when the user typed nothing.
    static constexpr const char* ask =
        "I highlighted this on my screen. Work out what I need with it and do that:";
    // The message a hand-off sends: the trimmed question (`ask` when it is empty or missing), a
    // blank line and the text between curly double quotes.
    static std::string message(const std::optional<std::string>& question, std::string_view text);
    // A message as the chat shows it: without the prompt, trimmed; any other text unchanged.
    static std::string shown(const std::string& text);
    // The chat's title as shown: the first line of the selection when the host titled the chat
    // after the prompt.
    static std::string shownTitle(const contracts::ChatSummary& summary);
};

// Trimmed of Unicode white space and line breaks at both ends.
std::string trimmedText(std::string_view text);

} // namespace torvane::insitu
