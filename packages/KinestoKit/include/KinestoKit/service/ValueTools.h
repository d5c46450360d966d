#pragma once
// What the set_value and select_text tools decide without an app: whether a write was taken
// up, and their messages. Both write through the accessibility layer and then watch briefly,
// because some apps (rich-text fields of web apps above all) accept a write and ignore it.

#include "KinestoKit/service/TextSelectionResolver.h"
#include "platform/accessibility/AXValue.h"
#include "platform/clock/Clock.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kinesto {

namespace ax = torvane::platform::ax;

inline constexpr std::string_view nonSettableSetValueErrorMessage =
    "Cannot set a value for an element that is not settable";
inline constexpr std::string_view ignoredSetValueErrorMessage =
    "set_value had no effect: the field still shows its old value. Rich-text fields in web and "
    "Electron apps can ignore set_value; click the field, then use type_text.";

// True when every reading until the time-out still shows the old value; false as soon as a
// reading differs or gives nothing. The first reading is at once.
bool setValueWasIgnored(const std::string& before, double timeout, double interval,
                        const std::function<std::optional<std::string>()>& read,
                        torvane::platform::Clock& clock);
// The range the element shows once it equals the target, or the last one read at the
// time-out; none as soon as a reading gives nothing.
std::optional<ax::Range>
settledSelectedTextRange(const TextSelectionTarget& target, double timeout, double interval,
                         const std::function<std::optional<ax::Range>()>& read,
                         torvane::platform::Clock& clock);

std::string selectTextErrorMessage(const TextSelectionResolverError& error,
                                   std::string_view elementIndex);
std::string selectTextUnreadableValueErrorMessage(std::string_view elementIndex);
std::string selectTextMismatchErrorMessage(const TextSelectionTarget& target,
                                           const ax::Range& applied);

} // namespace kinesto
