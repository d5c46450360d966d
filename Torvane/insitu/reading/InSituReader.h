#pragma once
// The anchor reader: one thread of its own ("In-situ reader") that asks every followed anchor
// where its words are, as often as the target screen refreshes while something moves and 60
// times a second while nothing does, and keeps the latest reading of each under a lock. The
// follower hands it the anchors whenever marks are added or released and takes the readings
// once a frame, by a swap of buffers under the lock; the GUI thread never waits on another app.
//
// The thread has its own connection to the accessibility bus, made on that thread when it first
// starts reading and closed there when the reader goes; anchors reach it by their elements'
// addresses (InSituAnchor::adopted), each element waiting at most 0.05 s a call. An app that stops
// answering turns its anchors unanswered within that time. Stopped, the thread lets go of its
// anchors and waits, without a timeout, for the next follow: a pass after a `forget` starts no
// thread and makes no connection (one that could not be made is tried again then).
//
// The passes themselves (InSituReaderPasses) step on an injected clock, so tests run them by hand.

#include "Torvane/insitu/reading/InSituAnchor.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "platform/clock/Clock.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace torvane::insitu {

class InSituReader {
public:
    using ID = std::string;
    using Rect = platform::ax::Rect;

    // The latest reading of one anchor.
    struct Reading {
        InSituAnchor::Where place;
        // For an anchor with a range: its element's frame as last read; none before the first
        // read, when the last read failed and for an anchor without a range.
        std::optional<Rect> visible;
        // The frame of the anchor's scroll or web area as last read; at first the anchor's clip.
        std::optional<Rect> area;
        friend bool operator==(const Reading&, const Reading&) = default;
    };
    using Readings = std::map<ID, Reading>;

    // A movement this large (min x or min y) counts.
    static constexpr double moveThreshold = 0.25;
    // How often an anchor's words are checked, at most.
    static constexpr double wordCheckInterval = 0.5;
    // Without a movement for this long the reader is quiet: 60 passes a second.
    static constexpr double quietAfter = 0.5;
    static constexpr double quietRate = 60;

    struct Options {
        // Makes the thread's connection, on the thread; none: nothing is read.
        InSituQueue::Connect connect;
        platform::Clock* clock = &platform::SystemClock::shared();
    };

    explicit InSituReader(Options options);
    // Stops and waits for the reading thread to end (at most one pass).
    ~InSituReader();
    InSituReader(const InSituReader&) = delete;
    InSituReader& operator=(const InSituReader&) = delete;

    // GUI thread: replaces the anchors (readings of ids no longer followed go at once) and
    // starts reading at `rate` passes a second when stopped and there are anchors (the thread is
    // made the first time).
    void follow(std::map<ID, InSituAnchor> anchors, double rate = quietRate);
    // GUI thread: stops reading (after the current pass the thread lets go of its anchors and
    // waits) and forgets anchors and readings.
    void stop();
    // The readings published since the last call, swapped into `into` under the lock (its old
    // buffer goes back for the next pass to overwrite, node by node); `into` is left as it is when
    // nothing new was published, so it always holds the latest readings. One taker a reader: the
    // taker drops from `into` the readings of ids it stops following (follow() drops them from
    // what it has not taken yet).
    void latest(Readings& into);
    // Reading: followed since the last stop.
    bool isRunning() const { return reading_; }

    // What the GUI thread and the reading thread share.
    struct Shared {
        mutable std::mutex lock;
        std::map<ID, InSituAnchor> anchors;
        // Raised by every follow(), so the thread adopts the new anchors once.
        std::uint64_t version = 0;
        // The latest readings while `fresh`; once taken, the taker's spent buffer.
        Readings readings;
        bool fresh = false;
        // Ids follow() dropped since the thread last adopted anchors: their last readings are
        // not carried into the next pass, also when the same id is followed again meanwhile (with
        // a new anchor).
        std::vector<ID> dropped;

        // Under the lock: the anchors to read from now on; readings of the others go at once.
        void replace(std::map<ID, InSituAnchor> next);
        // Under the lock: latest() of the reader.
        void take(Readings& into);
    };

private:
    // What the GUI thread tells the thread, under its own lock.
    struct Run {
        std::mutex lock;
        std::condition_variable wake;
        // Raised by every follow() that starts reading, so the thread starts afresh once.
        std::uint64_t starts = 0;
        bool reading = false;
        double rate = quietRate;
        bool cancelled = false;
    };
    void body();

    Options options_;
    Shared shared_;
    Run run_;
    bool reading_ = false;
    // Made by the first follow() with anchors; ends with the reader.
    std::thread thread_;
};

// The reading thread's passes, with their own state (word-check times, the last movement): one
// pass reads every anchor once and publishes; it answers how long to wait before the next.
class InSituReaderPasses {
public:
    using ID = InSituReader::ID;

    InSituReaderPasses(InSituReader::Shared& shared, const platform::ax::Accessibility* connection,
                       double rate);
    // One pass at `now` (seconds of the reader's clock); the interval until the next.
    double pass(double now);

private:
    InSituReader::Shared& shared_;
    const platform::ax::Accessibility* connection_;
    double rate_;
    // One followed anchor on this thread's connection, with when its words were last checked.
    struct Adopted {
        ID id;
        InSituAnchor anchor;
        std::optional<double> wordChecked;
    };
    std::optional<std::uint64_t> version_;
    // In the order of their ids, as the readings are: a pass walks both side by side.
    std::vector<Adopted> adopted_;
    // The readings this thread published last: the previous ones of the next pass, overwritten
    // in place by it (the same ids keep their nodes, so a pass allocates nothing).
    InSituReader::Readings published_;
    // The frames read in one pass, by element (a few elements: searched in order).
    std::vector<std::pair<platform::ax::Element, std::optional<platform::ax::Rect>>> frames_;
    double lastMovement_ = 0;
};

} // namespace torvane::insitu
