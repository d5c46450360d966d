#pragma once
// The type_text and press_key tools' choices and the rules they decide without an app: the
// key method, which focused elements take typed text, the placeholder a field may show for
// emptiness, and the sheet test that keeps keys from a window whose sheet another process
// draws.

#include "KinestoKit/snapshot/AppSnapshot.h"
#include "KinestoKit/support/TimingLog.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

namespace ax = torvane::platform::ax;

enum class KeyMethod {
    // Keyboard events posted to the app's window (type_text first tries a direct write).
    automatic,
    // Keys delivered to the target window inside a synthetic focus of it.
    skyKey,
};

std::string_view rawValue(KeyMethod method);
const std::vector<KeyMethod>& allKeyMethods();
// None gives automatic; a text is trimmed and lower-cased. Throws ComputerUseError.
KeyMethod parseKeyMethod(const std::optional<std::string>& text);
SnapshotRecoveryPolicy keyActionSnapshotRecoveryPolicy(KeyMethod method,
                                                       const Environment& environment);
// Throws ComputerUseError for sky_key.
void requireAutoKeyMethodForFixture(KeyMethod method);

inline constexpr std::string_view keysCannotReachSheetMessage =
    "Nothing was sent: a sheet on this window is drawn by another process, as the system file "
    "picker is, so keys sent to the app never reach it, and the app beeps at each one. Use the "
    "sheet's controls in the tree instead; in a file picker, pick the folder in its sidebar, "
    "then perform the file's Open action.";

// The accessibility identifiers of the file picker's sheets.
bool isFilePickerSheetIdentifier(std::string_view identifier);
// Whether a sheet of the window belongs to another process (or is a file picker): the
// window's children with the role AXSheet, each walked breadth first, at most 200 elements.
bool sheetShowsAnotherProcess(
    const ax::Element& window, ax::ProcessID appPID,
    const std::function<std::vector<ax::Element>(const ax::Element&)>& children,
    const std::function<std::optional<std::string>(const ax::Element&, std::string_view)>& string,
    const std::function<std::optional<ax::ProcessID>(const ax::Element&)>& pidOf);
// The readers the tools use with it: "AXChildren" (empty when unreadable), a string
// attribute, the element's process.
std::vector<ax::Element> liveChildren(const ax::Element& element);
std::optional<std::string> liveString(const ax::Element& element, std::string_view attribute);
std::optional<ax::ProcessID> elementPID(const ax::Element& element);

// Whether a focused element of this kind takes typed keys.
bool canUseKeyboardTextFallback(const std::optional<std::string>& role,
                                const std::optional<std::string>& roleDescription,
                                bool isValueSettable);
// Without zero-width spaces, trimmed.
std::string normalizeEditablePlaceholderText(std::string_view text);
// The one known placeholder that a field shows when it is empty.
bool looksLikeEditablePlaceholder(std::string_view text);

} // namespace kinesto
