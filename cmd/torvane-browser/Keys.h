#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvane::browser {

class CdpSession;

struct KeyDefinition {
    std::string key;
    std::string code;
    int keyCode = 0;
    std::string text;
};

struct KeyPress {
    std::vector<KeyDefinition> modifiers;
    KeyDefinition main;
    int modifierBits = 0;
    std::vector<std::string> commands;
};

KeyDefinition lookupKey(const std::string& name);
// Parses a key press such as "Enter", "Shift+Tab" or "Control+A"; throws wire::Error.
KeyPress parseKeyPress(const std::string& text);
// The Shift key's definition (used to settle pointer moves).
KeyDefinition shiftKey();

// Sends the whole key press on the session, each event waiting for its reply.
void pressKey(CdpSession& session, const std::string& text);
void dispatchKey(CdpSession& session, const std::string& type, const KeyDefinition& definition,
                 int modifiers, const std::vector<std::string>& commands);

} // namespace torvane::browser
