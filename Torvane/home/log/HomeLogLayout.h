#pragma once
// The measures of the Home log: the hover action icons of a card (which show, how wide the row
// is, when each is enabled, its colour), the folder slot on the title line and the fade that
// covers the title's end, the card's own per-draw values, the log's type metrics (half leading,
// read dimming, title colour) and the two-column row layout. Every length is in pixels; a length
// given "× zoom" follows the Home zoom.
//
// Pure values; the half-leading cache is GUI thread only.

#include "Torvane/contracts/SuggestionRecords.h"
#include "Torvane/home/data/HomeItem.h"
#include "Torvane/suggestions/SuggestionActions.h"

#include <QColor>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torvane::home {

using suggestions::SuggestionActionState;

// ---- action icons ------------------------------------------------------------------------------

namespace HomeActionIcons {

inline constexpr double iconSide = 18;
inline constexpr double spacing = 12;

// An item with an open suggestion: one whose close is still offered.
bool pending(const std::optional<contracts::Suggestion>& suggestion);
// The icons a card shows: 2 for an open suggestion that cannot run, else 3.
int count(const std::optional<contracts::Suggestion>& suggestion);
// zoom × 18 × count + 12 × (count − 1) − 1.
double width(int count, double zoom);

enum class Icon {
    moreActions,
    dismissThread,
    archiveThread,
    unarchiveThread,
    share,
    sendFeedback,
    save,
    unsave,
    runSuggestion,
    dismissSuggestion,
};

struct IconShows {
    Icon icon;
    std::string symbol;
    bool isOn = false;
    std::string tooltip;
    std::string accessibleName;
    // The analytics action name; empty for the menu.
    std::string action;
    bool enabled = true;
    friend bool operator==(const IconShows&, const IconShows&) = default;
};

// What the row knows when it is built.
struct RowInput {
    std::optional<contracts::Suggestion> suggestion{};
    bool saves = false;
    bool card = false;
    bool hasDock = false;
    bool hasChat = false;
    bool isHidden = false;
    bool isSaved = false;
    bool isRunning = false;
    // The tools' share: a share id, the whole chat, a range.
    bool hasShareID = false;
    bool sharesChat = false;
    bool sharesRange = false;
    bool isDismissing = false;
    // The dock's dismissal version of the item, and whether it rejects a busy suggestion.
    std::optional<std::string> railDismissalVersion{};
    bool busyRejection = false;
    // The suggestion's main-button state, once the suggestion feed reports one; the
    // walkthrough's suggestion.
    std::optional<SuggestionActionState> actionState{};
    bool walkthrough = false;
};

// The icons from leading to trailing, with their enabled state.
std::vector<IconShows> icons(const RowInput& input);

// An icon's colour: "accent", "primary", "secondary" or "tertiary".
std::string colorRole(bool isOn, bool tintsWhenOn, bool enabled, bool hovered);

} // namespace HomeActionIcons

// ---- folder slot and cover fade ----------------------------------------------------------------

namespace HomeFolderSlot {
// The chip's x: at `after` when it ends by `before`, else pushed left, never past 0.
double offset(double after, double before, double chipWidth);
// The slot's size: the proposed width (or after + chip width), the chip's height.
std::pair<double, double> size(std::optional<double> proposedWidth, double after,
                               std::optional<std::pair<double, double>> chip);
} // namespace HomeFolderSlot

namespace HomeCoverFade {
inline constexpr double fade = 24;
struct Stops {
    double solid = 0;  // fully shown
    double fading = 0; // fading out
    double hidden = 0; // not shown
    friend bool operator==(const Stops&, const Stops&) = default;
};
Stops stops(double width, double covered);
} // namespace HomeCoverFade

// ---- the card ----------------------------------------------------------------------------------

namespace HomeLogCardLayout {

inline constexpr double folderGap = 8;

struct Input {
    double zoom = 1;
    bool hovered = false;
    bool rowHovered = false;
    bool scrolling = false;
    // The folder feature is on and the item is a chat.
    bool folderCase = false;
    bool hasProposal = false;
    bool justFiled = false;
    bool threadPaneShows = false;
    bool folderHovered = false;
    double titleLineWidth = 0;
    double titleTextWidth = 0;
    double folderWidth = 0;
    double iconsWidth = 0;
};

struct Output {
    bool active = false;
    bool folderSuggested = false;
    bool slotVisible = false;
    bool collapsed = false;
    bool rises = false;
    double titleInset = 0;
    double iconsStart = 0;
    double folderAfter = 0;
    double folderBefore = 0;
    double covered = 0;
    // None until the title line is measured.
    std::optional<double> titleWidth{};
    friend bool operator==(const Output&, const Output&) = default;
};

Output layout(const Input& input);

} // namespace HomeLogCardLayout

// ---- type and rows -----------------------------------------------------------------------------

namespace HomeLogType {
inline constexpr double readItemOpacity = 0.65;
// The body text's pixel size at a zoom.
double textSize(double zoom);
// (ceil(size × 1.38) − the font's line height) ÷ 2, at least 0; cached by size.
double halfLeading(double zoom);
// The same from a size and its line height, uncached.
double halfLeading(double size, double lineHeight);
// Card titles: white at 0.88 on dark, black at 0.86 on light.
QColor titleColor(bool dark);
// Read items are dimmed to 0.65, except unread items, meeting offers and meetings going on.
double readDimming(bool unread, const std::optional<Meeting>& meeting);
// The log's side margin.
double listSide(double zoom);
} // namespace HomeLogType

namespace HomeRowLayout {
struct Child {
    double height = 0;
    // The first text baseline from the child's top; none without text.
    std::optional<double> baseline{};
};
struct Placed {
    std::vector<double> widths;
    std::vector<double> drops;
    double height = 0;
    friend bool operator==(const Placed&, const Placed&) = default;
};
// The card takes what the 57 × zoom time column and the 20 × zoom gap leave; the columns share
// their first baseline; `gap` goes under the card. `measure` gives a child's size at a width.
Placed place(double width, double zoom, double gap, std::size_t children,
             const std::function<Child(std::size_t, double)>& measure);
inline constexpr double unproposedWidth = 800;
} // namespace HomeRowLayout

} // namespace torvane::home
