#pragma once
// How fast the pointer moves over the last 0.08 s, and the points it passed since the previous
// sample (every 3 to 4.5 points of a jump), so that a quick stroke across a mark is caught even
// when the pointer jumps between two samples. Times are seconds of one steady clock the caller
// chooses; points are the caller's.

#include <QPointF>
#include <deque>
#include <optional>
#include <vector>

namespace torvane::insitu {

class InSituSwipeMeter {
public:
    static constexpr double window = 0.08;

    struct Sample {
        double at = 0;
        QPointF point;
    };
    struct Reading {
        // Points per second; none while it cannot be measured yet.
        std::optional<double> speed;
        std::vector<QPointF> crossed;
    };

    Reading move(QPointF to, double at);
    // The same sample, with only the speed: the points passed are found after, by `crossed`,
    // when the speed asks for them.
    std::optional<double> record(QPointF to, double at);
    // The points passed since the sample before the last one recorded.
    std::vector<QPointF> crossed() const;
    void reset() {
        trail_.clear();
        measured_ = false;
    }
    const std::deque<Sample>& trail() const { return trail_; }

private:
    std::deque<Sample> trail_;
    // The last two points recorded, and whether the last sample measured a speed (before that
    // only the last point counts as passed).
    QPointF from_;
    QPointF to_;
    bool measured_ = false;
};

} // namespace torvane::insitu
