#pragma once
// The app's one record of what the desktop lets it do for capture and for acting on other apps,
// and the one place that asks for it: Accessibility (the accessibility bus switched on),
// Screen Recording (the X11 display answering), Full Disk Access (always there on Linux, so the
// settings list no row for it), with the microphone (the sound server giving a source) reported to
// analytics beside them. What each one stands for on Linux is in
// platform/permissions/PermissionChecks.h.
//
// The model never polls: its state changes only in refresh() (or request(), which refreshes
// first). The views refresh when they appear and each time the app becomes active. Every
// property notifies only on a real change; analytics hears "permissions_snapshot" on the first
// refresh and then whenever the set of four answers changes.
//
// Linux keeps no per-app privacy list that the user drags an app into, so a request never
// opens a settings window: the app grants what it can itself (it switches the accessibility
// bus on, which the bus's launcher also writes into the desktop's own setting) and says so when
// that did not take.
//
// GUI thread only.

#include "Torvane/capture/NativeCapturePermissions.h"
#include "Torvane/identity/NativeAnalytics.h"
#include "platform/permissions/PermissionChecks.h"

#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace torvane::permissions {

class PermissionsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the one permissions model.")
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY snapshotChanged)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY snapshotChanged)
    Q_PROPERTY(bool allGranted READ allGranted NOTIFY snapshotChanged)
    Q_PROPERTY(bool hasFullDiskAccess READ hasFullDiskAccess NOTIFY hasFullDiskAccessChanged)
    // Empty when there is no error.
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(QString appName READ appNameText CONSTANT)
    // The permission rows of the settings, in their fixed order: [{"title", "description",
    // "granted"}].
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    // The line under the rows.
    Q_PROPERTY(QString footer READ footer CONSTANT)
    // The paragraph above the rows when they stand on their own.
    Q_PROPERTY(QString explanation READ explanation CONSTANT)

public:
    // What a caller asks for: one of the two capture permissions, or Full Disk Access.
    struct FullDiskAccess {
        friend bool operator==(FullDiskAccess, FullDiskAccess) = default;
    };
    using Permission = std::variant<capture::NativeCapturePermission, FullDiskAccess>;

    static constexpr const char* explanationText =
        "These permissions let Torvane understand what you're working on and control apps "
        "when you ask.";

    // `checks` is the desktop's (none: nothing is granted and nothing can be asked for);
    // `appName` the name the app goes by, "Torvane" when none is given.
    PermissionsModel(platform::permissions::PermissionChecks* checks,
                     identity::NativeAnalytics& analytics, std::optional<std::string> appName = {},
                     QObject* parent = nullptr);

    // "Accessibility", "Screen Recording", "Full Disk Access".
    static std::string displayName(const Permission& permission);
    // The line under a permission's title in the settings.
    static std::string description(const Permission& permission);
    // The permission a row's title names; none for any other text.
    static std::optional<Permission> permissionNamed(const std::string& title);
    // The rows in their order: the two capture permissions, the only ones this desktop grants.
    static const std::vector<Permission>& sectionPermissions();

    const capture::NativeCapturePermissionSnapshot& snapshot() const { return snapshot_; }
    bool accessibility() const { return snapshot_.accessibility; }
    bool screenRecording() const { return snapshot_.screenRecording; }
    bool hasFullDiskAccess() const { return hasFullDiskAccess_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::string& appName() const { return appName_; }
    // Both capture permissions; Full Disk Access and the microphone do not count.
    bool allGranted() const;
    bool isGranted(const Permission& permission) const;
    // The set last reported to analytics; none before the first refresh.
    const std::optional<std::map<std::string, bool>>& reportedPermissions() const {
        return reportedPermissions_;
    }

    // Re-reads every permission, publishes what changed, reports a changed set to analytics
    // and clears the error.
    Q_INVOKABLE void refresh();
    // Refreshes; for a missing capture permission asks the desktop for it and reads again;
    // when it is still missing, errorMessage tells why. Nothing happens for a granted one.
    void request(const Permission& permission);

    // Called with the new value each time refresh() sees Full Disk Access change.
    std::function<void(bool)> onFullDiskAccessChanged;

    // For views: a row's "Enable", as the user action "PermissionsView.enable".
    Q_INVOKABLE void enable(const QString& title);
    // A PermissionRow's button: runs `action` (a JavaScript function) as the user action
    // "PermissionsView.request" for the row titled `title`.
    Q_INVOKABLE void requestAction(const QString& title, const QJSValue& action);
    QString errorMessageText() const {
        return errorMessage_ ? QString::fromStdString(*errorMessage_) : QString();
    }
    QString appNameText() const { return QString::fromStdString(appName_); }
    QVariantList rows() const;
    QString footer() const;
    QString explanation() const { return QString::fromUtf8(explanationText); }

signals:
    void snapshotChanged();
    void hasFullDiskAccessChanged();
    void errorMessageChanged();
    void rowsChanged();

private:
    capture::NativeCapturePermissionSnapshot read() const;
    void setSnapshot(const capture::NativeCapturePermissionSnapshot& snapshot);
    void setErrorMessage(std::optional<std::string> message);

    platform::permissions::PermissionChecks* checks_;
    identity::NativeAnalytics& analytics_;
    std::string appName_;
    capture::NativeCapturePermissionSnapshot snapshot_;
    bool hasFullDiskAccess_ = false;
    std::optional<std::string> errorMessage_;
    std::optional<std::map<std::string, bool>> reportedPermissions_;
};

} // namespace torvane::permissions
