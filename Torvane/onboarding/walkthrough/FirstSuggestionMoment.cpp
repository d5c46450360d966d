#include "Torvane/onboarding/walkthrough/FirstSuggestionMoment.h"

#include <array>

namespace torvane::onboarding::walkthrough {

namespace {

struct PhaseRow {
    Phase phase;
    std::string_view name;
    std::string_view title;
    std::optional<Moment> start;
};

// One row a step, in order: the raw value is the row's index.
constexpr std::array<PhaseRow, 5> phases{{
    {Phase::idle, "idle", "", std::nullopt},
    {Phase::showMe, "showMe", "Hands off", Moment::opening},
    {Phase::selectSend, "selectSend", "Select and send", Moment::writing},
    {Phase::askAnywhere, "askAnywhere", "Ask anywhere", Moment::clickAsk},
    {Phase::proactive, "proactive", "Suggestions", Moment::pointer},
}};

struct MomentRow {
    Moment moment;
    std::string_view name;
    Phase phase;
};

constexpr std::array<MomentRow, 15> moments{{
    {Moment::opening, "opening", Phase::showMe},
    {Moment::doc, "doc", Phase::showMe},
    {Moment::read, "read", Phase::showMe},
    {Moment::writing, "writing", Phase::selectSend},
    {Moment::select, "select", Phase::selectSend},
    {Moment::landing, "landing", Phase::selectSend},
    {Moment::hoverRow, "hoverRow", Phase::selectSend},
    {Moment::dockCard, "dockCard", Phase::selectSend},
    {Moment::clickAsk, "clickAsk", Phase::askAnywhere},
    {Moment::bar, "bar", Phase::askAnywhere},
    {Moment::clickThread, "clickThread", Phase::askAnywhere},
    {Moment::thread, "thread", Phase::askAnywhere},
    {Moment::pointer, "pointer", Phase::proactive},
    {Moment::suggestionOpen, "suggestionOpen", Phase::proactive},
    {Moment::allSet, "allSet", Phase::proactive},
}};

constexpr std::array<Phase, 5> phaseList{Phase::idle, Phase::showMe, Phase::selectSend,
                                         Phase::askAnywhere, Phase::proactive};
constexpr std::array<Moment, 15> momentList{Moment::opening,     Moment::doc,
                                            Moment::read,        Moment::writing,
                                            Moment::select,      Moment::landing,
                                            Moment::hoverRow,    Moment::dockCard,
                                            Moment::clickAsk,    Moment::bar,
                                            Moment::clickThread, Moment::thread,
                                            Moment::pointer,     Moment::suggestionOpen,
                                            Moment::allSet};

const PhaseRow& row(Phase phase) {
    return phases[static_cast<std::size_t>(phase)];
}

const MomentRow& row(Moment moment) {
    return moments[static_cast<std::size_t>(moment)];
}

} // namespace

std::span<const Phase> allPhases() {
    return phaseList;
}

std::span<const Moment> allMoments() {
    return momentList;
}

int rawValue(Phase phase) {
    return static_cast<int>(phase);
}

std::optional<Phase> phaseFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(phases.size())) {
        return std::nullopt;
    }
    return phases[static_cast<std::size_t>(raw)].phase;
}

std::string_view name(Phase phase) {
    return row(phase).name;
}

std::string_view name(Moment moment) {
    return row(moment).name;
}

std::optional<Phase> phaseNamed(std::string_view text) {
    for (const auto& r : phases) {
        if (r.name == text) {
            return r.phase;
        }
    }
    return std::nullopt;
}

std::optional<Moment> momentNamed(std::string_view text) {
    for (const auto& r : moments) {
        if (r.name == text) {
            return r.moment;
        }
    }
    return std::nullopt;
}

std::string_view title(Phase phase) {
    return row(phase).title;
}

std::optional<Moment> start(Phase phase) {
    return row(phase).start;
}

Phase phaseOf(Moment moment) {
    return row(moment).phase;
}

} // namespace torvane::onboarding::walkthrough
