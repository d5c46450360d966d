#pragma once
// The steps of the animated product mark: the word "torvane" loses a letter at a time from the
// end (always keeping its final "e") until the first letter and "e" are left; the "e" then
// rises over the letter and turns into two dots. Hovering plays the steps backwards to the whole
// word; leaving plays them forwards again. The view draws `frameIndex` and animates the eased
// steps over `animationMs`.
//
// GUI thread only.

#include "Torvane/runtime/TimerSource.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <qqmlintegration.h>

namespace torvane::shell {

class IntroSequence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int frameIndex READ frameIndex NOTIFY frameIndexChanged)
    Q_PROPERTY(int count READ count CONSTANT)
    Q_PROPERTY(QStringList wordFrames READ wordFrameList CONSTANT)
    Q_PROPERTY(QString word READ word NOTIFY frameIndexChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    // The length of the eased step that last changed `frameIndex`; 0 for an instant change.
    Q_PROPERTY(int animationMs READ animationMs NOTIFY frameIndexChanged)
    // Whether the step loop has begun (the view starts it once shown).
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    static constexpr const char* productWord = "torvane";
    static constexpr std::chrono::microseconds holdWhole{325000};
    static constexpr std::chrono::microseconds holdLast{112500};
    static constexpr std::chrono::microseconds letterStep{81250};
    static constexpr std::chrono::microseconds motionSteps[2] = {std::chrono::microseconds{150000},
                                                                 std::chrono::microseconds{375000}};

    // On real time.
    explicit IntroSequence(QObject* parent = nullptr);
    // On the given time source (tests drive it by hand).
    explicit IntroSequence(std::shared_ptr<runtime::TimerSource> timers, QObject* parent = nullptr);
    ~IntroSequence() override;

    static const QStringList& wordFrames();
    // The frame every instance last showed; a new one starts there.
    static int lastFrameIndex();
    static void resetLastFrameIndex();

    // The font size: the given one, or from the offered width (at most 40).
    Q_INVOKABLE static double pointSizeFor(double offeredWidth, double pointSize = 0);
    // The word of a frame, never past the end of the list.
    Q_INVOKABLE static QString wordAt(int frameIndex);

    int frameIndex() const { return frameIndex_; }
    int count() const { return static_cast<int>(wordFrames().size()); }
    QStringList wordFrameList() const { return wordFrames(); }
    QString word() const { return wordAt(frameIndex_); }
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    int animationMs() const { return animationMs_; }
    bool running() const { return running_; }
    void setRunning(bool running);

signals:
    void frameIndexChanged();
    void hoveredChanged();
    void reduceMotionChanged();
    void runningChanged();

private:
    enum class Stage { begin, holdLast, move };
    void restart();
    void step(Stage stage);
    void wait(std::chrono::microseconds delay, Stage next);
    void setFrame(int index, int animationMs);

    std::shared_ptr<runtime::TimerSource> timers_;
    int frameIndex_;
    bool hovered_ = false;
    bool reduceMotion_ = false;
    bool running_ = false;
    int animationMs_ = 0;
    std::optional<runtime::TimerSource::TimerId> timer_;
};

} // namespace torvane::shell
