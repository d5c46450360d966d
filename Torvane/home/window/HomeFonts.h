#pragma once
// The Home's and the floating cards' fonts and sizes at a given zoom, from the app's one theme:
// a font by text style or by size grows with the zoom the view is given, and the cards' text
// also follows the overlay text size. QML has no inherited environment, so every view passes
// its zoom explicitly: the Home's views the Home zoom, content shown in a card the card zoom
// (HomeZoom.cardScale), and content that must stay at the normal size 1.
//
// The process's one instance is the QML singleton `HomeFonts`. GUI thread only.

#include "Torvane/home/window/HomeSizes.h"

#include <QFont>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string_view>

class QJSEngine;
class QQmlEngine;

namespace torvane::home {

class HomeFonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The overlay text size the cards' text is multiplied by: the overlay typography's scale,
    // which writes it here (1 until it changes).
    Q_PROPERTY(double overlayTextScale READ overlayTextScale NOTIFY overlayTextScaleChanged)

public:
    enum class Style {
        largeTitle,
        title1,
        title2,
        title3,
        headline,
        subheadline,
        body,
        callout,
        footnote,
        caption1,
        caption2,
    };
    // A view's style name ("title" is title 1, "caption" caption 1); any other name is body.
    static Style styleNamed(std::string_view name);
    // The theme's size of a style in pixels, and the weight the style has of its own.
    static double baseSize(Style style);
    static QFont::Weight ownWeight(Style style);

    explicit HomeFonts(QObject* parent = nullptr);
    static HomeFonts& shared();
    static HomeFonts* create(QQmlEngine*, QJSEngine*);

    // The style's font at `zoom`; a weight below 0 keeps the style's own.
    static QFont zoomed(Style style, double zoom, int weight = -1);
    // The size in pixels before it is rounded for the font.
    static double zoomedSize(Style style, double zoom) { return baseSize(style) * zoom; }

    Q_INVOKABLE QFont font(const QString& style, double zoom, int weight = -1) const;
    // The system face at `size` × `zoom` pixels.
    Q_INVOKABLE QFont sizedFont(double size, double zoom, int weight = QFont::Normal) const;
    // What text without a font of its own uses: the body style at `zoom`.
    Q_INVOKABLE QFont defaultFont(double zoom) const;
    // A card's text: the style at the overlay text size and `zoom`.
    Q_INVOKABLE QFont overlayFont(const QString& style, double zoom, int weight = -1) const;
    Q_INVOKABLE double overlaySize(const QString& style, double zoom) const;
    Q_INVOKABLE double pixelSize(const QString& style, double zoom) const;
    Q_INVOKABLE torvane::home::HomeSizes sizes(double zoom) const { return HomeSizes(zoom); }
    Q_INVOKABLE torvane::home::HomeCardSizes cardSizes(double zoom) const {
        return HomeCardSizes(zoom);
    }

    double overlayTextScale() const { return overlayTextScale_; }
    void setOverlayTextScale(double scale);

signals:
    void overlayTextScaleChanged();

private:
    double overlayTextScale_ = 1;
};

} // namespace torvane::home
