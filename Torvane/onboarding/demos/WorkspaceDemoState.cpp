#include "Torvane/onboarding/demos/WorkspaceDemoState.h"

namespace torvane::onboarding::demos {

WorkspaceDemoState::WorkspaceDemoState(QObject* parent)
    : DemoScript(parent)
    , cursor_(new DemoCursor(this)) {}

QStringList WorkspaceDemoState::days() const {
    return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed")};
}

QStringList WorkspaceDemoState::hours() const {
    return {QStringLiteral("9"),  QStringLiteral("10"), QStringLiteral("11"),
            QStringLiteral("12"), QStringLiteral("1"),  QStringLiteral("2")};
}

void WorkspaceDemoState::reset() {
    cursor_->reset(startPoint);
    setDragged(0);
    setNamed(false);
}

void WorkspaceDemoState::finish() {
    setDragged(WorkspaceDemoLayout::firstDayHours);
    setNamed(true);
}

QCoro::Task<> WorkspaceDemoState::play(DemoRun& run) {
    using namespace WorkspaceDemoLayout;
    co_await run.pause(0.8);
    cursor_->move(monday(0), 1.0);
    co_await run.pause(1.0);
    cursor_->setPressed(true, DemoMotion::easeOut(0.06));
    co_await run.pause(0.15);
    // The event first, the pointer in the same instant: its lower edge keeps step.
    setDragged(firstDayHours, drag);
    cursor_->move(monday(firstDayHours), dragDuration);
    co_await run.pause(dragDuration);
    cursor_->setPressed(false, DemoMotion::easeOut(0.08));
    co_await run.pause(0.25);
    setNamed(true, DemoMotion::easeOut(0.3));
}

void WorkspaceDemoState::setDragged(double hours, DemoMotion motion) {
    demoAssign(this, dragged_, draggedMotion_, hours, motion,
               &WorkspaceDemoState::draggedMotionChanged, &WorkspaceDemoState::draggedChanged);
}

void WorkspaceDemoState::setNamed(bool named, DemoMotion motion) {
    demoAssign(this, isNamed_, isNamedMotion_, named, motion,
               &WorkspaceDemoState::isNamedMotionChanged, &WorkspaceDemoState::isNamedChanged);
}

} // namespace torvane::onboarding::demos

#include "moc_WorkspaceDemoState.cpp" // NOLINT(bugprone-suspicious-include)
