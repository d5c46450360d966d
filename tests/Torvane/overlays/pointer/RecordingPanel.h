#pragma once
// A pointer card whose panel records what it is asked to show instead of opening a window.

#include "Torvane/overlays/pointer/CursorAugmentationOverlay.h"

#include <memory>
#include <vector>

namespace torvane::overlays::testing {

// Records the panel's calls; visible from a show to the next hide.
class RecordingPanel final : public CursorOverlayPanel {
public:
    struct Shown {
        QSizeF size;
        QPointF offset, anchor;
        bool followsCursor, isInteractive, isDraggable;
        Content content;
    };
    void show(QSizeF size, QPointF offset, QPointF anchor, bool followsCursor, bool isInteractive,
              bool isDraggable, Content content) override {
        shown.push_back({size, offset, anchor, followsCursor, isInteractive, isDraggable, content});
        visible = true;
    }
    void hide() override {
        ++hides;
        visible = false;
        presentedKey.reset();
        impressionID.reset();
    }
    void resizePreservingTopLeft(QSizeF size) override { resizes.push_back(size); }
    void sampleBackground(std::optional<QRectF> rect) override { samples.push_back(rect); }
    bool isVisible() const override { return visible; }

    int cards() const {
        int n = 0;
        for (const auto& s : shown) {
            n += s.content == Content::card;
        }
        return n;
    }

    std::vector<Shown> shown;
    std::vector<QSizeF> resizes;
    std::vector<std::optional<QRectF>> samples;
    int hides = 0;
    bool visible = false;
};

// A pointer card on a recording panel, with the card scale `scale` points to.
inline std::unique_ptr<CursorAugmentationOverlay>
recordingCard(identity::NativeAnalytics& analytics, RecordingPanel*& panel,
              const double* scale = nullptr) {
    auto owned = std::make_unique<RecordingPanel>();
    panel = owned.get();
    CursorAugmentationOverlay::Dependencies deps;
    deps.analytics = &analytics;
    if (scale) {
        deps.scale = [scale] { return *scale; };
    }
    deps.iconSize = [](const CursorIconParameters&, double,
                       const std::optional<RightClickGesture>& reminder) {
        return reminder ? QSizeF(160, 26) : QSizeF(90, 26);
    };
    return std::make_unique<CursorAugmentationOverlay>(std::move(owned), std::move(deps));
}

} // namespace torvane::overlays::testing
