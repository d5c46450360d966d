#pragma once
// The in-situ diagnostics on disk, written in developer mode only: one JSON file a moment worth
// keeping (what a window, a mark or an element looked like; the newest 30 kept) and a line log of
// ambient events ("ambient.jsonl", halved once it passes 4,000,000 bytes), in the folder
// "in-situ-debug" of the folder "Torvane" of the user's data home. The folder and its files are
// the user's alone (0700 and 0600, made exclusively, never through a link); outside developer mode
// nothing is written, and nothing of a dump goes to logs, analytics or feedback. The app never
// reads these files back.
//
// Also the describers that turn rectangles, elements, ancestries and windows into JSON values, and
// the one printer of JSON with sorted keys that the dumps and the ask logs write with.
//
// GUI thread only. File errors are swallowed: the diagnostics never fail their callers.

#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituWindow.h"
#include "platform/accessibility/AXValue.h"

#include <QDateTime>
#include <boost/json/value.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torvane::insitu::InSituDebug {

// Dump files kept in the folder.
inline constexpr int kept = 30;
// The line log is halved when a line is added past this size.
inline constexpr std::uintmax_t ambientLimit = 4'000'000;

// Whether anything is written: developer mode (the settings' "devMode"). Off until set.
void setDeveloperMode(bool on);
bool developerMode();
// The folder ("in-situ-debug" under the data home's "Torvane" unless set) and the desktop the
// screens and windows are described from.
void setDirectory(std::filesystem::path folder);
std::filesystem::path directory();
void setDesktop(InSituDesktop desktop);

// Local time: the file stamp ("2025-01-31T094107.250", which sorts as the files were written)
// or the time stamp ("2025-01-31T09:41:07.250+0100"). A moment given in a time zone is written in
// that zone.
std::string stamp(bool file, const QDateTime& moment = QDateTime::currentDateTime());
// The date and time of day of a stamp, without its offset ("2025-01-31T09:41:07.250", or
// "2025-01-31T094107.250" for a file), of a moment given as milliseconds since the epoch and its
// zone's offset from UTC then, in seconds.
std::string localDateTime(bool file, std::int64_t msecsSinceEpoch, int offset);
// Appends an offset from UTC, in seconds, as a sign and four digits of hours and minutes
// ("+0100"), with `colon` between them ("+01:00").
void appendOffset(std::string& out, int offset, bool colon);

// Writes one dump: the keys given, with "kind", "summary", "time" and "screens" set over them.
// Gives the file's name; none when nothing was written (developer mode off, a number that is no
// JSON number, a file error).
std::optional<std::string> save(const std::string& kind, const std::string& summary,
                                boost::json::object more = {});
// Writes `text` to a new file of the private folder `at` (made when missing) named `stem` +
// ".json", or `stem` + "-2.json" and on while the name is taken, then keeps the `keep` newest
// ".json" files by name. Gives the file's name; none when nothing was written (developer mode
// off, a file error). The ask logs write with it too.
std::optional<std::string> writeNew(const std::filesystem::path& at, const std::string& stem,
                                    const std::string& text, std::size_t keep);
// Appends one line to the ambient log: the keys given, with "time" and "what" set over them.
void note(const std::string& what, boost::json::object more = {});

// ---- describers ----
// [x, y, width, height], each rounded to one decimal (halves away from zero); null for none.
boost::json::value rect(const std::optional<platform::ax::Rect>& r);
boost::json::value rects(const std::vector<platform::ax::Rect>& list);
// "role", "subrole", "frame", "text" (the first 400 characters of its value), "length" (of the
// whole value, UTF-16 units); with a range also "range", "rangeBounds", "firstCharacter" and
// "lastCharacter". A password field's text is never read.
boost::json::object element(const platform::ax::Element& e,
                            const std::optional<platform::ax::Range>& range = std::nullopt);
// The first 40 elements' roles, subroles and frames.
boost::json::value ancestry(const std::vector<platform::ax::Element>& list);
// The window's app, whether it runs Chromium, its number, its frame when marked and now, and the
// window list's entries of its process; an empty object for none.
boost::json::object window(const std::optional<InSituWindow>& w);

// ---- the printer ----
// JSON with every object's keys sorted, pretty (two spaces an indent) or compact; none when a
// number is not finite.
std::optional<std::string> print(const boost::json::value& value, bool pretty);

} // namespace torvane::insitu::InSituDebug
