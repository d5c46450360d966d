#pragma once
// The walkthrough's own words. In a callout text "**" marks bold and a symbol's name stands
// between "[" and "]"; the "ö" of two texts is a plain character.

#include <string>

namespace torvane::onboarding::walkthrough::Copy {

inline constexpr const char* walkthroughTitle = "TUTORIAL";
inline constexpr const char* showMeStep = "Hands off";
inline constexpr const char* selectSendStep = "Select and send";
inline constexpr const char* askAnywhereStep = "Ask anywhere";
inline constexpr const char* proactiveStep = "Suggestions";
inline constexpr const char* select =
    "Your boss is about to leave a comment. When it comes in, "
    "**select it**, then click the \u00f6 that shows up beside it.";
inline constexpr const char* dock =
    "Your task is running in the dock. **Hover over it** to see how it's going.";
inline constexpr const char* dockCard = "This card shows how your task is going. You can check on "
                                        "any task here without leaving what you're doing.";
inline constexpr const char* pressAsk =
    "You can also **click Ask** to give Torvane a task. Give it a shot!";
inline constexpr const char* openHome =
    "Everything Torvane does for you shows up in Home. **Click \u00f6** to open it.";
inline constexpr const char* openThread =
    "Here's the task you handed off. **Click it** to see how it's going.";
inline constexpr const char* threadOpen =
    "This thread view shows everything Torvane did for your task. You can reply here to change "
    "what it does or ask follow-ups.";
inline constexpr const char* looking =
    "Torvane also finds things it can do for you, on its own, and shows up by your pointer. Give "
    "it a minute while it looks for something.";
inline constexpr const char* hint =
    "Torvane also finds things it can do for you, on its own, and shows up by your pointer. "
    "**Right-click** to see it.";
inline constexpr const char* allSet =
    "You're all set! Click [checkmark] to have Torvane do it, or [xmark] to pass.";
inline constexpr const char* allSetLater =
    "You're all set! Torvane is still looking for things it can do for you. They'll show up by "
    "your pointer, and here in Home.";
inline constexpr const char* gotIt = "Got it";
inline constexpr const char* allDone = "All done!";
inline constexpr const char* replay = "Replay";
inline constexpr const char* exitAccessibility = "Exit tutorial";
inline constexpr const char* previousAccessibility = "Previous tutorial step";
inline constexpr const char* nextAccessibility = "Next tutorial step";
inline constexpr const char* elsewhere = "The next step is on a different monitor";

// "2 of 4".
inline std::string progress(int step, int total) {
    return std::to_string(step) + " of " + std::to_string(total);
}

} // namespace torvane::onboarding::walkthrough::Copy
