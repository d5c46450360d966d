#pragma once
// The request of one just-in-time ask about a window ("suggestions.justInTime"), which is also
// the answer to "window.read": what was read of the window (its pieces in contract form, groups,
// addresses, outline and the marks already on it), the window and its app, and the picture of
// the window, each bounded (title 1,000 characters, 20 addresses, 10,000 outline lines) and with
// only the groups some piece uses. Characters are user-perceived characters.

#include "Torvane/capture/RunningApps.h"
#include "Torvane/contracts/JustInTimeRecords.h"
#include "Torvane/insitu/reading/InSituReading.h"
#include "Torvane/insitu/reading/InSituWindow.h"

#include <QDateTime>
#include <QTimeZone>
#include <optional>
#include <string>
#include <vector>

namespace torvane::insitu::InSituSuggestionInput {

// Pieces of text sent in one ask, and characters of one piece.
inline constexpr std::size_t maxElements = 300;
inline constexpr int maxCharacters = 600;

// Up to `limit` characters unchanged; a longer text becomes its first `limit` characters with
// spaces and tabs trimmed from both ends, and "…". Every text sent to the runtime is shortened so.
std::string cut(const std::string& text, int limit);
// A read piece in contract form: its text cut to 600 characters, its box relative to the
// window's frame, rounded (halves away from zero), its region and group.
contracts::JustInTimeElement element(const InSituElement& piece, const platform::ax::Rect& frame);

// The groups some element uses (directly or as an ancestor), renumbered in their order, and the
// elements with their group numbers changed to match; an element whose group is out of range
// goes without one.
std::pair<std::vector<contracts::JustInTimeElement>, std::vector<contracts::JustInTimeGroup>>
compact(std::vector<contracts::JustInTimeElement> elements,
        const std::vector<contracts::JustInTimeGroup>& groups);

// A moment as the request writes it: local time with milliseconds and the zone's offset
// ("2025-01-31T09:41:07.250+01:00", "Z" for UTC), in the zone the process had when it first
// wrote one (or in `zone`, given one).
std::string localTime(const QDateTime& moment, const std::optional<QTimeZone>& zone = std::nullopt);

// A zone's offset from UTC at moments, in seconds, as the zone's own rules give it. The span
// between the zone's transitions around the last moment asked about is kept: a moment in it looks
// up nothing, which a moment turned into the zone does on every turn.
class ZoneOffsets {
public:
    explicit ZoneOffsets(const QTimeZone& zone);
    int at(std::int64_t msecsSinceEpoch);

private:
    QTimeZone zone_;
    std::int64_t from_ = 0;
    std::int64_t until_ = 0;
    int offset_ = 0;
};

struct Build {
    std::string why;
    capture::RunningApp app;
    InSituWindow window;
    // The window element's "AXTitle", read by the caller off the GUI thread.
    std::optional<std::string> title;
    std::vector<std::string> urls;
    contracts::JustInTimeSource source = contracts::JustInTimeSource::accessibility;
    std::vector<contracts::JustInTimeElement> elements;
    std::vector<contracts::JustInTimeGroup> groups;
    std::vector<contracts::JustInTimeMarked> marked;
    std::optional<contracts::SuggestionInputScreenshot> screenshot;
    std::optional<std::vector<std::string>> tree;
};
// GUI thread only. The moment written is now unless one is given.
contracts::JustInTimeParameters build(Build input, std::optional<QDateTime> now = std::nullopt);

} // namespace torvane::insitu::InSituSuggestionInput
