#pragma once
// The two permissions capture needs and their state: Accessibility (reading other apps and
// listening to input) and Screen Recording (capturing windows). What each one stands for on
// Linux is in platform/permissions/PermissionChecks.h.

#include "Torvane/capture/CaptureError.h"
#include "Torvane/contracts/JsonCoding.h"
#include "platform/permissions/PermissionChecks.h"

#include <optional>
#include <string_view>
#include <vector>

namespace torvane::capture {

enum class NativeCapturePermission { accessibility, screenRecording };

// The text the host names a permission by, matched exactly; none for any other text.
std::optional<NativeCapturePermission> nativeCapturePermission(std::string_view raw);
// "Accessibility", "Screen Recording".
std::string_view displayName(NativeCapturePermission permission);
const std::vector<NativeCapturePermission>& allNativeCapturePermissions();

struct NativeCapturePermissionSnapshot {
    bool accessibility = false;
    bool screenRecording = false;

    bool isGranted(NativeCapturePermission permission) const {
        return permission == NativeCapturePermission::accessibility ? accessibility
                                                                    : screenRecording;
    }
    friend bool operator==(const NativeCapturePermissionSnapshot&,
                           const NativeCapturePermissionSnapshot&) = default;
};

// The permissions still missing, in the order they were required (repeats kept).
class MissingNativeCapturePermissionsError : public CaptureAreaError {
public:
    explicit MissingNativeCapturePermissionsError(std::vector<NativeCapturePermission> missing);
    const std::vector<NativeCapturePermission>& missing() const { return missing_; }

private:
    std::vector<NativeCapturePermission> missing_;
};

// Both permissions as the desktop grants them now.
NativeCapturePermissionSnapshot
currentNativeCapturePermissions(const platform::permissions::PermissionChecks& checks);
// Checks the required permissions, asking the desktop for each missing one first when
// `prompt` is set (a permission listed twice may be asked for twice); throws
// MissingNativeCapturePermissionsError for those still missing. GUI thread.
NativeCapturePermissionSnapshot
ensureNativeCapturePermissions(platform::permissions::PermissionChecks& checks,
                               const std::vector<NativeCapturePermission>& required, bool prompt);
// Asks the desktop for one permission; the state read right after, before any answer.
NativeCapturePermissionSnapshot
requestNativeCapturePermission(platform::permissions::PermissionChecks& checks,
                               NativeCapturePermission permission);

} // namespace torvane::capture

namespace torvane::contracts {

template <>
struct EnumTable<capture::NativeCapturePermission> {
    static constexpr std::string_view name = "NativeCapturePermission";
    static constexpr EnumEntry<capture::NativeCapturePermission> entries[] = {
        {capture::NativeCapturePermission::accessibility, "accessibility"},
        {capture::NativeCapturePermission::screenRecording, "screenRecording"},
    };
};

template <>
struct Codec<capture::NativeCapturePermissionSnapshot> {
    static void write(const capture::NativeCapturePermissionSnapshot& value,
                      boost::json::value& out);
    static capture::NativeCapturePermissionSnapshot read(const boost::json::value& in,
                                                         CodingPath& path);
};

} // namespace torvane::contracts
