#pragma once
// Samples the screen around the pointer icon while it shows, so that its plate grows darker over
// bright or busy backgrounds (CursorContrastSample).
//
// Each pass reads, from the root window, the strips just above and below the label (see
// CursorContrastSample.h for why not the label itself) on a worker thread ("icon-contrast"),
// which hands back only the two numbers of the sample. Where the display server reports where
// the screen is drawn on (ScreenChanges), a pass is made when the icon shows and then only
// after a change that touches the strips last read, or once the label has moved: 0.2 s after the
// first such change, so that a burst of drawing costs one pass, and never more than five a
// second. A still screen under a still icon costs nothing. Where changes cannot be had, or stop
// coming (the display's connection lost), passes follow a clock instead, 0.2 s apart.
//
// Results come back under a generation counter: a pass that finishes after `stop()` or a new
// start changes nothing. A pass whose label moved 20 points or more meanwhile (the panel follows
// the pointer) is dropped; the previous sample stays. Without the screen-capture permission no
// read is made and there is no sample; a failed read clears the sample; after either, and after
// a dropped pass, the next pass comes 0.2 s later whatever the screen does.
//
// GUI thread only (the worker touches only the capture).

#include "Torvane/overlays/pointer/CursorContrastSample.h"
#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

namespace torvane::platform::screenshot {
class ScreenCapture;
class ScreenChanges;
}

namespace torvane::overlays {

class CursorBackgroundContrast : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the pointer-following panel")
    Q_PROPERTY(bool hasSample READ hasSample NOTIFY sampleChanged)
    Q_PROPERTY(double luminance READ luminance NOTIFY sampleChanged)
    Q_PROPERTY(double variation READ variation NOTIFY sampleChanged)
    // 0.7 without a sample.
    Q_PROPERTY(double plateOpacity READ plateOpacity NOTIFY sampleChanged)

public:
    static constexpr std::chrono::milliseconds period{200};
    static constexpr double minimumVisibleShare = 0.8;
    static constexpr double largestMove = 20;

    struct Dependencies {
        // The screen reader; the desktop's root window when none is given (none off X11).
        std::shared_ptr<platform::screenshot::ScreenCapture> capture;
        // The screens' frames in global points; Qt's screens when none is given.
        std::function<std::vector<QRectF>()> screens;
        // Device pixels per point; the primary screen's when none is given.
        std::function<double()> scale;
        // Whether reading the screen is allowed; the desktop's permission when none is given.
        std::function<bool()> permitted;
        // The pause between passes; Qt timers when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
        // Where the screen is drawn on. When none is given: the desktop's root window's damage
        // if the desktop's own screen is read (no `capture` given), else none, and passes follow
        // the clock.
        std::shared_ptr<platform::screenshot::ScreenChanges> changes;
    };

    explicit CursorBackgroundContrast(QObject* parent = nullptr);
    explicit CursorBackgroundContrast(Dependencies dependencies, QObject* parent = nullptr);
    ~CursorBackgroundContrast() override;

    const std::optional<CursorContrastSample>& sample() const { return sample_; }
    bool hasSample() const { return sample_.has_value(); }
    double luminance() const { return sample_ ? sample_->luminance : 0; }
    double variation() const { return sample_ ? sample_->variation : 0; }
    double plateOpacity() const { return overlays::plateOpacity(sample_); }

    // The window's top-left corner in global points, none while it is hidden or gone.
    using Origin = std::function<std::optional<QPointF>()>;
    // Samples around `labelRect` (in the window's own coordinates, top-left origin). Takes the
    // rectangle at once; starts the loop only when none is held.
    void start(Origin window, const QRectF& labelRect);
    void start(QWindow* window, const QRectF& labelRect);
    // Ends the loop, drops a pass under way, and forgets the sample.
    void stop();

    bool running() const { return running_; }
    const QRectF& labelRect() const { return labelRect_; }
    // Passes whose result came back (taken or dropped), for tests.
    int passes() const { return passes_; }
    // Reads the strips of one label and works out their sample, as a pass does on the worker.
    static std::optional<CursorContrastSample> measure(platform::screenshot::ScreenCapture& capture,
                                                       const std::vector<QRect>& strips,
                                                       bool* failed = nullptr);

signals:
    void sampleChanged();

private:
    void pass();
    void passed(std::uint64_t generation, QPointF startCentre, bool failed,
                std::optional<CursorContrastSample> result);
    void scheduleNext();
    // Waits for a change to the strips just read; the clock where changes cannot be had.
    void awaitChange();
    void changed(const QRect& area);
    void stopWatching();
    // Whether the label's strips now differ from those last read (or there are none).
    bool stripsMoved() const;
    platform::screenshot::ScreenChanges* screenChanges();
    void setSample(std::optional<CursorContrastSample> sample);
    std::optional<QRectF> labelOnScreen() const;

    Dependencies deps_;
    std::optional<CursorContrastSample> sample_;
    Origin origin_;
    QRectF labelRect_;
    bool running_ = false;
    std::uint64_t generation_ = 0;
    std::optional<runtime::TimerSource::TimerId> timer_;
    int passes_ = 0;
    // The strips the pass under way or the last pass read (device pixels).
    std::vector<QRect> read_;
    bool reading_ = false;
    // A change touched the strips while they were being read: the answer may predate it.
    bool changedWhileReading_ = false;
    // Whether the sampler waits for a change rather than for its clock.
    bool awaitingChange_ = false;
    bool triedDesktopChanges_ = false;
    // The serial worker "icon-contrast", made at the first read.
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

} // namespace torvane::overlays
