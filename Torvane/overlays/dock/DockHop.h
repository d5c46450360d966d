#pragma once
// The hand-off of a card to the dock: a 14 pt dot shows where the card collapsed (or at a given
// point), waits there until it knows its chat, then flies along an arc into that chat's rail row,
// where the row fills. A hop told to fade, or finding no row to land on, fades out where it is.
//
// The app session makes one hop, hands it to every sender and connects its hooks to the dock's
// model; each sender uses it under a key of its own, and every call with another key than the
// hop's under way is ignored, so a late call from a sender whose hop ended cannot disturb a newer
// one. The queue holds one step: a later `hop` or `fade` replaces an earlier queued one.
//
// The root window spans every display, so the dot is one small window of its own (the software
// cursor's kind: click-through, never the focus, above the app's other overlays) that moves along
// the path's 121 samples 120 times a second. The path is computed once per aim; the landing is
// asked again 60 times a second and a new landing aims again from the flight's present phase.
// The fade is the window's opacity; without a compositor the window stays solid and hides at the
// end. A hop whose chat is never named fades after a minute, so that it never blocks later hops.
//
// Media time and every wait run on the injected timer source and its clock. Points are global
// screen points with a top-left origin, y down. GUI thread only.

#include "Torvane/overlays/dock/DockHopTiming.h"
#include "Torvane/runtime/TimerSource.h"

#include <QCoroTask>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torvane::platform::cursor {
class CursorDesktop;
class CursorPanel;
} // namespace torvane::platform::cursor

namespace torvane::overlays {

class CardCollapse;

class DockHop final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)

public:
    using Seconds = std::chrono::duration<double>;

    // Length of a card's collapse.
    static constexpr auto collapseDuration = DockHopTiming::collapseDuration;
    // Share of a collapse onto a button spent before its dot stage.
    static constexpr double ontoShare = DockHopTiming::ontoShare;
    // Length of the flight.
    static constexpr Seconds hopDuration{0.65};
    // Height of the path's control point above the higher end, in points.
    static constexpr double arc = 60;
    // Size of the collapsed dot, in points.
    static constexpr double dotSize = DockHopTiming::dotSize;
    // Scale of a rail row's icon while it pops after a filling hop landed.
    static constexpr double fillPop = 1.35;
    // Hold of the dock's fill on the arriving row.
    static constexpr Seconds fillHold{0.8};
    // Longest wait for the chat's row to appear.
    static constexpr Seconds rowWait{3};
    // Between two looks for the row.
    static constexpr Seconds rowPoll{0.1};
    // From the dot's show to the card's close, in a send.
    static constexpr Seconds closeDelay{0.034};
    // Fading a shown dot out in place.
    static constexpr Seconds fadeDuration{0.2};
    // Longest wait for a hop's chat: then the dot fades, and the hop frees itself for others.
    static constexpr Seconds chatWait{60};
    // Intervals the path is sampled in: 121 points.
    static constexpr int steps = 120;
    // The dot moves 120 times a second; every second move also asks for the landing (60 Hz).
    static constexpr std::chrono::microseconds moveInterval{8333};
    static constexpr int movesPerLandingCheck = 2;
    // The dot's window, centred on the dot, in points.
    static constexpr double viewSize = 24;
    // The dot window's level among the app's overlays when `dotLevel` is absent: above the
    // corner guides and the dragged rail, below the agent's cursor.
    static constexpr int defaultDotLevel = 999;

    // Where a hop into a chat lands: the row icon's centre and the dot's final opacity.
    struct Landing {
        QPointF center;
        double opacity = 1;
        friend bool operator==(const Landing&, const Landing&) = default;
    };

    struct Dependencies {
        // The screens and the dot's window; without one nothing is drawn and hops still run.
        platform::cursor::CursorDesktop* desktop = nullptr;
        // Ticks and waits; media time is its clock. The system's when none is given.
        std::shared_ptr<runtime::TimerSource> timers;
    };

    explicit DockHop(Dependencies dependencies, QObject* parent = nullptr);
    ~DockHop() override;

    // Hooks. `dockLanding`: where a hop into the chat lands, none when there is nowhere.
    // `isDockShown`: whether the dock is visible now. `onArrival`: the chat whose row a hop is
    // arriving at (with whether it fills), and with none, that the hop ended (with whether the row
    // fills now).
    std::function<std::optional<Landing>(const std::string& chatID)> dockLanding;
    std::function<bool()> isDockShown;
    std::function<void(std::optional<std::string> chatID, bool fills)> onArrival;

    std::optional<int> dotLevel() const { return dotLevel_; }
    // Also restacks a dot on screen.
    void setDotLevel(std::optional<int> level);

    const std::optional<std::string>& key() const { return key_; }
    bool isBusy() const { return key_.has_value(); }
    bool fills() const { return fills_; }
    bool waitsForRow() const { return waitsForRow_; }
    bool isShown() const { return isShown_; }
    bool isHolding() const { return isHolding_; }
    bool isHopping() const { return isHopping_; }
    // The flight's start: where the dot was shown.
    QPointF at() const { return at_; }
    // Where the flight last aimed, none when it found no row; kept after the hop ends, until the
    // next one begins.
    const std::optional<Landing>& landing() const { return landing_; }

    // Starts a hop unless one is under way; false and nothing changes while busy.
    bool begin(const std::string& key, std::optional<std::string> chatID, bool fills);
    // Begins a hop and runs the whole sequence: the collapse of the card (toward `onto`'s centre
    // when given), the dot shown where it ends, the card closed 0.034 s later, the collapse reset
    // and the dot departing. False when busy, and then nothing happens (the card stays).
    bool send(const std::string& key, CardCollapse& collapse, QRectF card,
              std::optional<QRectF> onto, std::optional<std::string> chatID, bool fills,
              std::function<void()> close);
    // Puts the dot on screen; with `departs` false it is held there until `depart`.
    void show(const std::string& key, QPointF at, bool departs = true);
    // Releases a held dot; a queued hop starts.
    void depart(const std::string& key);
    // Flies the dot into the chat's row once it is shown and not held; queued before that.
    void hop(const std::string& key, const std::string& chatID);
    // Ends the hop without a landing: a shown dot fades out in 0.2 s; before the show, the show
    // ends the hop at once.
    void fade(const std::string& key);

    // One point of the path from `from` to `to` at t in 0...1: a quadratic Bézier through the
    // control point ((x0 + x2) / 2, min(y0, y2) − arc), on a cubic ease-in-out of t.
    static QPointF point(QPointF from, QPointF to, double t);
    // The path's 121 samples, equally spaced in time.
    static std::vector<QPointF> path(QPointF from, QPointF to);

    // What the dot's window shows, for the views' tests and the benchmark.
    bool isDotVisible() const;
    // The dot's centre on screen and its window's opacity, as last placed.
    std::optional<QPointF> dotCenter() const;
    double dotOpacity() const;
    // The dot's window once made, for the benchmark's bare moves of the same window.
    platform::cursor::CursorPanel* dotPanel() const { return panel_.get(); }
    // Paths computed so far (once per aim).
    int aimCount() const { return aimCount_; }
    // Moves the dot one step of a running flight, as its timer does; false when none runs.
    bool tick();

signals:
    void isBusyChanged();

private:
    enum class NextKind { hop, fade };
    struct Next {
        NextKind kind;
        std::string chatID;
    };
    struct Flight {
        QPointF from;
        std::string chatID;
        runtime::TimerSource::Duration began{};
        std::vector<QPointF> samples;
        double finalOpacity = 0;
        double fadeShare = 0.2;
        int moves = 0;
    };

    QCoro::Task<void> sendSequence(std::string key, CardCollapse& collapse, QRectF card,
                                   std::optional<QRectF> onto, std::function<void()> close,
                                   std::uint64_t generation);
    void setKey(std::optional<std::string> key);
    void startHop(std::string chatID);
    void waitForRow(std::string chatID, runtime::TimerSource::Duration started);
    void fly(const std::string& chatID);
    void aim();
    void place(QPointF center, double opacity);
    void bringUp();
    bool ensurePanel();
    void scheduleMove();
    void stepFade(double from, runtime::TimerSource::Duration began, std::string key);
    void end(bool landed);
    void cancelTimers();
    void armChatWait();
    void chatWaitEnded(const std::string& key);
    static void cancel(runtime::TimerSource& timers,
                       std::optional<runtime::TimerSource::TimerId>& id);

    platform::cursor::CursorDesktop* desktop_;
    std::shared_ptr<runtime::TimerSource> timers_;
    // The send sequences' waits on those timers, ended with the hop: a sequence still waiting
    // then unwinds with the cancellation instead of staying suspended on a timer nobody fires.
    std::shared_ptr<runtime::ScopedTimerSource> waits_;
    std::optional<int> dotLevel_;
    std::optional<std::string> key_;
    bool fills_ = false;
    bool waitsForRow_ = false;
    bool isShown_ = false;
    bool isHolding_ = false;
    bool isHopping_ = false;
    bool chatNamed_ = false;
    std::optional<Next> next_;
    QPointF at_;
    std::optional<Landing> landing_;
    std::optional<Flight> flight_;

    // The one dot window, made at the first show and reused by every later hop.
    std::unique_ptr<platform::cursor::CursorPanel> panel_;
    bool drawsFilled_ = false;
    // Its place in the overlay panels' order, once made.
    std::optional<int> stackToken_;
    std::optional<QPointF> dotCenter_;

    std::optional<runtime::TimerSource::TimerId> moveTimer_;
    std::optional<runtime::TimerSource::TimerId> waitTimer_;
    std::optional<runtime::TimerSource::TimerId> fadeTimer_;
    std::optional<runtime::TimerSource::TimerId> chatTimer_;
    // Tells a send's task, after its waits, whether the hop it began is still this one.
    std::uint64_t generation_ = 0;
    int aimCount_ = 0;
};

} // namespace torvane::overlays
