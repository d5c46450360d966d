#pragma once
// What the corner guides show while the dock's rail is dragged: every corner slot of every
// screen (taken when the drag begins, so the outlines have the rail's present size), the slot
// a release would go to now, and whether the guides show. The corner placement owns and drives
// it; one guide view per screen draws it. Each change is announced only when the value changes.
//
// GUI thread only.

#include "Torvane/overlays/dock/AmbientDockCornerRules.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

namespace torvane::overlays {

class AmbientDockGuideModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The corner placement owns the guides' model.")
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)

public:
    using QObject::QObject;

    // In the order the corner placement gives them (`slotsOn`).
    const std::vector<AmbientDockSlot>& slotList() const { return slots_; }
    void setSlotList(std::vector<AmbientDockSlot> list);
    const std::optional<AmbientDockSlot>& target() const { return target_; }
    void setTarget(std::optional<AmbientDockSlot> target);
    bool isVisible() const { return isVisible_; }
    void setVisible(bool visible);

signals:
    void slotListChanged();
    void targetChanged();
    void isVisibleChanged();

private:
    std::vector<AmbientDockSlot> slots_;
    std::optional<AmbientDockSlot> target_;
    bool isVisible_ = false;
};

} // namespace torvane::overlays
