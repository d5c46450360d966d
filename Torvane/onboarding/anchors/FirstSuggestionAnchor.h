#pragma once
// The mark a view places behind itself so that the walkthrough, the dock's landing point and the
// cards' collapse can find it on screen: an invisible item that fills its parent, takes no
// input, and keeps itself registered under its target in one registry for the whole process.
// Several marks may carry one target (a view being rebuilt, the same place shown twice); a lookup
// uses the first live one: it still carries the target, its window is shown, exposed and on the
// desktop the user is on, it is visible itself and through its ancestors, and it is not empty.
//
// `geometryChanged` fires (on the mark and on the registry, with the mark) after each change of
// the mark's geometry, of an ancestor's position or scale, of its window, of that window's
// geometry and of its or its window's visibility, registered or not: whoever shows where a
// target is measures again.
//
// The registry holds its marks weakly: an entry goes with the last mark of its target, at the
// next registration once every mark of it carries another target, and at once when a mark is
// destroyed. Frames are in global screen coordinates with a top-left origin: the mark's rect in
// its window's scene, mapped by the window; `mainApp` gives the whole window's frame.
//
// GUI thread only.

#include "Torvane/onboarding/anchors/FirstSuggestionTarget.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QVariant>
#include <QWindow>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <vector>

class QWindow;

namespace torvane::platform::windows {
class OverlayWindows;
}

namespace torvane::onboarding::anchors {

class FirstSuggestionAnchor : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // A FirstSuggestionTargets value, or undefined for none (nothing is registered).
    Q_PROPERTY(QVariant target READ targetValue WRITE setTargetValue NOTIFY targetChanged)

public:
    explicit FirstSuggestionAnchor(QQuickItem* parent = nullptr);
    ~FirstSuggestionAnchor() override;

    const std::optional<FirstSuggestionTarget>& target() const { return target_; }
    void setTarget(std::optional<FirstSuggestionTarget> target);
    // The marked rectangle in its window's scene (the window's content, top-left origin).
    QRectF elementRect() const;

    // ---- the lookups: where a target is now ----
    // The target's frame on screen; none without a live mark.
    static std::optional<QRectF> screenFrame(const FirstSuggestionTarget& target);
    // The window of the target's live mark.
    static QWindow* window(const FirstSuggestionTarget& target);
    // Any registered mark, live or not, is in that window.
    static bool contains(const QWindow* window);

signals:
    void targetChanged();
    void geometryChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // The mark's window's exposure: a window is shown before the display exposes it (later still
    // under a compositing manager), and only an exposed window gives a frame, so a mark must be
    // heard when its window's exposure changes, which QWindow has no signal for.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QVariant targetValue() const;
    void setTargetValue(const QVariant& value);
    void fillParent();
    void followAncestors();
    void followWindow();
    void moved();

    std::optional<FirstSuggestionTarget> target_;
    std::vector<QMetaObject::Connection> ancestors_;
    std::vector<QMetaObject::Connection> windowLinks_;
    QPointer<QWindow> watched_;
    bool exposed_ = false;
};

// The one registry of marks.
class FirstSuggestionAnchors : public QObject {
    Q_OBJECT

public:
    static FirstSuggestionAnchors& shared();

    // The desktop's window manager, asked whether a window is on the desktop the user is on;
    // none: every window is.
    void setDesktop(platform::windows::OverlayWindows* windows) { desktop_ = windows; }
    platform::windows::OverlayWindows* desktop() const { return desktop_; }

    // The first live mark of the target, else none.
    // `sceneRect`, when given, receives the mark's rectangle in its window, measured once.
    FirstSuggestionAnchor* liveAnchor(const FirstSuggestionTarget& target,
                                      QRectF* sceneRect = nullptr) const;
    std::optional<QRectF> screenFrame(const FirstSuggestionTarget& target) const;
    QWindow* window(const FirstSuggestionTarget& target) const;
    bool contains(const QWindow* window) const;
    // The window is shown, exposed and on the desktop the user is on.
    bool showsHere(const QWindow& window) const;

    // ---- for the marks ----
    void registerAnchor(FirstSuggestionAnchor& anchor);
    void forget(FirstSuggestionAnchor& anchor);
    void moved(FirstSuggestionAnchor& anchor) { emit geometryChanged(&anchor); }

    // ---- counts, for the tests and the benchmark ----
    std::size_t entryCount() const { return static_cast<std::size_t>(entries_.size()); }
    std::size_t markCount() const;
    std::int64_t lookups() const { return lookups_; }

signals:
    // A registered mark, or one that may be, may have moved.
    void geometryChanged(torvane::onboarding::anchors::FirstSuggestionAnchor* anchor);

private:
    using Mark = QPointer<FirstSuggestionAnchor>;
    void prune();

    QHash<FirstSuggestionTarget, std::vector<Mark>> entries_;
    platform::windows::OverlayWindows* desktop_ = nullptr;
    mutable std::int64_t lookups_ = 0;
};

} // namespace torvane::onboarding::anchors
