#include "Torvane/contracts/BrowserRecords.h"

#include "Torvane/contracts/RecordCoding.h"

namespace torvane::contracts {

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

std::optional<std::string> BrowserProfileParameters::profileArgument() const {
    if (profile == "Default" || profile.starts_with("Profile ")) {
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
