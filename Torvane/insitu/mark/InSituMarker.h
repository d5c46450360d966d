#pragma once
// The marking engine: one object that runs marking passes over the focused window of another
// app. A pass reads what the window shows over the accessibility bus (and its picture beside the
// read), sends the visible text to the host as a just-in-time ask, attaches each answered
// suggestion's mark to the words it quotes, and hands the drawn marks to the just-in-time model,
// which the overlay draws from. Marks outlive their pass: the follower keeps them on their words,
// a mark whose words moved to another element is looked for again (`refind`), marks remembered
// for a window come back without asking (`restore`), and `forget` drops every mark.
//
// Nothing is read, pictured or sent of this app, of an app nothing of which may be read, or while
// the recorder is paused: those are asked before the window is looked for. Every pass leaves an
// ask log (InSituAskLog, developer mode only) and its progress in the model's diagnostics, which
// stay in memory; nothing read of another app goes to a log outside developer mode.
//
// Passes are not queued: each raises `generation`, and an older pass (or a refind or restore)
// stops quietly at its next check after an await. GUI thread only; the reads run on the text and
// locator queues. Rectangles are global screen points with a top-left origin.

#include "Torvane/capture/RunningApps.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/insitu/reading/InSituAnchor.h"
#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituLocator.h"
#include "Torvane/insitu/reading/InSituReading.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "Torvane/runtime/TimerSource.h"
#include "Torvane/suggestions/JustInTimeModel.h"

#include <QDateTime>
#include <QObject>
#include <QRectF>
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <set>
#include <string>
#include <vector>

namespace torvane::runtime {
class RuntimeClient;
}

namespace torvane::insitu {

class InSituFollower;
struct InSituHitsAhead;
class InSituOverlay;
class InSituPage;

class InSituMarker : public QObject {
public:
    using ID = std::string;
    using Marked = suggestions::JustInTimeModel::Marked;
    using Rect = platform::ax::Rect;
    using Rects = std::vector<Rect>;

    // Pieces of text sent in one ask, characters of one piece, earlier marks reported with an
    // ask, and marks kept while out of view.
    static constexpr std::size_t maxElements = 300;
    static constexpr int maxCharacters = 600;
    static constexpr std::size_t maxMarked = 30;
    static constexpr std::size_t maxOutOfView = 10;
    // How far located words may lie from their piece, how tall a piece marked whole may be.
    static constexpr double nearPiece = 24;
    static constexpr double wholePiece = 40;
    // Placement and window-offset checks: differences above these are reported.
    static constexpr double placedOff = 4;
    static constexpr double windowOff = 20;
    static constexpr double windowOffSpacing = 60;

    struct Dependencies {
        InSituDesktop desktop;
        // Whether nothing may be read now (capture off, the recorder paused); none: never.
        std::function<bool()> paused;
        // Whether ambient marks are switched on; none: off.
        std::function<bool()> ambientOn;
        // The host's answer to an ask; the model's `ask` when none is given.
        std::function<identity::AppTask<contracts::JustInTimeResult>(
            contracts::JustInTimeParameters, bool askedFor)>
            ask;
        // The window's picture; InSituScreenshot's when none is given.
        std::function<QCoro::Task<std::optional<contracts::SuggestionInputScreenshot>>(
            InSituWindow)>
            screenshot;
        // Seconds on a clock that only moves forward; the continuous clock when none is given.
        std::function<double()> now;
        // The moment of the ask logs; the wall clock when none is given.
        std::function<QDateTime()> clock;
        // The link to the host, through which Chrome's pages are read and marked, and the
        // continuous clock of the page's waits; without a link every window is read over the bus.
        runtime::RuntimeClient* runtime = nullptr;
        std::shared_ptr<runtime::TimerSource> pageTimers;
    };

    // The result of attaching one mark.
    struct Attached {
        enum class Kind { attached, failed, stale };
        Kind kind = Kind::failed;
        // The range of the words the mark is anchored on (its anchor goes to the follower).
        std::optional<platform::ax::Range> range;
        // Where the words were located, those lines cut to what shows, and the union of those.
        Rects found;
        Rects lines;
        Rect bounds;
        // For a failure: why (it reads after "a mark's " and "not drawn: ") and its details.
        std::string reason;
        boost::json::object details;
    };

    InSituMarker(suggestions::JustInTimeModel& justInTime, InSituOverlay& overlay,
                 InSituFollower& follower, Dependencies dependencies, QObject* parent = nullptr);
    ~InSituMarker() override;

    // ---- passes ----
    // One marking pass over the app's focused window; never throws.
    identity::AppTask<void> mark(capture::RunningApp app, std::string screen, std::string why,
                                 bool askedFor);
    // Draws remembered marks again on the app's focused window, without asking.
    identity::AppTask<void> restore(std::vector<Marked> marks, capture::RunningApp app);
    // Drops every mark; every running pass, refind and restore stops at its next check.
    void forget();

    const std::optional<std::string>& asking() const { return asking_; }
    std::uint64_t generation() const { return generation_; }
    const std::set<ID>& putAway() const { return putAway_; }
    // The browser page of Chrome windows; none without a link to the host.
    InSituPage* page() const { return page_.get(); }

    // ---- attaching (awaited steps of a pass) ----
    // One mark to attach: its id, its quoted words and the piece they are in.
    struct Attaching {
        ID id;
        std::string quote;
        InSituElement piece;
    };
    // Attaches the marks together, with one result each in their order: every mark's words are
    // located in one walk of the window, and their pieces' frames read and their anchors made,
    // all in one job of the text queue. From the first mark a newer pass overtook on, the results
    // are stale. With `ahead`, the same job makes the hit tests the follower's check before the
    // marks show would make.
    QCoro::Task<std::vector<Attached>> attachAll(std::vector<Attaching> marks, InSituWindow window,
                                                 std::uint64_t generation,
                                                 std::shared_ptr<InSituHitsAhead> ahead = {});
    QCoro::Task<Attached> attach(ID id, std::string quote, InSituElement piece, InSituWindow window,
                                 std::uint64_t generation);
    // The line rectangles of the quoted words in the piece; none when they cannot be placed.
    QCoro::Task<std::optional<Rects>> place(std::string quote, InSituElement piece,
                                            InSituWindow window);
    // The same from where the locator found the words (none: not found, or not looked for).
    static std::optional<Rects> placeIn(const InSituElement& piece,
                                        const std::optional<InSituPlace>& found);
    // Brings a remembered mark back on one of the pieces that shows its words.
    QCoro::Task<bool> bringBack(Marked mark, std::vector<InSituElement> pieces,
                                std::optional<Rect> near, InSituWindow window);
    // Which sent piece each earlier mark sits on (`sent`: the pieces as they were sent, their
    // texts cut).
    std::map<ID, std::size_t>
    elementsMarked(const std::vector<Marked>& marks, const std::vector<InSituElement>& pieces,
                   const std::vector<contracts::JustInTimeElement>& sent) const;

    // A window whose number came from the app's front window: a diagnostic when Accessibility
    // puts it more than 20 pt from where the window list draws it (once a minute an app).
    void checkWindow(const InSituWindow& window);

    // ---- the rules, as functions ----
    // The rectangle a piece's marks are clipped to (run on the text queue: it reads frames).
    static Rect visiblePart(const InSituElement& piece, const Rects& lines,
                            const InSituWindow& window);
    // The warning of a placement Accessibility puts elsewhere: differences above 4 pt.
    static std::optional<std::string> placementOff(const Rect& now, const Rects& found);
    // The text of a window Accessibility puts elsewhere than the window list: above 20 pt.
    static std::optional<std::string> windowOffText(const Rect& frame, const Rect& server);
    // Without "…", lower-cased, without any white space.
    static std::string flat(const std::string& text);
    // Whether `flat` leaves anything of `text`: something other than white space and "…".
    static bool hasWords(const std::string& text);
    // The pieces whose flattened text equals the quote's or the anchor's; only without those
    // and for a flattened quote of more than 11 characters, the pieces that contain it.
    static std::vector<std::size_t> candidates(const Marked& mark,
                                               const std::vector<InSituElement>& pieces);
    // The text of what is sent, as the diagnostics show it.
    static std::string asSent(const std::vector<contracts::JustInTimeElement>& elements,
                              const std::vector<contracts::JustInTimeGroup>& groups,
                              const std::set<std::size_t>& marked);
    // The screen line of a finished pass: name + " · " + n + " mark" or " marks".
    static std::string markedLine(const std::string& name, std::size_t count);

private:
    struct Pass;
    static identity::AppTask<void> run(QPointer<InSituMarker> self, capture::RunningApp app,
                                       std::string screen, std::string why, bool askedFor);
    static identity::AppTask<void> refind(QPointer<InSituMarker> self, ID id,
                                          std::optional<QRectF> near);
    void changed();
    bool current(std::uint64_t generation) const { return generation_ == generation; }
    bool mayMark() const;
    void startOver(const InSituWindow& window);
    double now() const;

    suggestions::JustInTimeModel& justInTime_;
    InSituOverlay& overlay_;
    InSituFollower& follower_;
    Dependencies deps_;

    std::optional<std::string> asking_;
    std::uint64_t generation_ = 0;
    // The ids of the marks being attached, sorted where a change of the marks looks them up: one
    // block rather than one an id.
    std::vector<ID> placing_;
    std::set<ID> placingInPage_;
    // The ids of the marks kept, as the last change left them, sorted.
    std::vector<ID> listed_;
    std::set<ID> gone_;
    std::map<platform::ax::ProcessID, double> windowSnapshots_;
    std::set<ID> putAway_;
    std::unique_ptr<InSituPage> page_;
};

} // namespace torvane::insitu
