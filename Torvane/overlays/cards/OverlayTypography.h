#pragma once
// The one maker of the overlay cards' fonts: a text style and an optional weight become the
// theme's size for that style times the overlay text scale, in the style's own face or, with a
// weight, in the system face at that weight. The scale is the one overlay scale of the app: the
// Home fonts' overlay text size follows it. `systemBodySize` is the body size the overlays last
// saw; the pointer overlay's model writes it.
//
// Both values notify only on a real change. A view that makes its fonts here passes `revision`
// to the font function, so that its binding is evaluated again when either value changes: a
// read of `revision` whose value the binding does not use is dropped when the binding is
// compiled, and with it the dependency. The process's one instance is the QML singleton
// `OverlayTypography`. GUI thread only.
//
// Views that change the scale only while they show hold it through `pushScale`: each holder
// gets a token and the scale in force when it came is kept with it. The newest holder's value
// is the scale; when the newest leaves, the scale it found comes back; when an older one leaves
// first, only its entry goes (the holder above it takes over what it found), so holders that
// overlap never write back each other's values.

#include "Torvane/home/window/HomeFonts.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <vector>

class QJSEngine;
class QQmlEngine;

namespace torvane::overlays {

class OverlayTypography : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double scale READ scale WRITE setScale NOTIFY scaleChanged)
    Q_PROPERTY(double systemBodySize READ systemBodySize WRITE setSystemBodySize NOTIFY
                   systemBodySizeChanged)
    // Raised by every change of either value.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

public:
    using Style = home::HomeFonts::Style;

    // Not default-constructible, so that QML takes the process's one instance from create()
    // instead of making its own, which C++'s changes of the scale would never reach.
    explicit OverlayTypography(QObject* parent);
    static OverlayTypography& shared();
    static OverlayTypography* create(QQmlEngine*, QJSEngine*);

    // The theme's body size: what the overlays take for the system's preferred body size.
    static double preferredBodySize();

    double scale() const { return scale_; }
    void setScale(double scale);
    double systemBodySize() const { return systemBodySize_; }
    void setSystemBodySize(double size);
    int revision() const { return revision_; }

    using ScaleToken = quint64;
    // Sets the scale to `scale` until the token is released.
    ScaleToken pushScale(double scale);
    // Drops the holder; a token already released, or never given, changes nothing.
    void releaseScale(ScaleToken token);
    std::size_t scaleHolders() const { return holders_.size(); }

    // The font of `style` at the overlay scale, with `weight` in the system face, at `zoom`.
    QFont font(Style style, std::optional<QFont::Weight> weight = std::nullopt,
               double zoom = 1) const;
    // The size in pixels before it is rounded for the font.
    double size(Style style, double zoom = 1) const;
    // For views: a style name as the Home fonts name them; a weight below 0 is none; `revision`
    // is this object's, passed only so that the caller's binding follows it.
    Q_INVOKABLE QFont font(const QString& style, int weight, double zoom, int revision) const;

signals:
    void scaleChanged();
    void systemBodySizeChanged();
    void revisionChanged();

private:
    double scale_ = 1;
    double systemBodySize_;
    int revision_ = 0;
    struct Holder {
        ScaleToken token;
        double before;
    };
    // Oldest first.
    std::vector<Holder> holders_;
    ScaleToken nextToken_ = 1;
};

} // namespace torvane::overlays
