#include "Torvane/capture/NativeCapturePermissions.h"

#include "Torvane/contracts/RecordCoding.h"

#include <boost/describe/class.hpp>

namespace torvane::capture {

BOOST_DESCRIBE_STRUCT(NativeCapturePermissionSnapshot, (), (accessibility, screenRecording))

namespace {

std::string missingText(const std::vector<NativeCapturePermission>& missing) {
    std::string text = "Missing required permission: ";
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0) {
            text += " and ";
        }
        text += displayName(missing[i]);
    }
    return text + ".";
}

} // namespace

std::optional<NativeCapturePermission> nativeCapturePermission(std::string_view raw) {
    return contracts::enumValue<NativeCapturePermission>(raw);
}

std::string_view displayName(NativeCapturePermission permission) {
    return permission == NativeCapturePermission::accessibility ? "Accessibility"
                                                                : "Screen Recording";
}

const std::vector<NativeCapturePermission>& allNativeCapturePermissions() {
    static const std::vector<NativeCapturePermission> all =
        contracts::enumValues<NativeCapturePermission>();
    return all;
}

MissingNativeCapturePermissionsError::MissingNativeCapturePermissionsError(
    std::vector<NativeCapturePermission> missing)
    : CaptureAreaError(missingText(missing))
    , missing_(std::move(missing)) {}

NativeCapturePermissionSnapshot
currentNativeCapturePermissions(const platform::permissions::PermissionChecks& checks) {
    return {checks.accessibilityGranted(), checks.screenCaptureGranted()};
}

NativeCapturePermissionSnapshot
ensureNativeCapturePermissions(platform::permissions::PermissionChecks& checks,
                               const std::vector<NativeCapturePermission>& required, bool prompt) {
    auto state = currentNativeCapturePermissions(checks);
    if (prompt) {
        for (auto p : required) {
            if (!state.isGranted(p)) {
                state = requestNativeCapturePermission(checks, p);
            }
        }
    }
    std::vector<NativeCapturePermission> missing;
    for (auto p : required) {
        if (!state.isGranted(p)) {
            missing.push_back(p);
        }
    }
    if (!missing.empty()) {
        throw MissingNativeCapturePermissionsError(std::move(missing));
    }
    return state;
}

NativeCapturePermissionSnapshot
requestNativeCapturePermission(platform::permissions::PermissionChecks& checks,
                               NativeCapturePermission permission) {
    if (permission == NativeCapturePermission::accessibility) {
        checks.requestAccessibility();
    } else {
        checks.requestScreenCapture();
    }
    return currentNativeCapturePermissions(checks);
}

} // namespace torvane::capture

TORVANE_DEFINE_RECORD_CODEC(torvane::capture::NativeCapturePermissionSnapshot)
