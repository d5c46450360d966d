#pragma once
// The apps installed on this computer that the user may exclude from capture: the application
// entries of the XDG data folders (the user's first, then the system's), and the apps running
// from an entry anywhere else, one record per desktop-entry id, sorted by name.

#include "platform/xdg/DesktopEntry.h"

#include <string>
#include <vector>

namespace torvane::permissions {

struct PrivacyInstalledApp {
    // The desktop-entry id in lower case; sent as the exclusion's value.
    std::string id;
    // The entry's name in the user's language; sent as the exclusion's display name.
    std::string name;
    // The desktop entry's file; sent as the exclusion's application path.
    std::string path;

    friend bool operator==(const PrivacyInstalledApp&, const PrivacyInstalledApp&) = default;

    // The scan. `including`: the desktop files of the running apps, in the order they were
    // found. An entry counts when it is an application that is neither hidden nor kept out of
    // menus (NoDisplay, what helpers and background services set); the first entry of an id
    // wins, its letter case aside, in search order and then the running apps' order. Sorted
    // by name, case-insensitively in the user's locale; names that compare equal come in no
    // defined order. Any thread; never fails: what cannot be read is passed over.
    static std::vector<PrivacyInstalledApp> discover(
        const std::vector<std::string>& including,
        const platform::xdg::EnvironmentReader& environment = platform::xdg::processEnvironment());
};

} // namespace torvane::permissions
