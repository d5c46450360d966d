#include "Torvane/contracts/BrowserRecords.h"

#include "Torvane/contracts/RecordCoding.h"

#include <algorithm>
#include <string_view>

namespace torvane::contracts {

std::string BrowserTaskActivity::viewID() const {
    return id + ":" + createdAt + ":" + std::to_string(tab ? tab->id : -1);
}

TORVANE_DEFINE_RECORD(BrowserProfile)
TORVANE_DEFINE_RECORD(BrowserConnectionSnapshot)
TORVANE_DEFINE_RECORD(BrowserTab)
TORVANE_DEFINE_RECORD(BrowserTaskActivity)
TORVANE_DEFINE_RECORD(BrowserSnapshot)
TORVANE_DEFINE_RECORD(BrowserTaskParameters)
TORVANE_DEFINE_RECORD(BrowserProfileParameters)
TORVANE_DEFINE_RECORD(BrowserPageRect)
TORVANE_DEFINE_RECORD(BrowserViewport)
TORVANE_DEFINE_RECORD(BrowserPageTextItem)
TORVANE_DEFINE_RECORD(BrowserPageText)
TORVANE_DEFINE_RECORD(BrowserPageNote)
TORVANE_DEFINE_RECORD(BrowserPageMarkParameters)
TORVANE_DEFINE_RECORD(BrowserPageMarkResult)
TORVANE_DEFINE_RECORD(BrowserPageEvent)

bool BrowserConnectionSnapshot::extensionInstalled() const {
    return enabled && (state == BrowserConnectionState::ready ||
                       state == BrowserConnectionState::disconnected);
}

bool BrowserConnectionSnapshot::grantsBrowserAccess() const {
    return enabled && state != BrowserConnectionState::needsExtension;
}

namespace {

// Chrome's own profile folders: "Default", and "Profile 1", "Profile 2" and so on.
bool isChromeProfileFolder(std::string_view name) {
    if (name == "Default") {
        return true;
    }
    constexpr std::string_view prefix = "Profile ";
    if (!name.starts_with(prefix) || name.size() == prefix.size()) {
        return false;
    }
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::string> BrowserProfileParameters::profileArgument() const {
    if (isChromeProfileFolder(profile)) {
        return "--profile-directory=" + profile;
    }
    return std::nullopt;
}

double pageScale(const JustInTimeBox& windowFrame, const BrowserViewport& viewport) {
    return viewport.width > 0 ? windowFrame.width / viewport.width : 1.0;
}

JustInTimeBox pageRectOnScreen(const BrowserPageRect& rect, const JustInTimeBox& windowFrame,
                               const BrowserViewport& viewport) {
    const double s = pageScale(windowFrame, viewport);
    const double frameBottom = windowFrame.y + windowFrame.height;
    return {.height = s * rect.height,
            .width = s * rect.width,
            .x = windowFrame.x + s * rect.x,
            .y = frameBottom - s * (viewport.height - rect.y)};
}

BrowserPageRect screenRectOnPage(const JustInTimeBox& rect, const JustInTimeBox& windowFrame,
                                 const BrowserViewport& viewport) {
    const double s = pageScale(windowFrame, viewport);
    const double frameBottom = windowFrame.y + windowFrame.height;
    return {.height = rect.height / s,
            .width = rect.width / s,
            .x = (rect.x - windowFrame.x) / s,
            .y = (rect.y - (frameBottom - s * viewport.height)) / s};
}

} // namespace torvane::contracts
