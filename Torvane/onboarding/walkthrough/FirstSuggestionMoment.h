#pragma once
// The walkthrough's four steps (and idle) and its fifteen moments, each with one table of its
// names, the case names, which the logs, the views and the funnel use (the funnel's step events
// carry a step's name in snake case: "show_me", "select_send", "ask_anywhere", "proactive").
// Moments compare by their order; each belongs to one step.

#include <optional>
#include <span>
#include <string_view>

namespace torvane::onboarding::walkthrough {

enum class Phase { idle, showMe, selectSend, askAnywhere, proactive };

enum class Moment {
    opening,
    doc,
    read,
    writing,
    select,
    landing,
    hoverRow,
    dockCard,
    clickAsk,
    bar,
    clickThread,
    thread,
    pointer,
    suggestionOpen,
    allSet,
};

// Every step in order, idle first; every moment in order.
std::span<const Phase> allPhases();
std::span<const Moment> allMoments();

// The step's number, 0 for idle to 4; the step of a number outside 0 to 4 is none.
int rawValue(Phase phase);
std::optional<Phase> phaseFromRaw(int raw);

// Case names ("showMe", "hoverRow") both ways.
std::string_view name(Phase phase);
std::string_view name(Moment moment);
std::optional<Phase> phaseNamed(std::string_view name);
std::optional<Moment> momentNamed(std::string_view name);

// What the tutorial bar calls a step ("Hands off"...; empty for idle), and its first moment.
std::string_view title(Phase phase);
std::optional<Moment> start(Phase phase);
Phase phaseOf(Moment moment);

} // namespace torvane::onboarding::walkthrough
