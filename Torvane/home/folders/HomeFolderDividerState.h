#pragma once
// The handle between the folder sidebar and the Home's list: dragging it sideways sets the
// sidebar's width from the width it had when the drag began, the distance moved on screen
// divided by the Home's zoom; far enough to the left it hides the sidebar. The settings are
// written once per drag: when it ends, or when it hides the sidebar (which saves at once, and
// after which the rest of that drag changes nothing).
//
// GUI thread only.

#include "Torvane/home/folders/HomeOrganization.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace torvane::home {

class HomeFolderDividerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::home::HomeOrganization* organization READ organization WRITE setOrganization
                   NOTIFY organizationChanged)
    Q_PROPERTY(double zoom READ zoom WRITE setZoom NOTIFY zoomChanged)
    Q_PROPERTY(bool dragging READ dragging NOTIFY draggingChanged)

public:
    explicit HomeFolderDividerState(QObject* parent = nullptr);

    HomeOrganization* organization() const { return organization_; }
    void setOrganization(HomeOrganization* organization);
    double zoom() const { return zoom_; }
    void setZoom(double zoom);
    bool dragging() const { return startWidth_.has_value(); }
    const std::optional<double>& startWidth() const { return startWidth_; }

    // The drag moved `distance` points on screen (rightward positive) since it began.
    Q_INVOKABLE void moved(double distance);
    // The drag ended.
    Q_INVOKABLE void ended();

signals:
    void organizationChanged();
    void zoomChanged();
    void draggingChanged();

private:
    QPointer<HomeOrganization> organization_;
    double zoom_ = 1;
    std::optional<double> startWidth_;
    bool hid_ = false;
};

} // namespace torvane::home
