#pragma once
// A dock window that records what the panel asks of it: its frame, content frame and states,
// and how many writes it took; the test moves it as the user would.

#include "Torvane/overlays/dock/AmbientDockPanel.h"

namespace torvane::overlays::testing {

struct RecordingDockWindow final : AmbientDockWindow {
    bool shown = false;
    QRectF at;
    QRectF content;
    bool contentHidden = true;
    bool ignores = true;
    bool onDesktop = true;
    bool out = false;
    QSizeF fitting{340, 120};
    int frameWrites = 0;
    int otherWrites = 0;

    bool isShown() const override { return shown; }
    QRectF frame() const override { return at; }
    void setFrame(const QRectF& f) override {
        at = f;
        ++frameWrites;
    }
    void setShown(bool s) override {
        shown = s;
        ++otherWrites;
    }
    void setIgnoresMouse(bool i) override {
        ignores = i;
        ++otherWrites;
    }
    void orderFront() override { ++otherWrites; }
    void orderOut() override {
        shown = false;
        out = true;
    }
    bool isOnActiveDesktop() const override { return onDesktop; }
    QSizeF fittingSize(bool) override { return fitting; }
    QRectF contentFrame() const override { return content; }
    void setContentFrame(const QRectF& f) override {
        content = f;
        ++frameWrites;
    }
    void setContentHidden(bool h) override {
        contentHidden = h;
        ++otherWrites;
    }
    bool isContentHidden() const override { return contentHidden; }
    // The user dragged the window.
    void drag(QPointF to) {
        at.moveTopLeft(to);
        onMoved();
    }
};

} // namespace torvane::overlays::testing
