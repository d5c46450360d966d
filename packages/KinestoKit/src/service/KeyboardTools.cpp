#include "KinestoKit/service/KeyboardTools.h"

#include "KinestoKit/input/InputSimulation.h"
#include "KinestoKit/input/KeyPressParser.h"
#include "KinestoKit/input/SkyKeyboardDispatcher.h"
#include "KinestoKit/service/AccessibilityClickSequence.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

#include <QString>
#include <deque>

namespace kinesto {

using ax::AXError;

std::string_view rawValue(KeyMethod method) {
    return method == KeyMethod::skyKey ? "sky_key" : "auto";
}

const std::vector<KeyMethod>& allKeyMethods() {
    static const std::vector<KeyMethod> all = {KeyMethod::automatic, KeyMethod::skyKey};
    return all;
}

KeyMethod parseKeyMethod(const std::optional<std::string>& text) {
    if (!text) {
        return KeyMethod::automatic;
    }
    auto word = live::trimmedLowercased(*text);
    for (auto method : allKeyMethods()) {
        if (rawValue(method) == word) {
            return method;
        }
    }
    throw ComputerUseError::message("Invalid key_method '" + *text +
                                    "'. Expected one of: auto, sky_key");
}

SnapshotRecoveryPolicy keyActionSnapshotRecoveryPolicy(KeyMethod method,
                                                       const Environment& environment) {
    if (method == KeyMethod::skyKey) {
        return SnapshotRecoveryPolicy::readOnly;
    }
    return snapshotRecoveryPolicy(std::nullopt, environment);
}

void requireAutoKeyMethodForFixture(KeyMethod method) {
    if (method == KeyMethod::skyKey) {
        throw ComputerUseError::message("key_method 'sky_key' is not supported for fixture apps");
    }
}

bool isFilePickerSheetIdentifier(std::string_view identifier) {
    return identifier == "open-panel" || identifier == "save-panel";
}

bool sheetShowsAnotherProcess(
    const Element& window, ax::ProcessID appPID,
    const std::function<std::vector<Element>(const Element&)>& children,
    const std::function<std::optional<std::string>(const Element&, std::string_view)>& string,
    const std::function<std::optional<ax::ProcessID>(const Element&)>& pidOf) {
    for (auto& child : children(window)) {
        if (string(child, "AXRole") != "AXSheet") {
            continue;
        }
        if (auto identifier = string(child, "AXIdentifier");
            identifier && isFilePickerSheetIdentifier(*identifier)) {
            return true;
        }
        std::deque<Element> queue{child};
        for (int taken = 0; taken < 200 && !queue.empty(); ++taken) {
            auto element = queue.front();
            queue.pop_front();
            auto pid = pidOf(element);
            if (pid && *pid != appPID) {
                return true;
            }
            for (auto& c : children(element)) {
                queue.push_back(c);
            }
        }
    }
    return false;
}

std::vector<Element> liveChildren(const Element& element) {
    return live::elements(element, "AXChildren").value_or(ElementList{});
}

std::optional<std::string> liveString(const Element& element, std::string_view attribute) {
    return live::text(element, attribute);
}

std::optional<ax::ProcessID> elementPID(const Element& element) {
    if (!element.backend()) {
        return std::nullopt;
    }
    auto pid = element.backend()->pid(element);
    return pid.error == AXError::success ? pid.value : std::nullopt;
}

bool canUseKeyboardTextFallback(const std::optional<std::string>& role,
                                const std::optional<std::string>& roleDescription,
                                bool isValueSettable) {
    if (isValueSettable) {
        return true;
    }
    if (!role) {
        return false;
    }
    if (*role == "AXTextField" || *role == "AXTextArea" || *role == "AXTextView") {
        return true;
    }
    if (!roleDescription) {
        return false;
    }
    auto description = lowercased(*roleDescription);
    for (auto word : {"text field", "text area", "text entry"}) {
        if (description.find(word) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string normalizeEditablePlaceholderText(std::string_view text) {
    return trimmed(replacingAll(text, "\u200B", ""));
}

bool looksLikeEditablePlaceholder(std::string_view text) {
    return normalizeEditablePlaceholderText(text) == "沟通时请保持“公开可接受”";
}

// ---- The service's side.

namespace {

// A write that went out and got no clear answer may have changed the field: typing the text
// again could enter it twice.
std::string typedValueMayHaveActedMessage(AXError result) {
    std::string reason = result == AXError::cannotComplete
                             ? "the app did not answer in time"
                             : "the app answered AXError " + std::to_string(ax::code(result));
    return "type_text: setting AXValue went out and " + reason +
           "; it may have written the text, so it was not typed again. Read the app state "
           "before retrying; a repeat could enter the text twice.";
}

qsizetype utf16Length(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).size();
}

SkyKeyboardTarget skyKeyTarget(const AppSnapshot& snapshot) {
    if (!snapshot.targetWindowID) {
        throw ComputerUseError::stateUnavailable(
            "key_method 'sky_key' requires a current on-screen target window. Run get_app_state "
            "again.");
    }
    return {*snapshot.targetWindowID, snapshot.app.pid};
}

} // namespace

std::vector<std::string> ComputerUseService::editableDescendantTextValues(const Element& element,
                                                                          int depth) const {
    std::vector<std::string> out;
    if (depth > 3) {
        return out;
    }
    for (auto& child : liveChildren(element)) {
        if (liveString(child, "AXRole") == "AXStaticText") {
            auto text = stringValue(child, "AXValue");
            if (!text) {
                text = stringValue(child, "AXTitle");
            }
            if (text) {
                auto normalized = normalizeEditablePlaceholderText(*text);
                if (!normalized.empty()) {
                    out.push_back(normalized);
                }
            }
        }
        auto below = editableDescendantTextValues(child, depth + 1);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

std::optional<std::string> ComputerUseService::editableBaseValue(const Element& element) const {
    auto value = stringValue(element, "AXValue");
    if (value) {
        auto normalized = normalizeEditablePlaceholderText(*value);
        bool showsPlaceholder = normalized.empty() || looksLikeEditablePlaceholder(normalized);
        for (auto name : {"AXPlaceholderValue", "AXPlaceholder"}) {
            auto placeholder = stringValue(element, name);
            showsPlaceholder =
                showsPlaceholder ||
                (placeholder && normalizeEditablePlaceholderText(*placeholder) == normalized);
        }
        if (!showsPlaceholder) {
            // The value exactly as read: its line breaks and spacing stay.
            return value;
        }
    }
    // The field's text lives only in its children: rebuilding it from them would lose line
    // breaks and the caret, so the text is not written this way.
    auto texts = editableDescendantTextValues(element, 0);
    for (auto& text : texts) {
        if (!looksLikeEditablePlaceholder(text)) {
            return std::nullopt;
        }
    }
    return std::string();
}

bool ComputerUseService::typeTextBySettingFocusedValueIfAvailable(const std::string& text,
                                                                  const AppSnapshot& snapshot) {
    if (!snapshot.focusedElement) {
        return false;
    }
    const Element element = *snapshot.focusedElement;
    // Password fields are never written this way.
    if (isSecureTextField(liveString(element, "AXRole"), liveString(element, "AXSubrole"))) {
        return false;
    }
    if (!isSettableForSetValue(element, "AXValue")) {
        return false;
    }
    auto base = editableBaseValue(element);
    if (!base) {
        return false;
    }
    auto value = *base + text;
    auto result = live::set(element, "AXValue", value);
    switch (result) {
    case AXError::success:
        // The caret goes behind the typed text, where typing would have left it.
        if (live::settable(element, "AXSelectedTextRange")) {
            live::set(element, "AXSelectedTextRange", ax::Range{utf16Length(value), 0});
        }
        return true;
    case AXError::failure:
    case AXError::cannotComplete:
        throw ComputerUseError::message(typedValueMayHaveActedMessage(result));
    case AXError::illegalArgument:
    case AXError::invalidElement:
    case AXError::attributeUnsupported:
    case AXError::actionUnsupported:
    case AXError::noValue:
        return false;
    default:
        break;
    }
    throw ComputerUseError::message("setAttributeValue on the accessibility bus failed with " +
                                    std::to_string(ax::code(result)));
}

bool ComputerUseService::canTypeTextUsingKeyboardFallback(const AppSnapshot& snapshot) const {
    if (!snapshot.focusedElement) {
        return false;
    }
    const Element element = *snapshot.focusedElement;
    auto role = liveString(element, "AXRole");
    std::optional<std::string> description;
    if (role) {
        description = liveString(element, "AXRoleDescription");
        if (!description) {
            description = humanizedRoleDescription(*role);
        }
    }
    return canUseKeyboardTextFallback(role, description, isSettableForSetValue(element, "AXValue"));
}

void ComputerUseService::refuseKeysToForeignSheet(const AppSnapshot& snapshot) const {
    if (snapshot.windowElement &&
        sheetShowsAnotherProcess(*snapshot.windowElement, snapshot.app.pid, liveChildren,
                                 liveString, elementPID)) {
        throw ComputerUseError::message(std::string(keysCannotReachSheetMessage));
    }
}

ToolCallResult ComputerUseService::sendKeysToFixture(const std::string& app, KeyMethod keyMethod,
                                                     std::string_view kind,
                                                     std::string_view identifier,
                                                     const std::string& value) {
    requireAutoKeyMethodForFixture(keyMethod);
    FixtureCommand command;
    command.kind = kind;
    command.identifier = identifier;
    command.value = value;
    return sendToFixture(app, command);
}

ToolCallResult ComputerUseService::typeText(const std::string& app, const std::string& text,
                                            KeyMethod keyMethod) {
    auto snapshot = currentSnapshot(app);
    auto env = environment();
    if (snapshot.mode == SnapshotMode::fixture) {
        return sendKeysToFixture(app, keyMethod, "type_text", "fixture-input", text);
    }
    refuseKeysToForeignSheet(snapshot);
    if (keyMethod == KeyMethod::skyKey) {
        snapshot = restoringMinimizedWindow(snapshot, app);
        SkyKeyboardDispatcher::typeText(skyKeyTarget(snapshot), text, services_.input);
        return actionResult(app, keyActionSnapshotRecoveryPolicy(keyMethod, env));
    }
    if (typeTextBySettingFocusedValueIfAvailable(text, snapshot)) {
        pauseBeforeReadBack(0.1);
        return actionResult(app, snapshotRecoveryPolicy(std::nullopt, env));
    }
    snapshot = restoringMinimizedWindow(snapshot, app);
    if (!canTypeTextUsingKeyboardFallback(snapshot)) {
        throw ComputerUseError::stateUnavailable(
            "type_text requires a focused editable text element. Click a text entry area first, "
            "or use set_value on a settable text element.");
    }
    InputSimulation::typeText(text, snapshot.app.pid, services_.input);
    return actionResult(app, snapshotRecoveryPolicy(std::nullopt, env));
}

ToolCallResult ComputerUseService::pressKey(const std::string& app, const std::string& key,
                                            KeyMethod keyMethod) {
    auto snapshot = currentSnapshot(app);
    auto env = environment();
    if (snapshot.mode == SnapshotMode::fixture) {
        return sendKeysToFixture(app, keyMethod, "press_key", "fixture-key-capture", key);
    }
    if (snapshot.windowElement) {
        refuseKeysToForeignSheet(snapshot);
        snapshot = restoringMinimizedWindow(snapshot, app);
    }
    if (keyMethod == KeyMethod::skyKey) {
        auto target = skyKeyTarget(snapshot);
        KeyPressParser::parse(key);
        SkyKeyboardDispatcher::pressKey(target, key, services_.input);
        return actionResult(app, SnapshotRecoveryPolicy::readOnly);
    }
    InputSimulation::pressKey(key, snapshot.app.pid, services_.input);
    return actionResult(app, snapshotRecoveryPolicy(std::nullopt, env));
}

} // namespace kinesto
