#include "Torvane/onboarding/showme/TourNotePanel.h"

namespace torvane::onboarding::showme {

TourNotePanel::TourNotePanel(std::unique_ptr<QQuickItem> view,
                             overlays::InteractionOverlayPanel::Dependencies deps)
    : InteractionOverlayPanel(std::move(deps)) {
    setTitle(QStringLiteral("Pretend Doc - Schmoogle Docs"));
    // The document is pointed at and dragged over, never typed into.
    setTakesKeys(false);
    setLevel(floatingLevel);
    if (view) {
        view_ = view.release();
        view_->setParentItem(contentItem());
        view_->setParent(this);
    }
    auto fit = [this] {
        if (view_) {
            view_->setSize(contentItem()->size());
        }
        shapeTo(QRectF(QPointF(0, 0), QSizeF(size())), cornerRadius);
    };
    connect(this, &QWindow::widthChanged, this, fit);
    connect(this, &QWindow::heightChanged, this, fit);
    fit();
}

TourNotePanel::~TourNotePanel() {
    hide();
}

void TourNotePanel::place(QRect frame) {
    setGeometry(frame);
    shapeTo(QRectF(QPointF(0, 0), QSizeF(frame.size())), cornerRadius);
    show();
}

void TourNotePanel::setShadow(bool shadow) {
    if (shadow == shadow_) {
        return;
    }
    shadow_ = shadow;
    setFlag(Qt::NoDropShadowWindowHint, !shadow);
}

} // namespace torvane::onboarding::showme
