#pragma once
// The version card of the versions pane: the running version as an editable listing. Its
// selectable lines are named by `Row`; `rows` gives them in the card's order, `key` and `toggle`
// edit the pane's draft through `change`, and `cardLines` gives every line of the card with its
// texts, styles and hover help for the card's one list model. Names fill out to one column width
// (grapheme clusters; a longer name is never cut), so values and descriptions line up in the
// monospace face.
//
// Values are exact texts; a setting or flag whose `values` list is empty has no default and no
// value to step to: its line shows, and keys and clicks on it change and store nothing.

#include "Torvane/contracts/VersionsRecords.h"
#include "Torvane/settings/versions/VersionEditing.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace torvane::settings::versions {

// Which of the three maps of a version a worker belongs to.
enum class Module { roruz, suggestions, meetings };
inline constexpr Module allModules[] = {Module::roruz, Module::suggestions, Module::meetings};

const char* moduleName(Module module);
WorkerMap& mapOf(Editing& editing, Module module);
const WorkerMap& mapOf(const Editing& editing, Module module);
const VersionsStatus::Module& moduleOf(const VersionsStatus& status, Module module);

struct WorkerRow {
    Module module = Module::roruz;
    std::string worker;
    bool operator==(const WorkerRow&) const = default;
};
struct SettingRow {
    Module module = Module::roruz;
    std::string worker;
    std::string setting;
    std::vector<std::string> values;
    bool operator==(const SettingRow&) const = default;
};
struct FlagRow {
    std::string name;
    std::vector<std::string> values;
    bool operator==(const FlagRow&) const = default;
};
struct StateRow {
    bool operator==(const StateRow&) const = default;
};
// One selectable line of the card, in the order of the cases.
using Row = std::variant<WorkerRow, SettingRow, FlagRow, StateRow>;

// The line's identity in the card's list model: its case and names (not the values, which a
// line shows).
std::string rowKey(const Row& row);

// The edited copy in effect: the draft, else the version's own record.
Editing editedCopy(const std::optional<Editing>& draft, const VersionsStatus::Version& version,
                   const VersionsStatus& status);

// ---- rows and edits -----------------------------------------------------------------------

// Every setting whose name is not a data part, and one that is only with two values or more.
bool isChoice(const VersionsStatus::Setting& setting, const VersionsStatus& status);
// The selectable rows in the card's order: the state line (with `state`), each module's workers
// with the choices of those that are on, then the flags.
std::vector<Row> rows(const VersionsStatus& status, const Editing& copy);
// Main data (none), "fresh", "current", then "saved:" and each saved snapshot.
std::vector<std::optional<std::string>> starts(const VersionsStatus& status);
// The value `delta` places from `current`, wrapping; a current value not in the list counts as
// the first. None for an empty list.
std::optional<std::string> step(const std::vector<std::string>& values, const std::string& current,
                                int delta);
// Moves the row's value by `delta`; false for a worker, a setting of a worker that is off, and a
// setting or flag without values (nothing changes then).
bool cycle(Editing& copy, const Row& row, int delta, const VersionsStatus& status);
// Space and a click: a worker goes on (every setting at its default) or off (its values gone);
// any other row moves on by one.
void toggle(Editing& copy, const Row& row, const VersionsStatus& status);

enum class CardKey { up, down, left, right, space };
// The card's selection and the pane's draft, which the keys change.
struct CardEdit {
    std::optional<Row> selected;
    std::optional<Editing> draft;
};
// One key press of the card; true when handled, false when it passes on.
bool key(CardKey pressed, CardEdit& edit, const VersionsStatus& status,
         const VersionsStatus::Version& version);

// ---- texts ------------------------------------------------------------------------------------

// Grapheme clusters.
int characters(const std::string& text);
// The text followed by spaces up to `width` characters; a longer one comes back whole.
std::string pad(const std::string& text, int width);
bool isPart(const std::string& name, const VersionsStatus& status);
// "write" reads "read + write", "read" reads "read only"; others stay.
std::string useLabel(const std::string& value);
std::string start(const std::optional<std::string>& state);
std::string startAbout(const std::optional<std::string>& state, bool carriesOn);
std::string box(bool on);
std::string firstSentence(const std::string& text);
// The name column width N: workers, choices (two longer), flags and parts.
int nameWidth(const VersionsStatus& status);

// One line of the card as the view draws it.
struct CardLine {
    enum class Kind { dataHeading, state, stateAbout, heading, worker, setting, empty, flag };
    enum class Style { primary, secondary, tertiary, tint };
    Kind kind = Kind::heading;
    std::string key;
    // The fixed-width first text, N + 4 characters; for a heading its title.
    std::string first;
    Style firstStyle = Style::secondary;
    // "‹ value ›" of a state, setting or flag line.
    std::string value;
    Style valueStyle = Style::primary;
    // The description beside (worker) or after (setting, flag) the value, or under it (state).
    std::string about;
    Style aboutStyle = Style::secondary;
    std::string help;
    bool selected = false;
    // A heading with a divider above it (the module and flag sections).
    bool divider = false;

    bool operator==(const CardLine&) const = default;
};
std::vector<CardLine> cardLines(const VersionsStatus& status,
                                const VersionsStatus::Version& version, const Editing& copy,
                                const std::optional<Row>& selected);

// ---- the data popover -------------------------------------------------------------------------

struct PartUse {
    Module module = Module::roruz;
    std::string worker;
    std::string value;
    std::vector<std::string> values;
};
// The workers that are on in the copy and have a setting of the part's name, module by module.
std::vector<PartUse> uses(const std::string& part, const VersionsStatus& status,
                          const Editing& copy);

struct StoredRow {
    std::string key;
    std::string name; // filled out to the popover's width
    std::string about;
    std::vector<std::string> lines;
    std::string help;
    bool operator==(const StoredRow&) const = default;
};
std::vector<StoredRow> stored(const VersionsStatus& status, const Editing& copy);

// ---- the header -------------------------------------------------------------------------------

// The version the analytics service assigns, when it is a built-in one.
std::optional<std::string> assigned(const VersionsStatus& status);
struct HeaderTexts {
    std::string pill;
    std::string pillHelp;
    // "Run PostHog’s version (…)", only while the user's pick runs.
    std::optional<std::string> follow;
    bool operator==(const HeaderTexts&) const = default;
};
HeaderTexts headerTexts(const VersionsStatus& status);
// The menu's first line, with the time since the service answered as seen from `now`.
std::string answerLine(const VersionsStatus& status, std::chrono::system_clock::time_point now);

} // namespace torvane::settings::versions

template <>
struct std::hash<torvane::settings::versions::WorkerRow> {
    std::size_t operator()(const torvane::settings::versions::WorkerRow& r) const;
};
template <>
struct std::hash<torvane::settings::versions::SettingRow> {
    std::size_t operator()(const torvane::settings::versions::SettingRow& r) const;
};
template <>
struct std::hash<torvane::settings::versions::FlagRow> {
    std::size_t operator()(const torvane::settings::versions::FlagRow& r) const;
};
template <>
struct std::hash<torvane::settings::versions::StateRow> {
    std::size_t operator()(const torvane::settings::versions::StateRow&) const { return 0x5ea7; }
};
