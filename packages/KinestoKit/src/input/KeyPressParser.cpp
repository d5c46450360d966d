#include "KinestoKit/input/KeyPressParser.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "platform/input/InputDesktop.h"

#include <algorithm>
#include <cctype>

namespace kinesto {

namespace KeyPressParser {

namespace {

namespace Modifier = torvane::platform::input::Modifier;

constexpr std::uint32_t shiftL = 0xffe1;
constexpr std::uint32_t controlL = 0xffe3;
constexpr std::uint32_t altL = 0xffe9;
constexpr std::uint32_t superL = 0xffeb;

std::map<std::string, std::uint32_t> makeMap() {
    std::map<std::string, std::uint32_t> m;
    // Letters and digits are their own keysyms.
    for (std::uint32_t c = 'a'; c <= 'z'; ++c) {
        m[std::string(1, char(c))] = c;
    }
    for (std::uint32_t c = '0'; c <= '9'; ++c) {
        m[std::string(1, char(c))] = c;
    }
    const std::pair<const char*, std::uint32_t> named[] = {
        {"return", 0xff0d},
        {"enter", 0xff0d},
        {"tab", 0xff09},
        {"space", 0x20},
        {"spacebar", 0x20},
        {"escape", 0xff1b},
        {"esc", 0xff1b},
        {"backspace", 0xff08},
        {"delete", 0xff08},
        {"del", 0xffff},
        {"forwarddelete", 0xffff},
        {"insert", 0xff63},
        {"up", 0xff52},
        {"arrowup", 0xff52},
        {"down", 0xff54},
        {"arrowdown", 0xff54},
        {"left", 0xff51},
        {"arrowleft", 0xff51},
        {"right", 0xff53},
        {"arrowright", 0xff53},
        {"home", 0xff50},
        {"end", 0xff57},
        {"pageup", 0xff55},
        {"page_up", 0xff55},
        {"prior", 0xff55},
        {"pagedown", 0xff56},
        {"page_down", 0xff56},
        {"next", 0xff56},
        {"caps_lock", 0xffe5},
        {"grave", 0x60},
        {"backtick", 0x60},
        {"`", 0x60},
        {"minus", 0x2d},
        {"-", 0x2d},
        {"equal", 0x3d},
        {"=", 0x3d},
        {"bracketleft", 0x5b},
        {"[", 0x5b},
        {"bracketright", 0x5d},
        {"]", 0x5d},
        {"backslash", 0x5c},
        {"\\", 0x5c},
        {"semicolon", 0x3b},
        {";", 0x3b},
        {"apostrophe", 0x27},
        {"'", 0x27},
        {"comma", 0x2c},
        {",", 0x2c},
        {"period", 0x2e},
        {".", 0x2e},
        {"slash", 0x2f},
        {"/", 0x2f},
        {"kp_enter", 0xff8d},
        {"kp_equal", 0xffbd},
        {"kp_multiply", 0xffaa},
        {"kp_add", 0xffab},
        {"kp_subtract", 0xffad},
        {"kp_decimal", 0xffae},
        {"kp_delete", 0xffae},
        {"kp_divide", 0xffaf},
        {"kp_home", 0xff50},
        {"kp_end", 0xff57},
        {"kp_insert", 0xff63},
        {"kp_left", 0xff51},
        {"kp_up", 0xff52},
        {"kp_right", 0xff53},
        {"kp_down", 0xff54},
        {"kp_prior", 0xff55},
        {"kp_page_up", 0xff55},
        {"kp_next", 0xff56},
        {"kp_page_down", 0xff56},
    };
    for (auto& [name, keysym] : named) {
        m[name] = keysym;
    }
    for (int i = 1; i <= 12; ++i) {
        m["f" + std::to_string(i)] = 0xffbdu + std::uint32_t(i); // F1 is 0xffbe
    }
    for (int i = 0; i <= 9; ++i) {
        m["kp_" + std::to_string(i)] = 0xffb0u + std::uint32_t(i);
    }
    return m;
}

std::string normalize(std::string_view piece) {
    std::string out;
    for (char c : piece) {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            out.push_back(char(std::tolower(static_cast<unsigned char>(c))));
        }
    }
    return out;
}

ParsedKeyPress::Modifier parseModifier(const std::string& name) {
    if (name == "cmd" || name == "command" || name == "control" || name == "ctrl") {
        return {Modifier::control, controlL};
    }
    if (name == "super" || name == "meta" || name == "win") {
        return {Modifier::super, superL};
    }
    if (name == "shift") {
        return {Modifier::shift, shiftL};
    }
    if (name == "option" || name == "alt") {
        return {Modifier::alt, altL};
    }
    throw ComputerUseError::invalidArguments("unsupported modifier '" + name + "'");
}

} // namespace

const std::map<std::string, std::uint32_t>& keyCodeMap() {
    static const auto map = makeMap();
    return map;
}

ParsedKeyPress parse(std::string_view keys) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= keys.size()) {
        auto plus = keys.find('+', start);
        auto end = plus == std::string_view::npos ? keys.size() : plus;
        // Blanks inside a piece go too, so "page up" is "pageup".
        if (auto piece = normalize(keys.substr(start, end - start)); !piece.empty()) {
            pieces.push_back(std::move(piece));
        }
        if (plus == std::string_view::npos) {
            break;
        }
        start = plus + 1;
    }
    if (pieces.empty()) {
        throw ComputerUseError::invalidArguments("key specification is empty");
    }
    ParsedKeyPress parsed;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        parsed.modifiers.push_back(parseModifier(pieces[i]));
    }
    const auto& map = keyCodeMap();
    auto it = map.find(pieces.back());
    if (it == map.end()) {
        throw ComputerUseError::invalidArguments("unsupported key '" + std::string(keys) + "'");
    }
    parsed.keyCode = it->second;
    parsed.displayValue = pieces.back();
    return parsed;
}

} // namespace KeyPressParser

} // namespace kinesto
