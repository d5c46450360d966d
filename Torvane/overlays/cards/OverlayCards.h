#pragma once
// The cards' measures and rules as the views read them: the text block's estimated size and the
// card's fonts, the text area's height and the height report's threshold, what the action rows
// show and how a text button looks in its state, and a press run as a user action on a card
// (with the card's environment, or with none). A QML singleton; GUI thread only.

#include "Torvane/overlays/cards/OverlayEnvironment.h"

#include <QFont>
#include <QJSValue>
#include <QObject>
#include <QSizeF>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace torvane::overlays {

class OverlayCards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double scrollerWidth READ scrollerWidth CONSTANT)

public:
    using QObject::QObject;

    static double scrollerWidth();

    // The card's fonts at the overlay text scale. `revision` is OverlayTypography.revision: the
    // font does not use it, but a binding must pass it so that it is evaluated again when the
    // scale changes (a compiled binding drops a read whose value it never uses).
    Q_INVOKABLE QFont textFont(double zoom, int revision) const;
    Q_INVOKABLE QFont titleFont(double zoom, int revision) const;
    Q_INVOKABLE QFont accessFont(double zoom, int revision) const;
    Q_INVOKABLE QFont captionFont(double zoom, int revision) const;

    // `title` and `accessMessage`: a string, or null/undefined/empty for none;
    // `maximumTextWidth`: a number, or null/undefined for the card's text width.
    Q_INVOKABLE QSizeF contentSize(const QVariant& title, const QString& text,
                                   const QVariant& accessMessage, double zoom, double topInset,
                                   const QVariant& maximumTextWidth, double titleOverhang) const;
    Q_INVOKABLE double scrollGutter(bool growsDownward) const;
    Q_INVOKABLE double textWidth(double zoom, double width, bool growsDownward) const;
    // `maximumContentHeight`: a number, or null/undefined for none.
    Q_INVOKABLE double contentHeight(double zoom, bool growsDownward,
                                     const QVariant& maximumContentHeight,
                                     double naturalContentHeight, double footerHeight) const;
    // `reported`: the last height told, or null/undefined before the first.
    Q_INVOKABLE bool reportsHeight(const QVariant& reported, double height) const;

    // {dismissOnly, showsOpenChat, showsRun, runEnabled, runSpins, showsDismiss}; an unknown
    // state reads as one whose access is not known.
    Q_INVOKABLE QVariantMap suggestionRow(const QString& state, bool hasOpenChat,
                                          bool hasDismissal) const;
    // {showsOpenThread, showsGroup, showsOpenResult, showsDismiss}.
    Q_INVOKABLE QVariantMap resultRow(bool hasOpenThread, bool hasOpenResult,
                                      bool hasDismissal) const;
    // {backgroundOpacity, opacity}.
    Q_INVOKABLE QVariantMap textButtonLook(bool enabled, bool hovered, bool pressed) const;
    Q_INVOKABLE double actionRowHeight(double zoom) const;
    // How long a pulse that starts now waits for the next turn of the one shared 2-second
    // cycle, in milliseconds, so that every pulse on screen runs in the same phase.
    Q_INVOKABLE int pulseWait() const;
    static int pulseWait(qint64 nowMs) {
        return int((pulseCycleMs - nowMs % pulseCycleMs) % pulseCycleMs);
    }
    static constexpr qint64 pulseCycleMs = 2000;

    // Runs `handler` as the user action `controlID` in `environment`'s context, or on the
    // surface "overlay" without properties when there is none.
    Q_INVOKABLE void act(torvane::overlays::OverlayEnvironment* environment,
                         const QString& controlID, const QJSValue& handler) const;
    // Runs `handler` as the user action `controlID` on `surface`, without properties.
    Q_INVOKABLE void actOn(const QString& surface, const QString& controlID,
                           const QJSValue& handler) const;
};

} // namespace torvane::overlays
