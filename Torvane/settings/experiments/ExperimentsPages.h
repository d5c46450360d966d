#pragma once
// Where the Settings window shows the experiments page: the developer page "interactions".

namespace torvane::settings::experiments {

// Registers the page with the Settings window once, before its first window.
void registerPages();

} // namespace torvane::settings::experiments
