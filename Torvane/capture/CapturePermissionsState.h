#pragma once
// The two capture permissions as the recording views watch them: the state last read from the
// desktop, re-read on refresh(), with a notice only when it changed. "Granted" means both.
//
// GUI thread only.

#include "Torvane/capture/NativeCapturePermissions.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace torvane::capture {

class CapturePermissionsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The session owns the capture permission state.")
    Q_PROPERTY(bool accessibility READ accessibility NOTIFY snapshotChanged)
    Q_PROPERTY(bool screenRecording READ screenRecording NOTIFY snapshotChanged)
    Q_PROPERTY(bool granted READ granted NOTIFY snapshotChanged)

public:
    // Reads both permissions from the desktop now.
    using Reader = std::function<NativeCapturePermissionSnapshot()>;

    explicit CapturePermissionsState(Reader read, QObject* parent = nullptr);

    const NativeCapturePermissionSnapshot& snapshot() const { return snapshot_; }
    bool accessibility() const { return snapshot_.accessibility; }
    bool screenRecording() const { return snapshot_.screenRecording; }
    bool granted() const { return snapshot_.accessibility && snapshot_.screenRecording; }

    // Re-reads the desktop's grants.
    Q_INVOKABLE void refresh();
    // refresh(), then the state read; what the recording model's resume() takes.
    NativeCapturePermissionSnapshot refreshed() {
        refresh();
        return snapshot_;
    }

signals:
    void snapshotChanged();

private:
    Reader read_;
    NativeCapturePermissionSnapshot snapshot_;
};

} // namespace torvane::capture
