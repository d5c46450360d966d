#pragma once
// How the accessibility side of a click judges the app's answers. A route that is not there
// answers "not handled", so that the next route may run; an answer that means the app may
// already have acted, or a refusal after part of a repeated click went out, ends the whole
// click with an error, so that no second method clicks the same thing twice. The routes
// themselves are members of ComputerUseService.

#include "platform/accessibility/Accessibility.h"
#include "platform/clock/Clock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kinesto {

namespace ax = torvane::platform::ax;

inline constexpr std::string_view listDidNotSelectMessage =
    "click: the list answered but selected nothing, so no other click method was tried. If the "
    "element lists an Open action, perform it to open the item; in a file picker, that chooses "
    "the file.";
inline constexpr std::string_view clickFocusIgnoredMessage =
    "click had no effect: the text field did not take the focus, which stayed where it was. No "
    "other click method was tried, so nothing was submitted. Click the field by its position "
    "instead.";

// What one answer to a sent action means.
enum class ClickActionAnswer { ran, notRun, opened, mayHaveActed, failed };
ClickActionAnswer clickActionAnswer(ax::AXError result, std::string_view action);

// "click: <what> went out and <reason>; it may have acted, ..."
std::string clickMayHaveActedMessage(std::string_view what, ax::AXError result);
// Whether the action ran: true when it did (or the item opened in spite of the answer), false
// when it did not run; throws ComputerUseError::message for an answer that may have acted or
// failed.
bool clickActionRan(ax::AXError result, std::string_view action);
bool openedDespiteAnswer(ax::AXError result, std::string_view action);
// The same judgement of an attribute write.
bool clickAttributeWasSet(ax::AXError result, std::string_view attribute);
std::optional<std::string> disabledControlRefusal(std::optional<bool> enabled,
                                                  const std::optional<std::string>& role,
                                                  std::string_view elementIndex);
bool canUseActivationOnlyClickFallback(const std::optional<std::string>& role);

// Sends the action `repeatCount` times (once below 2), pausing between sends; true when all
// went out, false when the first was not run; throws for a refusal part way and for answers
// that may have acted or failed.
bool performClickActionSequence(std::string_view action, int repeatCount,
                                const std::function<ax::AXError()>& send,
                                const std::function<void()>& pause);

// Watches the focus after a text field was asked to take it: reads at once and then every
// interval; false as soon as a reading gives nothing, differs from the focus before or is on
// the field; true once the time-out has passed with every reading equal to the focus before.
template <class Focus>
bool focusStayedPut(const Focus& before, double timeout, double interval,
                    const std::function<bool(const Focus&, const Focus&)>& same,
                    const std::function<bool(const Focus&)>& onField,
                    const std::function<std::optional<Focus>()>& read,
                    torvane::platform::Clock& clock) {
    double start = clock.now();
    for (;;) {
        auto now = read();
        if (!now || !same(*now, before) || onField(*now)) {
            return false;
        }
        if (clock.now() - start >= timeout) {
            return true;
        }
        clock.sleep(interval);
    }
}

} // namespace kinesto
