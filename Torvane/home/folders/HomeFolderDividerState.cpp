#include "Torvane/home/folders/HomeFolderDividerState.h"

namespace torvane::home {

HomeFolderDividerState::HomeFolderDividerState(QObject* parent)
    : QObject(parent) {}

void HomeFolderDividerState::setOrganization(HomeOrganization* organization) {
    if (organization_ != organization) {
        organization_ = organization;
        emit organizationChanged();
    }
}

void HomeFolderDividerState::setZoom(double zoom) {
    if (zoom != zoom_ && zoom > 0) {
        zoom_ = zoom;
        emit zoomChanged();
    }
}

void HomeFolderDividerState::moved(double distance) {
    if (!organization_ || hid_) {
        return;
    }
    if (!startWidth_) {
        // The first change of a drag takes the width in force, wherever the press landed.
        startWidth_ = organization_->sidebarWidth();
        emit draggingChanged();
    }
    organization_->resizeSidebar(*startWidth_, distance, zoom_);
    // Hidden: the settings were saved with it, and this drag is over.
    hid_ = !organization_->sidebarShown();
}

void HomeFolderDividerState::ended() {
    const bool dragged = startWidth_.has_value();
    const bool hid = hid_;
    startWidth_.reset();
    hid_ = false;
    if (dragged) {
        emit draggingChanged();
    }
    if (dragged && !hid && organization_) {
        organization_->save();
    }
}

} // namespace torvane::home

#include "moc_HomeFolderDividerState.cpp" // NOLINT(bugprone-suspicious-include)
