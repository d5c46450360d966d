#include "Torvane/capture/InputEventClassification.h"

#include "Torvane/capture/RunningApps.h"

namespace torvane::capture {

using platform::input::InputEvent;
using platform::input::InputEventType;
namespace flags = platform::input::modifierFlags;
namespace keysyms = platform::input::keysyms;

KeyText keyTextRule(const FrontTarget& front,
                    const std::optional<platform::ax::FocusState>& focus) {
    if (front.excluded || isExcludedApp(front.target.bundleId)) {
        return KeyText::withheld;
    }
    const auto& pid = front.target.pid;
    if (!focus || focus->secure || !focus->pid || !pid || *focus->pid != *pid) {
        return KeyText::withheld;
    }
    return KeyText::recorded;
}

std::string_view classifyKeyEvent(const InputEvent& event) {
    if (event.keysym == keysyms::returnKey || event.keysym == keysyms::keypadEnter ||
        event.keysym == keysyms::isoEnter) {
        return "keyboard.submit";
    }
    if (event.flags & (flags::control | flags::option | flags::command)) {
        return "keyboard.shortcut";
    }
    return "keyboard.text_input";
}

std::optional<std::string_view> captureEventType(const InputEvent& event) {
    switch (event.type) {
    case InputEventType::leftMouseDown:
        return "mouse.click";
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseUp:
        return "mouse.up";
    case InputEventType::rightMouseDown:
        return "mouse.context_menu";
    case InputEventType::leftMouseDragged:
        return "mouse.drag";
    case InputEventType::keyDown:
        return classifyKeyEvent(event);
    case InputEventType::keyUp:
        return "keyboard.key_up";
    case InputEventType::scrollWheel:
        return "mouse.scroll";
    case InputEventType::flagsChanged:
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> modifierNames(std::uint64_t f) {
    std::vector<std::string> names;
    if (f & flags::command) {
        names.emplace_back("cmd");
    }
    if (f & flags::control) {
        names.emplace_back("ctrl");
    }
    if (f & flags::option) {
        names.emplace_back("alt");
    }
    if (f & flags::shift) {
        names.emplace_back("shift");
    }
    if (names.empty()) {
        return std::nullopt;
    }
    return names;
}

std::optional<std::vector<std::string>> eventModifierNames(const InputEvent& event,
                                                           KeyText keyText) {
    const bool key = event.type == InputEventType::keyDown || event.type == InputEventType::keyUp;
    if (key && keyText == KeyText::withheld) {
        return std::nullopt;
    }
    return modifierNames(event.flags);
}

std::optional<NativeInputEventPayload> inputPayload(const InputEvent& event, KeyText keyText) {
    NativeInputEventPayload p;
    p.modifierFlags = event.flags;
    p.eventType = std::to_string(static_cast<std::uint32_t>(event.type));
    switch (event.type) {
    case InputEventType::keyDown:
    case InputEventType::keyUp:
        p.kind = "keyboard";
        p.isRepeat = event.isRepeat;
        if (keyText == KeyText::withheld) {
            // The key and the shift state would rebuild the text on a known layout: only the
            // event's kind and time go out.
            p.modifierFlags.reset();
            return p;
        }
        p.keyCode = event.keyCode;
        if (!event.text.empty()) {
            p.characters = event.text;
        }
        return p;
    case InputEventType::leftMouseDown:
    case InputEventType::leftMouseUp:
    case InputEventType::rightMouseDown:
    case InputEventType::rightMouseUp:
    case InputEventType::leftMouseDragged:
        p.kind = "mouse";
        p.buttonNumber = event.buttonNumber;
        p.clickCount = event.clickCount;
        p.eventNumber = event.eventNumber;
        p.pressure = event.pressure;
        return p;
    case InputEventType::scrollWheel:
        p.kind = "mouse";
        p.deltaX = event.deltaX;
        p.deltaY = event.deltaY;
        return p;
    case InputEventType::flagsChanged:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace torvane::capture
