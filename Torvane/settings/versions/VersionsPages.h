#pragma once
// Where the Settings window shows the versions pane: the developer page "versions".

namespace torvane::settings::versions {

// Registers the page with the Settings window once, before its first window.
void registerPages();

} // namespace torvane::settings::versions
