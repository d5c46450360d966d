#pragma once
// The Home's one zoom factor: seven fixed steps from 85 % to 200 %, kept across launches under
// "homeZoom", with the uptime of the last change so that the zoom badge can show itself for a
// moment after each one. The Home's sizes, fonts and split view read it; the floating cards use
// `cardScale`, half as far from 1.
//
// GUI thread only. The process has one (shared()); tests make their own on a file of their own
// and a clock they move by hand.

#include "Torvane/core/Clock.h"
#include "Torvane/core/UserDefaults.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <array>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace torvane::home {

class HomeZoom : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double scale READ scale NOTIFY scaleChanged)
    Q_PROPERTY(double cardScale READ cardScale NOTIFY scaleChanged)
    Q_PROPERTY(bool canZoomIn READ canZoomIn NOTIFY scaleChanged)
    Q_PROPERTY(bool canZoomOut READ canZoomOut NOTIFY scaleChanged)
    // The uptime in seconds of the last change in this process; -1 before the first.
    Q_PROPERTY(double changedAt READ changedAtOrNone NOTIFY changedAtChanged)

public:
    static constexpr std::array<double, 7> steps = {0.85, 1, 1.15, 1.3, 1.5, 1.75, 2};
    static constexpr const char* key = "homeZoom";

    HomeZoom(identity::UserDefaults& defaults, const identity::Clock& clock,
             QObject* parent = nullptr);

    static HomeZoom& shared();
    static HomeZoom* create(QQmlEngine*, QJSEngine*);

    double scale() const { return scale_; }
    const std::optional<double>& changedAt() const { return changedAt_; }
    bool canZoomIn() const { return scale_ < steps.back(); }
    bool canZoomOut() const { return scale_ > steps.front(); }
    double cardScale() const { return cardScaleOf(scale_); }
    static double cardScaleOf(double scale) { return (scale - 1) * 0.5 + 1; }

    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    // Back to 100 %; also at 100 %, which still counts as a change.
    Q_INVOKABLE void reset();

    // How many seconds the zoom badge has left to show after the last change: two seconds from
    // it, 0 when they have passed or nothing changed in this process.
    static constexpr double badgeSeconds = 2;
    Q_INVOKABLE double badgeRemaining() const;

signals:
    void scaleChanged();
    void changedAtChanged();

private:
    void set(std::optional<double> value);
    double changedAtOrNone() const { return changedAt_.value_or(-1); }

    identity::UserDefaults& defaults_;
    const identity::Clock& clock_;
    double scale_ = 1;
    std::optional<double> changedAt_;
};

} // namespace torvane::home
