#pragma once
// Small element operations the computer-use tools share: a string read that never exposes
// a password field, the settable query as a Boolean or an error, the text-entry roles, and
// the global-pointer fallback debug line.

#include "KinestoKit/AppSnapshot.h"

#include <optional>
#include <string>
#include <string_view>

namespace kinesto {

// Raises ComputerUseError::message when the settable query itself failed.
bool setValueAttributeIsSettable(ax::AXError result, bool settable, std::string_view attribute);

namespace ComputerUseService {

// Always live (never through a snapshot's cache); nothing for a secure field's content.
std::optional<std::string> stringValue(const Element& element, std::string_view attribute);
bool isSettableForSetValue(const Element& element, std::string_view attribute);
bool isTextEntryRole(const std::optional<std::string>& role);
// "[kinesto] global pointer fallback tool=... app=... target=..." on standard error when
// KINESTO_DEBUG_INPUT_FALLBACKS is on (read at each use).
void debugInputFallback(std::string_view tool, std::string_view targetDescription,
                        const AppSnapshot& snapshot,
                        const Environment& environment = processEnvironment());
std::string inputFallbackLine(std::string_view tool, std::string_view targetDescription,
                              const AppSnapshot& snapshot);

} // namespace ComputerUseService

} // namespace kinesto
