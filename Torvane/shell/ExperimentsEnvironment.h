#pragma once
// Hands the experiments page the app's flags and announcements, which lie above the settings.

namespace torvane::shell {

// Once, before the first Settings window.
void useExperimentsEnvironment();

} // namespace torvane::shell
