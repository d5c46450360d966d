#pragma once
// Where, in the host's stream of events, one user's session ends. The host writes its events
// and its answers on one line stream, in order: the events it wrote before answering a change
// of session (the session withdrawn, the next user's vault prepared) belong to the session
// before. A model that forgets its user marks the fence, and takes no event again until the
// host has answered a change of session after the mark and the event came after that answer:
// an update the previous user's session sent on its way never lands on the next user.
//
// GUI thread only, as the stream.

#include "RuntimeEventStream.h"

#include <cstdint>
#include <optional>

namespace torvane::runtime {

class SessionFence {
public:
    struct Mark {
        std::uint64_t answers = 0;
    };

    explicit SessionFence(const RuntimeEventStream& stream)
        : stream_(stream) {}

    // The host has answered a change of session: every event it had written before is the
    // previous session's.
    void answered() {
        ++answers_;
        through_ = stream_.yielded();
    }
    // A model forgets its user now.
    Mark mark() const { return Mark{answers_}; }
    // Whether the event being handled may be applied by a model that set `mark` (none: it has
    // not forgotten its user since it last took an event). Clears the mark once it admits.
    bool admits(std::optional<Mark>& mark) const {
        if (!mark) {
            return true;
        }
        if (answers_ <= mark->answers || stream_.consumed() <= through_) {
            return false;
        }
        mark.reset();
        return true;
    }

private:
    const RuntimeEventStream& stream_;
    std::uint64_t answers_ = 0;
    std::uint64_t through_ = 0;
};

} // namespace torvane::runtime
