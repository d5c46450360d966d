// The dock model's placement and sizes: the rules of AmbientDockLayout.h over the model's state,
// its rows' titles and the screen its placement names, kept in one value that is published only
// when a size really changed.

#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"

#include <QGuiApplication>

namespace torvane::overlays {

void AmbientDockModel::setPlacement(const AmbientDockPlacement& placement) {
    if (placement == placement_) {
        return;
    }
    placement_ = placement;
    railIsLeft_ = isLeft(placement.corner);
    setRailHomeFirst(isTop(placement.corner));
    emit placementChanged();
    updateMetrics();
}

QString AmbientDockModel::cornerName() const {
    return QString::fromUtf8(rawValue(placement_.corner));
}

QSizeF AmbientDockModel::openPanelSizeValue() const {
    const auto& size = metrics().openPanelSize;
    return {size.width, size.height};
}

double AmbientDockModel::dockHeight(const Rect& visibleFrame, bool showsHide) const {
    return overlays::dockHeight(int(items().size()), rowHeight(), visibleFrame, showsHide);
}

std::optional<platform::windows::DisplayScreen> AmbientDockModel::placedScreen() const {
    if (!deps_.screens) {
        return std::nullopt;
    }
    return overlays::placedScreen(*deps_.screens, placement_);
}

DockLabelState AmbientDockModel::labelState() const {
    DockLabelState s;
    s.isRepositioning = isRepositioning_;
    s.hasWalkthroughItem = walkthroughItemID_.has_value();
    s.isRailHovered = isRailHovered_;
    s.hasHoveredItem = hoveredItemID_.has_value();
    s.hasPinnedItem = pinnedItemID_.has_value();
    s.isCardHovered = isCardHovered_;
    s.isCardAway = isCardAway_;
    return s;
}

void AmbientDockModel::observeLayout() {
    for (auto changed :
         {&AmbientDockModel::itemsChanged, &AmbientDockModel::labelFontSizeChanged,
          &AmbientDockModel::isRepositioningChanged, &AmbientDockModel::hoveredItemIDChanged,
          &AmbientDockModel::pinnedItemIDChanged, &AmbientDockModel::isRailHoveredChanged,
          &AmbientDockModel::isCardHoveredChanged, &AmbientDockModel::isCardAwayChanged}) {
        connect(this, changed, this, &AmbientDockModel::updateMetrics);
    }
    // The app's own screens unless the model was given others.
    if (!deps_.screens && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        deps_.screens = &platform::applicationScreens();
    }
    if (deps_.screens) {
        connect(deps_.screens, &platform::windows::DisplayScreens::screensChanged, this,
                &AmbientDockModel::updateMetrics);
    }
    updateMetrics();
}

const AmbientDockMetrics& AmbientDockModel::metrics() const {
    if (!metricsRead_) {
        metricsRead_ = true;
        if (auto measured = measuredMetrics()) {
            metrics_ = *measured;
        }
    }
    return metrics_;
}

std::optional<AmbientDockMetrics> AmbientDockModel::measuredMetrics() const {
    // Text is measured in the GUI application's fonts; a model made without one (a console
    // tool) keeps its sizes at zero.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return std::nullopt;
    }
    const auto screen = placedScreen();
    return labels_.metrics(
        labelState(), items(),
        [](const AmbientDockItem& item) -> const std::string& { return item.title(); },
        labelFontSize_, placement_.corner,
        screen ? std::optional<Rect>(screen->visibleFrame) : std::nullopt);
}

void AmbientDockModel::updateMetrics() {
    // Until the sizes are first read nobody holds them: the first read measures them. The
    // dock is made with the session, long before a signed-out user's screen shows it.
    if (!metricsRead_) {
        return;
    }
    auto next = measuredMetrics();
    if (!next || *next == metrics_) {
        return;
    }
    metrics_ = *next;
    emit metricsChanged();
}

} // namespace torvane::overlays
