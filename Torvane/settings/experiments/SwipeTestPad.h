#pragma once
// The swipe test pad of the always-on options: a sample mark and its note over a pad, the
// pointer's speed over it measured by the marking overlay's own swipe meter, and every pass
// through the mark or its note judged against the threshold: a pass that reaches it puts the
// mark away for 1.2 s. `now` falls back to 0 when 0.12 s pass without a sample, and at once when
// the pointer leaves. The pad keeps its own state only: it writes no setting and reports nothing.
//
// Samples are timed on the clock of the pad's timer source (seconds that never run backwards);
// both waits are timers of that source, owned by the pad. A threshold that is not a finite
// number counts as 2000 points per second for the judgement, the tick and the readout.
//
// GUI thread only.

#include "Torvane/insitu/overlay/InSituSwipeMeter.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/settings/experiments/ExperimentsText.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace torvane::settings::experiments {

class SwipeTestPad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Every property is final: no view redeclares one, so the views' compiled bindings read
    // them directly instead of through a lookup that allows for a redeclared one.
    // The threshold as stored, in points per second.
    Q_PROPERTY(double speed READ speed WRITE setSpeed NOTIFY speedChanged FINAL)
    Q_PROPERTY(double now READ now NOTIFY nowChanged FINAL)
    Q_PROPERTY(bool gone READ gone NOTIFY goneChanged FINAL)
    Q_PROPERTY(QString reading READ reading NOTIFY readingChanged FINAL)
    Q_PROPERTY(bool lastPutAway READ lastPutAway NOTIFY readingChanged FINAL)
    // The bar: the fill's and the tick's places from 0 to 1, and whether `now` reaches the
    // threshold (the fill is green then).
    Q_PROPERTY(double fill READ fill NOTIFY nowChanged FINAL)
    Q_PROPERTY(double tick READ tick NOTIFY speedChanged FINAL)
    Q_PROPERTY(bool reaches READ reaches NOTIFY reachesChanged FINAL)
    // Where the sample text and the note stand in the pad, from `lay`.
    Q_PROPERTY(QRectF mark READ mark NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QRectF note READ note NOTIFY layoutChanged FINAL)
    Q_PROPERTY(QString words READ wordsText CONSTANT FINAL)
    // The note as a collapsed note shows it.
    Q_PROPERTY(QString noteLabel READ noteLabel CONSTANT FINAL)

public:
    static constexpr double most = 6000;
    static constexpr double stillAfter = 0.12;
    static constexpr double awayFor = 1.2;
    static constexpr const char* words = "a suggestion's words";
    static constexpr const char* noteText = "Try it";

    explicit SwipeTestPad(QObject* parent = nullptr);
    ~SwipeTestPad() override;

    // The timers (and clock) of the pads made from now on; Qt's timers on the steady clock when
    // none is set (tests set theirs).
    static void useTimers(std::shared_ptr<runtime::TimerSource> timers);
    void setTimers(std::shared_ptr<runtime::TimerSource> timers);

    double speed() const { return speed_; }
    void setSpeed(double speed);
    double threshold() const { return judgedSpeed(speed_); }
    double now() const { return now_; }
    bool gone() const { return gone_; }
    const std::optional<PadPass>& last() const { return last_; }
    const std::optional<double>& crossing() const { return crossing_; }
    QString reading() const { return padReading(now_, last_, speed_); }
    bool lastPutAway() const { return last_ && last_->putAway; }
    double fill() const;
    double tick() const;
    bool reaches() const { return now_ >= threshold(); }
    QRectF mark() const { return mark_; }
    QRectF note() const { return note_; }
    static QString wordsText() { return QString::fromUtf8(words); }
    static QString noteLabel() { return QString::fromUtf8(noteText).toUpper(); }

    // Lays the row of text, gap and note out in a pad `width` x `height`, for a sample text that
    // sets `textWidth` x `textHeight`, the note at a collapsed note's size.
    Q_INVOKABLE void lay(double width, double height, double textWidth, double textHeight);
    // The same with the note's size given.
    void lay(double width, double height, double textWidth, double textHeight, QSizeF note);
    // One hover sample at a point of the pad; the pointer left the pad.
    Q_INVOKABLE void moved(double x, double y);
    Q_INVOKABLE void stopped();

signals:
    void speedChanged();
    void nowChanged();
    void goneChanged();
    void readingChanged();
    void reachesChanged();
    void layoutChanged();

private:
    double clock() const;
    void setNow(double now);
    void setLast(std::optional<PadPass> last);
    void finish(bool putAway);
    void cancelStilled();

    std::shared_ptr<runtime::TimerSource> timers_;
    insitu::InSituSwipeMeter meter_;
    double speed_ = defaultSwipeSpeed;
    double now_ = 0;
    std::optional<runtime::TimerSource::TimerId> stilled_;
    std::optional<runtime::TimerSource::TimerId> away_;
    std::optional<double> crossing_;
    std::optional<PadPass> last_;
    bool gone_ = false;
    QRectF mark_;
    QRectF note_;
};

} // namespace torvane::settings::experiments
