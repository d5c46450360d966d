#pragma once
// What an input event of the tap becomes in a capture session: its capture event type, the
// names of the held modifiers, and the payload that carries the raw facts of the event.
// Stateless; any thread.
//
// One rule guards the text of keys: a key's characters go into a payload only while nothing the
// front app shows is excluded (platform::apps::isExcluded: the app, or the page its focus is in)
// and the element that has its keyboard focus is known and is no secure (password) field
// (keyTextRule). A focus that cannot be known (an app
// that does not announce it on the accessibility bus) keeps the text out. A key whose text is
// kept out goes without its key code and held modifiers too, which on a known layout would
// give the text back.

#include "Torvane/capture/CaptureRecords.h"
#include "Torvane/capture/InputEventTap.h"
#include "Torvane/capture/TargetResolution.h"
#include "platform/accessibility/FocusMonitor.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::capture {

enum class KeyText { recorded, withheld };

// Whether the keys typed now may carry their text: `front` is the front app's target (its
// `excluded` as frontmost() decided it), `focus` the keyboard focus as its app announced it.
KeyText keyTextRule(const FrontTarget& front, const std::optional<platform::ax::FocusState>& focus);

// The capture event type of an event: "mouse.click", "mouse.up", "mouse.context_menu",
// "mouse.drag", "mouse.scroll", "keyboard.key_up" or a key press's class; none for an event
// that makes no capture event (a change of the modifiers).
std::optional<std::string_view> captureEventType(const platform::input::InputEvent& event);
// A key press: "keyboard.submit" (Return or Enter, whatever is held), "keyboard.shortcut"
// (Control, Alt or Super held) or "keyboard.text_input".
std::string_view classifyKeyEvent(const platform::input::InputEvent& event);
// The held modifiers by name, in the order "cmd", "ctrl", "alt", "shift"; none when none is
// held (never an empty list).
std::optional<std::vector<std::string>> modifierNames(std::uint64_t flags);
// The modifiers a capture event names: modifierNames of the event's flags, none for a key whose
// text is withheld.
std::optional<std::vector<std::string>> eventModifierNames(const platform::input::InputEvent& event,
                                                           KeyText keyText);
// The payload of a key, button, drag or scroll event; none for other events.
std::optional<NativeInputEventPayload> inputPayload(const platform::input::InputEvent& event,
                                                    KeyText keyText);

} // namespace torvane::capture
