#pragma once
// The calendar scene's state and script: the pointer, how many hours the event dragged out on
// Monday spans, and whether it shows its title. A pass brings the pointer to Monday at 9,
// presses, drags to 12 while the event grows in step along the pointer's own vertical curve,
// releases, and the title fades in. The calendar's texts are mock data, kept as stored. GUI
// thread only.

#include "Torvane/onboarding/demos/DemoCursor.h"
#include "Torvane/onboarding/demos/DemoMotion.h"
#include "Torvane/onboarding/demos/DemoScript.h"
#include "Torvane/onboarding/demos/WorkspaceDemoLayout.h"

#include <QRectF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace torvane::onboarding::demos {

class WorkspaceDemoState : public DemoScript {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvane::onboarding::demos::DemoCursor* cursor READ cursor CONSTANT)
    Q_PROPERTY(double dragged READ dragged NOTIFY draggedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion draggedMotion READ draggedMotion NOTIFY
                   draggedMotionChanged)
    Q_PROPERTY(bool isNamed READ isNamed NOTIFY isNamedChanged)
    Q_PROPERTY(torvane::onboarding::demos::DemoMotion isNamedMotion READ isNamedMotion NOTIFY
                   isNamedMotionChanged)
    Q_PROPERTY(QRectF window READ window CONSTANT)
    Q_PROPERTY(QStringList days READ days CONSTANT)
    Q_PROPERTY(QStringList hours READ hours CONSTANT)
    Q_PROPERTY(double gutter READ gutter CONSTANT)
    Q_PROPERTY(double headerHeight READ headerHeight CONSTANT)
    Q_PROPERTY(double hourHeight READ hourHeight CONSTANT)
    Q_PROPERTY(double dayWidth READ dayWidth CONSTANT)

public:
    static constexpr QPointF startPoint{570, 221};
    // The drag's curve: the pointer's vertical one, over the drag.
    static constexpr DemoMotion drag =
        DemoMotion::cubic(0.3, 0.25, 0.2, 1.0, WorkspaceDemoLayout::dragDuration);

    explicit WorkspaceDemoState(QObject* parent = nullptr);

    DemoCursor* cursor() const { return cursor_; }
    double dragged() const { return dragged_; }
    DemoMotion draggedMotion() const { return draggedMotion_; }
    bool isNamed() const { return isNamed_; }
    DemoMotion isNamedMotion() const { return isNamedMotion_; }
    QRectF window() const { return WorkspaceDemoLayout::window; }
    QStringList days() const;
    QStringList hours() const;
    double gutter() const { return WorkspaceDemoLayout::gutter; }
    double headerHeight() const { return WorkspaceDemoLayout::headerHeight; }
    double hourHeight() const { return WorkspaceDemoLayout::hourHeight; }
    double dayWidth() const { return WorkspaceDemoLayout::dayWidth; }
    Q_INVOKABLE QRectF eventFrame(int day, double from, double hours) const {
        return WorkspaceDemoLayout::eventFrame(day, from, hours);
    }

    void reset() override;
    void finish() override;
    QCoro::Task<> play(DemoRun& run) override;

signals:
    void draggedChanged();
    void draggedMotionChanged();
    void isNamedChanged();
    void isNamedMotionChanged();

private:
    void setDragged(double hours, DemoMotion motion = {});
    void setNamed(bool named, DemoMotion motion = {});

    DemoCursor* cursor_;
    double dragged_ = 0;
    DemoMotion draggedMotion_;
    bool isNamed_ = false;
    DemoMotion isNamedMotion_;
};

} // namespace torvane::onboarding::demos
