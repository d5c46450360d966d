#pragma once
// The one list of apps whose content is never captured and that computer use never drives:
// password managers. Accessibility snapshots, window screenshots, the text of typed keys and
// the computer-use tools all stop at an app on this list; every reader asks the predicate
// below, none keeps a list of its own.
//
// Apps are named by their identifier as this desktop knows them (RunningApplications.h: the
// X11 window class of their windows), compared without regard to letter case.

#include <optional>
#include <string_view>
#include <vector>

namespace torvane::platform::apps {

// The identifiers on the list, in lower case.
const std::vector<std::string_view>& sensitiveAppIdentifiers();

// Whether the app with this identifier is on the list; an app without one is not.
bool isSensitiveApp(std::optional<std::string_view> identifier);

} // namespace torvane::platform::apps
