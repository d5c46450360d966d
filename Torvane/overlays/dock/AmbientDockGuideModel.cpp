#include "Torvane/overlays/dock/AmbientDockGuideModel.h"

namespace torvane::overlays {

void AmbientDockGuideModel::setSlotList(std::vector<AmbientDockSlot> list) {
    if (list == slots_) {
        return;
    }
    slots_ = std::move(list);
    emit slotListChanged();
}

void AmbientDockGuideModel::setTarget(std::optional<AmbientDockSlot> target) {
    if (target == target_) {
        return;
    }
    target_ = std::move(target);
    emit targetChanged();
}

void AmbientDockGuideModel::setVisible(bool visible) {
    if (visible == isVisible_) {
        return;
    }
    isVisible_ = visible;
    emit isVisibleChanged();
}

} // namespace torvane::overlays

#include "moc_AmbientDockGuideModel.cpp" // NOLINT(bugprone-suspicious-include)
