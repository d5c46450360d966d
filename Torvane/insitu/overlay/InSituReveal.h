#pragma once
// How far each resting ambient mark shows, twenty times a second: a level from 0 (hidden) to 1
// for every mark, from the listeners the settings switch on (always, the pointer's dwell, its
// nearness, clicks and selections near a mark), Shift held alone for 0.3 s (a peek at every
// mark), and the pointer over a mark or its note. The levels, the peek and the listening spots go
// into the overlay's state, which the views read.
//
// The input handler runs on the input listener's thread and passes on only the event's type,
// location and modifiers; nothing of a key leaves it. GUI thread otherwise.

#include "Torvane/insitu/overlay/InSituState.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/runtime/TimerSource.h"
#include "platform/input/InputEvent.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvane::insitu {

class InSituReveal : public QObject {
    Q_OBJECT
public:
    using ID = InSituState::ID;
    static constexpr double tick = 0.05;
    static constexpr double peekHold = 0.3;
    static constexpr std::size_t activityLimit = 40;
    static constexpr double stillDistance = 3;
    static constexpr double dragDistance = 6;
    static constexpr double selectionHeight = 18;
    static constexpr double clickWeight = 0.6;

    // What the input handler passes on of one event.
    struct Heard {
        platform::input::InputEventType type = platform::input::InputEventType::keyDown;
        QPointF at;
        std::uint64_t flags = 0;
    };
    struct Dependencies {
        // The tick and the peek's wait, and the continuous clock they count on; the system's
        // when none are given.
        std::shared_ptr<runtime::TimerSource> timers;
        // The pointer in global points; QCursor::pos() when none is given.
        std::function<QPointF()> pointer;
        // Subscribes a handler to the desktop's input (called on the listener's thread); none
        // when it cannot be installed. None: no input.
        std::function<std::optional<std::uint64_t>(std::function<void(const Heard&)>)> subscribe;
        std::function<void(std::uint64_t)> unsubscribe;
        // "ambient_marks_peeked" with "on".
        std::function<void(bool on)> peeked;
    };
    struct Mark {
        ID id;
        QRectF bounds;
    };

    InSituReveal(InSituState& state, AmbientMarks& settings, Dependencies dependencies,
                 QObject* parent = nullptr);
    ~InSituReveal() override;

    // The marks to reveal; the overlay's.
    std::function<std::vector<Mark>()> marks;
    // After the levels or the peek changed.
    std::function<void()> onChange;

    void start();
    void stop();
    bool isRunning() const { return timer_.has_value(); }
    bool listens() const { return tap_.has_value(); }

    // One tick (the timer's); a test runs it by hand.
    void step();
    // One event, on the GUI thread.
    void heard(const Heard& event);

    // The distance between two rectangles (0 when they touch or overlap).
    static double distance(const QRectF& a, const QRectF& b);
    static double clamp(double v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

    std::size_t activityCount() const { return activity_.size(); }
    std::size_t pauseCount() const { return pauses_.size(); }

private:
    double now() const;
    double fade(double since, double over, double at) const;
    void arm();
    void flagsChanged(std::uint64_t flags);
    void cancelPeek();
    void setPeeking(bool peeking);

    InSituState& state_;
    AmbientMarks& settings_;
    Dependencies deps_;
    std::optional<runtime::TimerSource::TimerId> timer_;
    std::optional<std::uint64_t> tap_;
    std::optional<QPointF> lastPointer_;
    double stillSince_ = 0;
    struct Pause {
        QPointF at;
        double near = 0;
    };
    std::vector<Pause> pauses_;
    struct Activity {
        QRectF rect;
        double at = 0;
        double weight = 0;
        bool selection = false;
    };
    std::vector<Activity> activity_;
    std::optional<QPointF> mouseDown_;
    bool dragged_ = false;
    std::optional<runtime::TimerSource::TimerId> peekPending_;
    bool peekKeyDown_ = false;
    // Whether this object still exists, as the input thread sees it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::insitu
