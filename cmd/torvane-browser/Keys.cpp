#include "cmd/torvane-browser/Keys.h"

#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/PageSession.h"

#include <map>

namespace torvane::browser {

using wire::Error;

namespace {

const std::map<std::string, KeyDefinition>& keyDefinitions() {
    static const std::map<std::string, KeyDefinition> table{
        {"enter", {"Enter", "Enter", 13, "\r"}},
        {"tab", {"Tab", "Tab", 9, ""}},
        {"escape", {"Escape", "Escape", 27, ""}},
        {"backspace", {"Backspace", "Backspace", 8, ""}},
        {"delete", {"Delete", "Delete", 46, ""}},
        {"arrowup", {"ArrowUp", "ArrowUp", 38, ""}},
        {"arrowdown", {"ArrowDown", "ArrowDown", 40, ""}},
        {"arrowleft", {"ArrowLeft", "ArrowLeft", 37, ""}},
        {"arrowright", {"ArrowRight", "ArrowRight", 39, ""}},
        {"home", {"Home", "Home", 36, ""}},
        {"end", {"End", "End", 35, ""}},
        {"pageup", {"PageUp", "PageUp", 33, ""}},
        {"pagedown", {"PageDown", "PageDown", 34, ""}},
        {"space", {" ", "Space", 32, " "}},
        {"shift", {"Shift", "ShiftLeft", 16, ""}},
        {"control", {"Control", "ControlLeft", 17, ""}},
        {"alt", {"Alt", "AltLeft", 18, ""}},
        {"meta", {"Meta", "MetaLeft", 91, ""}},
    };
    return table;
}

const std::map<std::string, std::string>& keyAliases() {
    static const std::map<std::string, std::string> aliases{
        {"return", "enter"},   {"esc", "escape"},       {"up", "arrowup"},   {"down", "arrowdown"},
        {"left", "arrowleft"}, {"right", "arrowright"}, {"ctrl", "control"}, {"cmd", "meta"},
        {"command", "meta"},   {"option", "alt"},       {" ", "space"},
    };
    return aliases;
}

int modifierBit(const std::string& key) {
    if (key == "Alt") {
        return 1;
    }
    if (key == "Control") {
        return 2;
    }
    if (key == "Meta") {
        return 4;
    }
    if (key == "Shift") {
        return 8;
    }
    return 0;
}

std::string upper(std::string s) {
    for (auto& c : s) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return s;
}

// The number of Unicode code points in a UTF-8 text.
std::size_t codePoints(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) {
            ++n;
        }
    }
    return n;
}

} // namespace

KeyDefinition lookupKey(const std::string& name) {
    std::string lower = toLowerAscii(name);
    if (auto a = keyAliases().find(lower); a != keyAliases().end()) {
        lower = a->second;
    }
    if (auto k = keyDefinitions().find(lower); k != keyDefinitions().end()) {
        return k->second;
    }
    if ((lower.size() == 2 || lower.size() == 3) && lower[0] == 'f' &&
        std::isdigit(static_cast<unsigned char>(lower[1]))) {
        std::size_t i = 1;
        int n = 0;
        while (i < lower.size() && std::isdigit(static_cast<unsigned char>(lower[i]))) {
            n = n * 10 + (lower[i] - '0');
            ++i;
        }
        if (n >= 1 && n <= 12) {
            const std::string f = "F" + std::to_string(n);
            return {f, f, 111 + n, ""};
        }
    }
    if (codePoints(name) == 1 && !name.empty()) {
        const unsigned char c = static_cast<unsigned char>(name[0]);
        if (name.size() == 1 && c >= 'a' && c <= 'z') {
            const char u = static_cast<char>(c - 'a' + 'A');
            return {name, std::string("Key") + u, u, name};
        }
        if (name.size() == 1 && c >= 'A' && c <= 'Z') {
            return {name, "Key" + name, c, name};
        }
        if (name.size() == 1 && c >= '0' && c <= '9') {
            return {name, "Digit" + name, c, name};
        }
        return {name, "", 0, name};
    }
    throw Error("unknown key " + wire::quote(name));
}

KeyDefinition shiftKey() {
    return keyDefinitions().at("shift");
}

KeyPress parseKeyPress(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto pos = text.find('+', start);
        parts.push_back(
            text.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) {
            break;
        }
        start = pos + 1;
    }
    if (parts.size() > 1 && parts.back().empty()) {
        parts.pop_back();
        parts.back() = "+";
    }
    KeyPress press;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        KeyDefinition def;
        try {
            def = lookupKey(parts[i]);
        } catch (const Error&) {
            throw Error("unknown key " + wire::quote(parts[i]) + " in " + wire::quote(text));
        }
        if (i + 1 < parts.size()) {
            const int bit = modifierBit(def.key);
            if (bit == 0) {
                throw Error(wire::quote(parts[i]) +
                            " is not a modifier; use Shift, Control, Alt, or Meta before +");
            }
            press.modifiers.push_back(def);
            press.modifierBits |= bit;
        } else {
            press.main = def;
        }
    }
    const bool shift = (press.modifierBits & 8) != 0;
    if (shift && codePoints(press.main.key) == 1) {
        press.main.key = upper(press.main.key);
        press.main.text = press.main.key;
    }
    if ((press.modifierBits & ~8) != 0) {
        press.main.text.clear();
    }
    if ((press.modifierBits & 4) != 0) {
        const std::string k = toLowerAscii(press.main.key);
        if (k == "a") {
            press.commands = {"selectAll"};
        } else if (k == "c") {
            press.commands = {"copy"};
        } else if (k == "x") {
            press.commands = {"cut"};
        } else if (k == "v") {
            press.commands = {"paste"};
        } else if (k == "z") {
            press.commands = {shift ? "redo" : "undo"};
        }
    }
    return press;
}

void dispatchKey(CdpSession& session, const std::string& type, const KeyDefinition& def,
                 int modifiers, const std::vector<std::string>& commands) {
    json::object params;
    params["type"] = type;
    params["key"] = def.key;
    params["code"] = def.code;
    params["windowsVirtualKeyCode"] = def.keyCode;
    params["modifiers"] = modifiers;
    if (type == "keyDown") {
        params["text"] = def.text;
        params["unmodifiedText"] = def.text;
    }
    if (!commands.empty()) {
        json::array list;
        for (const auto& c : commands) {
            list.emplace_back(c);
        }
        params["commands"] = std::move(list);
    }
    session.send("Input.dispatchKeyEvent", params);
}

void pressKey(CdpSession& session, const std::string& text) {
    const KeyPress press = parseKeyPress(text);
    int bits = 0;
    for (const auto& m : press.modifiers) {
        bits |= modifierBit(m.key);
        dispatchKey(session, "rawKeyDown", m, bits, {});
    }
    dispatchKey(session, press.main.text.empty() ? "rawKeyDown" : "keyDown", press.main,
                press.modifierBits, press.commands);
    dispatchKey(session, "keyUp", press.main, press.modifierBits, {});
    bits = press.modifierBits;
    for (auto it = press.modifiers.rbegin(); it != press.modifiers.rend(); ++it) {
        bits &= ~modifierBit(it->key);
        dispatchKey(session, "keyUp", *it, bits, {});
    }
}

} // namespace torvane::browser
