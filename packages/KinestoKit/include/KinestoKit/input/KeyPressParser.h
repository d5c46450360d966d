#pragma once
// Key combinations ("ctrl+shift+a", "Return", "ctrl + page up") as X keysyms and modifiers.
//
// Modifier names and what they hold down on Linux:
//
//   | names                   | modifier | key held    |
//   |-------------------------|----------|-------------|
//   | "cmd", "command"        | Control  | Control_L   |  (the shortcut key of Linux apps)
//   | "control", "ctrl"       | Control  | Control_L   |
//   | "super", "meta", "win"  | Super    | Super_L     |
//   | "shift"                 | Shift    | Shift_L     |
//   | "option", "alt"         | Alt      | Alt_L       |
//
// Key names map to the keysyms of the keys they name; "delete" and "backspace" are the
// backward delete key, "del" and "forwarddelete" the forward one, "enter" is Return, and
// "kp_delete" is the keypad's decimal key. There is no name for the plus key itself
// ("kp_add" is the keypad's) and no "fn" modifier.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

struct ParsedKeyPress {
    struct Modifier {
        // The X modifier mask (torvane::platform::input::Modifier).
        std::uint32_t flag = 0;
        // The keysym of the modifier key.
        std::uint32_t keyCode = 0;
        friend bool operator==(const Modifier&, const Modifier&) = default;
    };
    // The main key's keysym.
    std::uint32_t keyCode = 0;
    // In the order written, duplicates kept.
    std::vector<Modifier> modifiers;
    // The main key's normalised name ("a", "page_up").
    std::string displayValue;
    friend bool operator==(const ParsedKeyPress&, const ParsedKeyPress&) = default;
};

namespace KeyPressParser {

// Throws ComputerUseError (invalid arguments): "key specification is empty", "unsupported
// modifier '<name>'", "unsupported key '<keys as given>'".
ParsedKeyPress parse(std::string_view keys);

// Every key name and its keysym.
const std::map<std::string, std::uint32_t>& keyCodeMap();

} // namespace KeyPressParser

} // namespace kinesto
