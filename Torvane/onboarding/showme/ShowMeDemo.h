#pragma once
// The walkthrough's show-me step: it opens the pretend document in a floating panel on the
// screen under the pointer, plays the opening (the product's face shows up, presses and springs
// the document open), types the note to the end of its example requests and waits for the
// user's continue; on the walkthrough's next cue it types the rest, opens the comments column,
// brings in a colleague's comment and makes it selectable. A selection of the comment is offered
// to the hand-off watcher beside the comment's end, as a selection in any other app is.
//
// One script runs at a time: every public operation stops the running one first. A stopped
// opening still reports `done(false)`, on a later turn of the event loop; a stopped selection
// stage just ends. The scripts wait on the injected timer source. GUI thread only.

#include "Torvane/insitu/handoff/InSituHandOff.h"
#include "Torvane/onboarding/demos/DemoRun.h"
#include "Torvane/onboarding/showme/TourNote.h"

#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace torvane::platform::windows {
class DisplayScreens;
}

namespace torvane::onboarding::showme {

// The window the document shows in, as the step drives it.
class ShowMePanel {
public:
    virtual ~ShowMePanel() = default;
    // Puts the panel at `frame` (global, top-left origin) and shows it without taking the focus.
    virtual void place(QRect frame) = 0;
    // The panel's frame now.
    virtual QRect frame() const = 0;
    virtual void setShadow(bool shadow) = 0;
    // Its level among the overlay panels.
    virtual int level() const = 0;
};

class ShowMeDemo : public QObject {
    Q_OBJECT

public:
    // The time between the selection stage's ready cue and the comment's arrival.
    static constexpr double headsUp = 1.8;

    struct Dependencies {
        // The scripts' waits; required.
        std::shared_ptr<runtime::TimerSource> timers;
        // How many times faster than their own pace the scripts play (1: their own).
        double speed = 1;
        // The pauses of the typing; a standard generator when none.
        std::function<double()> random;
        // The screens the panel is placed on; none counts as no screen.
        platform::windows::DisplayScreens* screens = nullptr;
        // The pointer's global place; QCursor::pos() when none.
        std::function<QPointF()> pointer;
        // Makes the document's panel; none shows nothing (the step still runs).
        std::function<std::unique_ptr<ShowMePanel>(TourNote&)> makePanel;
        // The app's own process id, for the offered selection; the running process when none.
        std::function<std::int32_t()> pid;
    };

    explicit ShowMeDemo(Dependencies deps, QObject* parent = nullptr);
    ~ShowMeDemo() override;

    // The watcher that shows the hand-off button; its owner unsets it before it goes.
    insitu::InSituHandOff* handOff = nullptr;
    // What the document's continue button does.
    std::function<void()> onContinue;

    // The view's maker, given by the app once its engine exists.
    void setMakePanel(std::function<std::unique_ptr<ShowMePanel>(TourNote&)> make) {
        deps_.makePanel = std::move(make);
    }

    // The pretend document, made when the step first needs it: measuring its text loads the
    // document's fonts, which no screen before the step uses.
    TourNote& note();
    ShowMePanel* panel() const { return panel_.get(); }
    bool offered() const { return offered_; }
    bool scriptRuns() const { return run_ != nullptr; }
    // The last line of the step's diagnostics (a refused hand-off); empty when none.
    const QString& diagnostic() const { return diagnostic_; }

    // The panel size for a visible frame: 0.62 of its width within 920 to 1280, 0.7 of its
    // height within 596 to 900, never more than the frame, rounded to whole points.
    static QSize panelSize(QSizeF frame);

    void run(std::function<void()> docUp, std::function<void(bool)> done);
    void allowSelection(bool typingRest, std::function<void()> ready);
    void close();

signals:
    // The panel was made or released.
    void panelChanged();

private:
    void open();
    void offer(const QString& text, int endingAt);
    void withdraw();
    void stopScript();
    QCoro::Task<> opening(std::shared_ptr<demos::DemoRun> run, std::function<void(bool)> done);
    QCoro::Task<> stage(std::shared_ptr<demos::DemoRun> run, std::function<void()> ready);

    Dependencies deps_;
    std::unique_ptr<TourNote> note_;
    std::unique_ptr<ShowMePanel> panel_;
    std::shared_ptr<demos::DemoRun> run_;
    bool offered_ = false;
    QString diagnostic_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::onboarding::showme
