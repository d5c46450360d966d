#include "Torvane/permissions/PermissionsModel.h"

#include <QVariantMap>

namespace torvane::permissions {

namespace {

using capture::NativeCapturePermission;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

PermissionsModel::PermissionsModel(platform::permissions::PermissionChecks* checks,
                                   identity::NativeAnalytics& analytics,
                                   std::optional<std::string> appName, QObject* parent)
    : QObject(parent)
    , checks_(checks)
    , analytics_(analytics)
    , appName_(appName && !appName->empty() ? *appName : "Torvane")
    , snapshot_(read()) {}

std::string PermissionsModel::displayName(const Permission& permission) {
    if (const auto* capture = std::get_if<NativeCapturePermission>(&permission)) {
        return std::string(capture::displayName(*capture));
    }
    return "Full Disk Access";
}

std::string PermissionsModel::description(const Permission& permission) {
    if (const auto* capture = std::get_if<NativeCapturePermission>(&permission)) {
        return *capture == NativeCapturePermission::accessibility
                   ? "Read app controls and text, and interact with apps when you ask."
                   : "Capture app windows for observations and tasks you request.";
    }
    return "Work with your files and apps when you ask Torvane to do a task.";
}

const std::vector<PermissionsModel::Permission>& PermissionsModel::sectionPermissions() {
    // Only what this desktop grants: Linux keeps no Full Disk Access for a user's own app, so the
    // settings list no row for it (callers may still ask about it).
    static const std::vector<Permission> all = {NativeCapturePermission::accessibility,
                                                NativeCapturePermission::screenRecording};
    return all;
}

std::optional<PermissionsModel::Permission>
PermissionsModel::permissionNamed(const std::string& title) {
    for (const auto& p : sectionPermissions()) {
        if (displayName(p) == title) {
            return p;
        }
    }
    return std::nullopt;
}

bool PermissionsModel::allGranted() const {
    for (auto p : capture::allNativeCapturePermissions()) {
        if (!snapshot_.isGranted(p)) {
            return false;
        }
    }
    return true;
}

bool PermissionsModel::isGranted(const Permission& permission) const {
    if (const auto* capture = std::get_if<NativeCapturePermission>(&permission)) {
        return snapshot_.isGranted(*capture);
    }
    return hasFullDiskAccess_;
}

capture::NativeCapturePermissionSnapshot PermissionsModel::read() const {
    return checks_ ? capture::currentNativeCapturePermissions(*checks_)
                   : capture::NativeCapturePermissionSnapshot{};
}

void PermissionsModel::refresh() {
    setSnapshot(read());

    const bool fullDiskAccess = checks_ && checks_->fullDiskAccessGranted();
    if (fullDiskAccess != hasFullDiskAccess_) {
        hasFullDiskAccess_ = fullDiskAccess;
        emit hasFullDiskAccessChanged();
        emit rowsChanged();
        if (onFullDiskAccessChanged) {
            onFullDiskAccessChanged(fullDiskAccess);
        }
    }

    // The microphone is read here and nowhere else; the model keeps no state of it.
    std::map<std::string, bool> set;
    for (auto p : capture::allNativeCapturePermissions()) {
        set[std::string(contracts::jsonString(p))] = snapshot_.isGranted(p);
    }
    set["fullDiskAccess"] = fullDiskAccess;
    set["microphone"] = checks_ && checks_->microphoneGranted();
    if (reportedPermissions_ != set) {
        identity::Properties properties;
        for (const auto& [key, value] : set) {
            properties[key] = value;
        }
        analytics_.capture("permissions_snapshot", properties);
        reportedPermissions_ = std::move(set);
    }

    setErrorMessage(std::nullopt);
}

void PermissionsModel::request(const Permission& permission) {
    refresh();
    if (isGranted(permission)) {
        return;
    }
    bool granted = false;
    if (const auto* capture = std::get_if<NativeCapturePermission>(&permission)) {
        // The desktop's own grant: switching the accessibility bus on; X11 has nothing to ask.
        if (checks_) {
            setSnapshot(capture::requestNativeCapturePermission(*checks_, *capture));
        }
        granted = snapshot_.isGranted(*capture);
    } else {
        // No such permission exists on Linux: a desktop that lacks it has nowhere to grant it.
        granted =
            checks_ && checks_->openFullDiskAccessSettings() && checks_->fullDiskAccessGranted();
    }
    if (!granted) {
        setErrorMessage(displayName(permission) + " could not be switched on.");
    }
}

void PermissionsModel::setSnapshot(const capture::NativeCapturePermissionSnapshot& snapshot) {
    if (snapshot == snapshot_) {
        return;
    }
    snapshot_ = snapshot;
    emit snapshotChanged();
    emit rowsChanged();
}

void PermissionsModel::setErrorMessage(std::optional<std::string> message) {
    if (message == errorMessage_) {
        return;
    }
    errorMessage_ = std::move(message);
    emit errorMessageChanged();
}

void PermissionsModel::enable(const QString& title) {
    const auto permission = permissionNamed(title.toStdString());
    if (!permission) {
        return;
    }
    analytics_.action("PermissionsView.enable", "settings", {{"permission", title.toStdString()}},
                      [this, p = *permission] { request(p); });
}

void PermissionsModel::requestAction(const QString& title, const QJSValue& action) {
    analytics_.action("PermissionsView.request", "settings", {{"permission", title.toStdString()}},
                      [action]() mutable {
                          if (action.isCallable()) {
                              action.call();
                          }
                      });
}

QVariantList PermissionsModel::rows() const {
    QVariantList out;
    for (const auto& p : sectionPermissions()) {
        QVariantMap row;
        row["title"] = q(displayName(p));
        row["description"] = q(description(p));
        row["granted"] = isGranted(p);
        out << row;
    }
    return out;
}

QString PermissionsModel::footer() const {
    // A grant takes at once here (the accessibility bus and the display are read afresh on every
    // refresh), so nothing asks for a restart.
    return "Enable each permission above for " + appNameText() + ".";
}

} // namespace torvane::permissions

#include "moc_PermissionsModel.cpp"
