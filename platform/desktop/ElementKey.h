#pragma once
// A name of an accessibility element that is the same on every connection: its bus name and
// object path on a bus connection, its handle on a backend that answers every thread; empty for
// a null element. Sets and maps of elements read on several connections are keyed by it.

#include "platform/accessibility/AXValue.h"

#include <string>

namespace torvane::platform {

std::string elementKey(const ax::Element& element);

} // namespace torvane::platform
