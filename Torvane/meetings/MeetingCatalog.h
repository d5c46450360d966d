#pragma once
// Names a call: from the identifiers of the apps that record from the microphone, the meeting
// app's display name, or, when a browser holds the microphone, the meeting site one of the
// browsers' windows shows; else none.
//
// Apps are matched by identifier prefixes as the apps' vendors name them (Flatpak ids, which
// often are those names) and by the exact ids of their native desktop entries.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::meetings::MeetingCatalog {

// The titles of the browsers' windows, as the window list gives them.
using BrowserWindowTitles = std::function<std::vector<std::string>()>;

// The name for the callers (lower-case identifiers). The window titles are read only when no
// caller is a known meeting app and some caller is a browser.
std::optional<std::string> meeting(const std::vector<std::string>& callers,
                                   const BrowserWindowTitles& titles);
// The meeting site a browser window's title names.
std::optional<std::string> site(std::string_view title);
bool isBrowser(std::string_view identifier);

} // namespace torvane::meetings::MeetingCatalog
