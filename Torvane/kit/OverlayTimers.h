#pragma once
// Timers a view can be handed: the system's by default, the continuous clock's for the scripted
// scenes, a test's by hand. The views' springs, the pointer icon's turns and the scenes' scripts
// wait on them. GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace torvane::messages {

class OverlayTimers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the app or a test")

public:
    explicit OverlayTimers(std::shared_ptr<runtime::TimerSource> source, QObject* parent = nullptr)
        : QObject(parent)
        , source_(std::move(source)) {}
    runtime::TimerSource& source() { return *source_; }
    // For an owner whose waits may outlive this object.
    const std::shared_ptr<runtime::TimerSource>& sharedSource() const { return source_; }
    // The process's timers on Qt's clock.
    static OverlayTimers* system();
    // The process's timers on the continuous clock, which keeps counting while the machine
    // sleeps: what a script's waits count on when nobody hands it timers.
    static OverlayTimers* continuous();

private:
    std::shared_ptr<runtime::TimerSource> source_;
};

} // namespace torvane::messages
