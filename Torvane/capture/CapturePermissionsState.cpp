#include "Torvane/capture/CapturePermissionsState.h"

namespace torvane::capture {

CapturePermissionsState::CapturePermissionsState(Reader read, QObject* parent)
    : QObject(parent)
    , read_(std::move(read))
    , snapshot_(read_()) {}

void CapturePermissionsState::refresh() {
    const auto next = read_();
    if (next != snapshot_) {
        snapshot_ = next;
        emit snapshotChanged();
    }
}

} // namespace torvane::capture

#include "moc_CapturePermissionsState.cpp"
