#pragma once
// The transcript list's layout engine: the rows' identities in order, their heights measured by
// the rows themselves and kept by identity (with the width they were measured at), the reader's
// place (an anchor taken before a change and restored after it), scroll requests that wait for
// settled heights, sticky rows that float at the top, and the arrival of small batches of new
// rows. It draws nothing: a view (MessageListView) shows the rows it places, creates the rows it
// makes visible and reports their heights; a test drives it alone.
//
// Every change (new rows, new heights, scroll requests, scrolling, a resize) only asks for a
// layout pass; all that arrived within one turn of the event loop is applied by one pass.
//
// GUI thread only.

#include <QPointer>
#include <QString>
#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace torvane::messages {

class MessageListScroll;

// The identity of one row: a caller's row by its string identity, the header or the footer.
struct MessageListID {
    enum class Kind { message, header, footer };
    Kind kind = Kind::message;
    QString key;

    static MessageListID message(QString key) { return {Kind::message, std::move(key)}; }
    static MessageListID header() { return {Kind::header, {}}; }
    static MessageListID footer() { return {Kind::footer, {}}; }

    bool isMessage() const { return kind == Kind::message; }
    friend bool operator==(const MessageListID&, const MessageListID&) = default;
};

struct MessageListIDHash {
    std::size_t operator()(const MessageListID& id) const noexcept;
};

// Tables by identity that change as rows come and go (the loaded rows, the arriving and sticky
// ones) hold their entries in one block each rather than making and freeing a block per row among
// the rows' own. An insertion may move the entries.
template <class Value>
using MessageListIDMap = boost::unordered_flat_map<MessageListID, Value, MessageListIDHash>;
using MessageListIDSet = boost::unordered_flat_set<MessageListID, MessageListIDHash>;

// One step of turning one identity list into another.
struct MessageListChange {
    enum class Kind { removal, insertion };
    Kind kind;
    // The row's index: in the old list for a removal, in the new list for an insertion.
    int offset;
    MessageListID id;
    friend bool operator==(const MessageListChange&, const MessageListChange&) = default;
};

// The fewest removals and insertions that turn `from` into `to` (a moved row is one of each):
// removals from the highest old index down, then insertions at ascending new indexes. The n-th
// occurrence of a repeated identity stands for the n-th occurrence in the other list.
std::vector<MessageListChange> difference(const std::vector<MessageListID>& from,
                                          const std::vector<MessageListID>& to);

class MessageListLayout {
public:
    // Where the reader is: a row's top this far below the top of the visible area (negative
    // when the row starts above it), or the start, or the end of the list.
    struct RowAnchor {
        MessageListID id;
        double offset = 0;
        friend bool operator==(const RowAnchor&, const RowAnchor&) = default;
    };
    struct TopAnchor {
        friend bool operator==(const TopAnchor&, const TopAnchor&) = default;
    };
    struct BottomAnchor {
        friend bool operator==(const BottomAnchor&, const BottomAnchor&) = default;
    };
    using Position = std::variant<RowAnchor, TopAnchor, BottomAnchor>;

    // What the view (or a test) gives the engine.
    struct Host {
        // Runs layoutPass() once on a later turn of the event loop.
        std::function<void()> schedule;
        // A steadily increasing clock, in seconds.
        std::function<double()> now;
        // Runs the action once after a delay in seconds.
        std::function<void(double, std::function<void()>)> after;
        // Called inside every pass once the rows are placed: the view shows the visible rows
        // (creating the ones it lacks, whose heights then arrive) and updates their states.
        std::function<void()> placed;
        // Starts the fade-in of a loaded arriving row after the given delay in seconds.
        std::function<void(const MessageListID&, double)> startArrival;
        // Whether the view has the row loaded.
        std::function<bool(const MessageListID&)> isLoaded;
        // The rows changed (before any of them is placed): a selection across them ends.
        std::function<void()> rowsChanged;
    };

    // Rows nearer the end than this count as being at the end.
    static constexpr double bottomSlack = 80;
    // Offsets that differ by no more than this are the same place.
    static constexpr double scrollSlack = 0.5;
    // New rows of one batch start this far apart, and no more than this many animate.
    static constexpr double arrivalStagger = 0.15;
    static constexpr int arrivalBatchLimit = 3;
    // After this, every arrival not yet started is ended.
    static constexpr double arrivalTimeout = 0.4;

    MessageListLayout(MessageListScroll* scroll, double estimatedRowHeight, bool animatesArrivals,
                      Host host);
    ~MessageListLayout();
    MessageListLayout(const MessageListLayout&) = delete;
    MessageListLayout& operator=(const MessageListLayout&) = delete;

    // ---- what the list's owner tells ----

    // The rows, as they are now. Applied by the next pass.
    void update(std::vector<MessageListID> ids, std::set<QString> stickyRows = {});
    // A row's content measured itself at the given width. Negative, infinite and NaN heights
    // are ignored; a height is rounded up to whole points, at least 1.
    void reportHeight(const MessageListID& id, double height, double width);
    // A row is about to change its own height at the user's request: keep the first visible
    // row in place instead of following the end.
    void prepareForUserResize();
    // The visible area's new size.
    void resize(double width, double height);

    // ---- the user's scrolling ----
    void wheelBegan();
    void wheelEnded();
    void liveScrollBegan();
    void liveScrollEnded();
    // The user moved the visible area (a wheel step, a scroll bar drag); clamped.
    void scrollByUser(double contentY);

    // ---- passes ----
    void scheduleLayout();
    void layoutPass();
    // Takes the list down: no later pass, height report or timer does anything.
    void disconnect();

    // ---- what the view reads ----
    int rowCount() const { return static_cast<int>(ids_.size()); }
    const std::vector<MessageListID>& ids() const { return ids_; }
    const MessageListID& idAt(int row) const { return ids_[static_cast<std::size_t>(row)]; }
    // The rows as last told by update(), whether a pass has applied them yet or not.
    const std::vector<MessageListID>& listed() const {
        return pendingUpdate_ ? pendingUpdate_->ids : applying_ ? *applying_ : ids_;
    }
    // The first row with this identity, if any.
    std::optional<int> rowOf(const MessageListID& id) const;
    double rowTop(int row) const;
    double rowHeight(int row) const;
    double contentHeight() const;
    double contentY() const { return contentY_; }
    double viewportWidth() const { return width_; }
    double viewportHeight() const { return height_; }
    // Rows that intersect the visible area, as [first, last); empty when none.
    std::pair<int, int> visibleRows() const;
    // The sticky row floating at the top now, with its y in content coordinates.
    std::optional<std::pair<int, double>> pinnedRow() const;
    bool isSticky(const MessageListID& id) const { return sticky_.count(id) > 0; }
    bool isArriving(const MessageListID& id) const { return arriving_.count(id) > 0; }
    bool isScrolling() const { return isScrolling_; }
    bool isConnected() const { return connected_; }
    // The measured height of an identity, if any, and the width it was measured at.
    std::optional<std::pair<double, double>> measured(const MessageListID& id) const;
    // The identity equal to `id` that a measured height is kept under, if any: a row listed anew
    // takes its key from it rather than holding the same key a second time.
    const MessageListID* measuredID(const MessageListID& id) const;
    // Passes run so far.
    std::size_t passes() const { return passes_; }
    const std::optional<Position>& pendingPosition() const { return pendingPosition_; }

    // ---- steps the scroll controller calls ----
    // Performs a scroll target now; false when it cannot (no rows, no visible height, no row).
    bool performBottom();
    bool performTop();
    bool performMessage(const QString& key, double anchorY);

private:
    struct Deferred {
        std::vector<MessageListID> ids;
        std::set<QString> sticky;
    };
    struct Measured {
        double height = 0;
        double width = 0;
    };

    void runDeferred(Deferred deferred);
    void markArrivals(const std::vector<MessageListChange>& changes,
                      const std::vector<MessageListID>& ids);
    void showArrivals(bool all);
    std::optional<Position> capturePosition(bool followBottom, bool preferVisibleRowTop) const;
    void restore(const Position& position);
    void scrollTo(double y);
    void clampContentY();
    bool performRequest();
    void publish();
    void geometryChanged() { topsValid_ = false; }
    void computeTops() const;
    double heightOf(const MessageListID& id) const;
    int rowAtY(double y) const;

    QPointer<MessageListScroll> scroll_;
    double estimatedRowHeight_;
    bool animatesArrivals_;
    Host host_;

    std::vector<MessageListID> ids_;
    // Kept for the list's life, an entry for every row ever measured. A flat table, which doubles,
    // is often twice the entries' size; the entries are nodes instead, made from a pool of large
    // blocks rather than each from the heap, where thousands of small blocks made among the rows'
    // own short-lived ones would each hold a page.
    std::pmr::unsynchronized_pool_resource heightNodes_;
    std::pmr::unordered_map<MessageListID, Measured, MessageListIDHash> measuredHeights_{
        &heightNodes_};
    MessageListIDSet sticky_;
    std::optional<Deferred> pendingUpdate_;
    // The rows of the update a pass is applying, until they are the rows.
    const std::vector<MessageListID>* applying_ = nullptr;
    std::vector<std::pair<MessageListID, Measured>> pendingHeights_;
    std::optional<Position> pendingPosition_;
    bool layoutScheduled_ = false;
    bool isUpdating_ = false;
    bool isScrolling_ = false;
    bool isHandlingWheel_ = false;
    bool connected_ = true;
    // The arriving rows, each with its delay.
    MessageListIDMap<double> arriving_;
    double nextArrival_ = 0;
    std::size_t passes_ = 0;

    double contentY_ = 0;
    double width_ = 0;
    double height_ = 0;
    mutable std::vector<double> tops_;
    mutable bool topsValid_ = false;
    // Lets a timer or a queued call know the engine is still there.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvane::messages
