// The anchor reader's thread and its passes.

#include "Torvane/insitu/reading/InSituReader.h"

#include "Torvane/insitu/reading/InSituText.h"

#include <chrono>
#include <pthread.h>

namespace torvane::insitu {

namespace ax = platform::ax;

InSituReader::InSituReader(Options options)
    : options_(std::move(options)) {}

InSituReader::~InSituReader() {
    {
        std::lock_guard guard(run_.lock);
        run_.cancelled = true;
    }
    run_.wake.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void InSituReader::follow(std::map<ID, InSituAnchor> anchors, double rate) {
    const bool any = !anchors.empty();
    shared_.replace(std::move(anchors));
    if (reading_ || !any) {
        return;
    }
    reading_ = true;
    {
        std::lock_guard guard(run_.lock);
        run_.reading = true;
        run_.rate = rate > 0 ? rate : quietRate;
        ++run_.starts;
    }
    if (thread_.joinable()) {
        run_.wake.notify_all();
    } else {
        thread_ = std::thread(&InSituReader::body, this);
    }
}

void InSituReader::stop() {
    if (reading_) {
        reading_ = false;
        {
            std::lock_guard guard(run_.lock);
            run_.reading = false;
        }
        run_.wake.notify_all();
    }
    std::lock_guard guard(shared_.lock);
    shared_.anchors.clear();
    shared_.dropped.clear();
    shared_.readings.clear();
    // Taken next: the taker's readings go too.
    shared_.fresh = true;
    ++shared_.version;
}

void InSituReader::latest(Readings& into) {
    shared_.take(into);
}

void InSituReader::Shared::replace(std::map<ID, InSituAnchor> next) {
    std::lock_guard guard(lock);
    std::erase_if(readings, [&](const auto& entry) { return !next.contains(entry.first); });
    for (const auto& [id, anchor] : anchors) {
        if (!next.contains(id)) {
            dropped.push_back(id);
        }
    }
    anchors = std::move(next);
    ++version;
}

void InSituReader::Shared::take(Readings& into) {
    std::lock_guard guard(lock);
    if (fresh) {
        into.swap(readings);
        fresh = false;
    }
}

void InSituReader::body() {
    pthread_setname_np(pthread_self(), "In-situ reader");
    // The connection is made and closed on this thread.
    std::shared_ptr<const ax::Accessibility> connection;
    // The passes of one following: each start reads afresh (nothing of the readings or word
    // checks before the stop is carried over), and a stop lets go of the adopted anchors.
    std::optional<InSituReaderPasses> passes;
    std::uint64_t started = 0;
    double rate = quietRate;
    while (true) {
        bool stopped = false;
        {
            std::lock_guard guard(run_.lock);
            stopped = !run_.reading;
        }
        // The anchors are let go of outside the lock, which the GUI thread takes to follow or stop.
        if (stopped) {
            passes.reset();
        }
        {
            std::unique_lock guard(run_.lock);
            run_.wake.wait(guard, [&] { return run_.cancelled || run_.reading; });
            if (run_.cancelled) {
                break;
            }
            if (run_.starts != started) {
                started = run_.starts;
                rate = run_.rate;
                stopped = true;
            }
        }
        if (stopped || !passes) {
            passes.reset();
            // One that could not be made is tried again at the next start.
            if (!connection && options_.connect) {
                connection = options_.connect();
            }
            passes.emplace(shared_, connection.get(), rate);
        }
        const double began = options_.clock->now();
        const double interval = passes->pass(began);
        const double wait = interval - (options_.clock->now() - began);
        std::unique_lock guard(run_.lock);
        if (wait > 0) {
            run_.wake.wait_for(guard, std::chrono::duration<double>(wait), [&] {
                return run_.cancelled || !run_.reading || run_.starts != started;
            });
        }
    }
    // The anchors adopted on the connection go before it.
    passes.reset();
}

InSituReaderPasses::InSituReaderPasses(InSituReader::Shared& shared,
                                       const ax::Accessibility* connection, double rate)
    : shared_(shared)
    , connection_(connection)
    , rate_(rate > 0 ? rate : InSituReader::quietRate) {}

double InSituReaderPasses::pass(double now) {
    using Where = InSituAnchor::Where;
    {
        std::lock_guard guard(shared_.lock);
        if (version_ != shared_.version) {
            version_ = shared_.version;
            std::vector<Adopted> kept;
            // Without a connection nothing is read.
            if (connection_) {
                kept.reserve(shared_.anchors.size());
                auto old = adopted_.begin();
                for (const auto& [id, anchor] : shared_.anchors) {
                    // Both in id order: an anchor still followed keeps when its words were checked.
                    while (old != adopted_.end() && old->id < id) {
                        ++old;
                    }
                    const bool same = old != adopted_.end() && old->id == id;
                    kept.push_back(
                        {id, anchor.adopted(*connection_), same ? old->wordChecked : std::nullopt});
                }
            }
            adopted_ = std::move(kept);
            // What this thread published last, less the ids dropped meanwhile (an id followed
            // again has a new anchor: its old reading is no previous reading of it).
            for (const auto& id : shared_.dropped) {
                published_.erase(id);
            }
            shared_.dropped.clear();
        }
    }
    frames_.clear();
    auto frameOf = [&](const ax::Element& e) {
        for (const auto& [element, frame] : frames_) {
            if (element == e) {
                return frame;
            }
        }
        return frames_.emplace_back(e, InSituText::readFrame(e).frame).second;
    };
    const double quiet = now - lastMovement_;
    // The anchors and the last readings are both in the order of their ids: walked side by side,
    // each reading overwritten where it stands.
    auto before = published_.begin();
    for (auto& adopted : adopted_) {
        const auto& id = adopted.id;
        const auto& anchor = adopted.anchor;
        Where place = anchor.whereNow();
        if (std::holds_alternative<InSituAnchor::At>(place) &&
            now - adopted.wordChecked.value_or(0.0) >= InSituReader::wordCheckInterval) {
            adopted.wordChecked = now;
            if (anchor.holdsWords() == false) {
                place = InSituAnchor::Changed{};
            }
        }
        while (before != published_.end() && before->first < id) {
            before = published_.erase(before);
        }
        const bool known = before != published_.end() && before->first == id;
        const InSituReader::Reading* last = known ? &before->second : nullptr;
        std::optional<ax::Rect> visible = last ? last->visible : std::nullopt;
        std::optional<ax::Rect> area = last && last->area ? last->area : anchor.clip();
        if (const auto* at = std::get_if<InSituAnchor::At>(&place)) {
            const auto* was = last ? std::get_if<InSituAnchor::At>(&last->place) : nullptr;
            const bool moved = !was ||
                               std::abs(at->rect.x - was->rect.x) > InSituReader::moveThreshold ||
                               std::abs(at->rect.y - was->rect.y) > InSituReader::moveThreshold;
            const bool first = !was;
            if (anchor.range() && (quiet <= InSituReader::quietAfter || moved)) {
                visible = frameOf(anchor.element());
            }
            if (moved) {
                if (!first) {
                    lastMovement_ = now;
                }
                if (anchor.clipElement()) {
                    if (auto frame = frameOf(*anchor.clipElement())) {
                        area = frame;
                    }
                }
            }
        }
        if (known) {
            before->second = InSituReader::Reading{place, visible, area};
            ++before;
        } else {
            published_.emplace_hint(before, id, InSituReader::Reading{place, visible, area});
        }
    }
    published_.erase(before, published_.end());
    {
        std::lock_guard guard(shared_.lock);
        // Anchors handed over during the pass: readings of ids no longer followed are dropped.
        // Else the anchors are the ones adopted, and every reading is of one of them.
        if (version_ != shared_.version) {
            std::erase_if(published_, [&](const auto& entry) {
                return !shared_.anchors.contains(entry.first);
            });
        }
        // A copy over readings of the same ids (the buffer the taker gave back) reuses their
        // nodes.
        shared_.readings = published_;
        shared_.fresh = true;
    }
    return now - lastMovement_ > InSituReader::quietAfter ? 1.0 / InSituReader::quietRate
                                                          : 1.0 / rate_;
}

} // namespace torvane::insitu
