#include "Torvane/home/folders/HomeFolderDrag.h"

namespace torvane::home {

HomeFolderDrag::HomeFolderDrag(QObject* parent)
    : QObject(parent) {}

void HomeFolderDrag::setOrganization(HomeOrganization* organization) {
    if (!followOrganization(organization_, organization, connections_, this,
                            &HomeFolderDrag::recheck,
                            {&HomeOrganization::settingsChanged, &HomeOrganization::linkChanged})) {
        return;
    }
    emit organizationChanged();
    recheck();
}

bool HomeFolderDrag::available() const {
    return available_;
}

void HomeFolderDrag::recheck() {
    const bool available = organization_ && organization_->enabled() && organization_->canEdit();
    if (available != available_) {
        available_ = available;
        emit availableChanged();
    }
}

QString HomeFolderDrag::beginChat(const QString& chatID) {
    if (!organization_) {
        return {};
    }
    return QString::fromStdString(
        organization_->beginDrag(organization::ChatDrag{chatID.toStdString()}));
}

QString HomeFolderDrag::beginFolder(const QString& folderID) {
    if (!organization_) {
        return {};
    }
    return QString::fromStdString(
        organization_->beginDrag(organization::FolderDrag{folderID.toStdString()}));
}

} // namespace torvane::home

#include "moc_HomeFolderDrag.cpp" // NOLINT(bugprone-suspicious-include)
