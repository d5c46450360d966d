#pragma once
// The marks the follower moves and hides, apart from the follower, so that whoever only holds
// them (the session) need not see the follower.

#include "Torvane/insitu/reading/InSituWindow.h"

#include <QPointF>
#include <QRectF>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace torvane::insitu {

// One mark's part of a frame's hand-over: its place in the lend, and its move or its lines.
struct InSituHandedMark {
    std::size_t index = 0;
    QPointF by;
    bool reshaped = false;
    std::vector<QRectF> lines;
};
// What the follower moves and hides: the overlay's marks.
class InSituFollowedMarks {
public:
    using ID = std::string;
    using Lines = std::vector<QRectF>;

    virtual ~InSituFollowedMarks() = default;
    virtual const std::optional<InSituWindow>& target() const = 0;
    // The lines of every placed mark, kept by the marks (an id with no lines is not drawn).
    virtual const std::map<ID, Lines>& placedLines() const = 0;
    // The lines of the marks `order` names (the follower's, in its order), one entry each,
    // null for a mark not placed. They are placedLines' own, so each frame walks them by
    // index; the marks make the lend anew when `revision` (the follower's count of changes to
    // `order`) or their own marks changed since the last one. A lend stays valid until then.
    virtual const std::vector<const Lines*>& lend(const std::vector<ID>& order,
                                                  std::uint64_t revision) = 0;
    // A frame's moves and new shapes, by their place in the last lend. A move shifts each of
    // the mark's lines as `moved` does, and new lines are kept as they are given, so that
    // the lines lent after it are the ones the follower worked out.
    virtual void hand(std::span<const InSituHandedMark> handed) = 0;
    // Drops marks (their ids sorted, each once), as one change of the marks.
    virtual void removeAll(const std::vector<ID>& ids) = 0;
    virtual const std::set<ID>& covered() const = 0;
    virtual void setCovered(std::set<ID> ids) = 0;
    virtual int drawnCount() const = 0;
    virtual void restack() = 0;
};

} // namespace torvane::insitu
