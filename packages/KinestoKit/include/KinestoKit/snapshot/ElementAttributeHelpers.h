#pragma once
// Small element operations the computer-use tools share: a string read that never exposes
// a password field, the settable query as a Boolean or an error, the text-entry roles, and
// the global-pointer fallback debug line. The element operations are members of
// ComputerUseService.

#include "KinestoKit/service/ComputerUseService.h"

#include <string_view>

namespace kinesto {

// Raises ComputerUseError::message when the settable query itself failed.
bool setValueAttributeIsSettable(ax::AXError result, bool settable, std::string_view attribute);

} // namespace kinesto
