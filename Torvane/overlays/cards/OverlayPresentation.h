#pragma once
// One showing of an overlay card and how it ended: where the card was (`PresentedIn`, shared with
// the chat area), the record of the showing with its one "overlay_ended" report, the context a
// card's controls act in (its chat, its place and the `acted` hook with its undo), the card's
// dismiss control and the rating hook a result card hands its action bar.
//
// The owners of showings (the pointer overlay's model, the dock's model) make a record when a
// card shows, mark it while it shows and end it once; the record does not guard against a
// second end. An action marked through `acted` is reported instead of the dismissal that follows
// it, unless the control that marked it called its undo because the action failed.
//
// GUI thread only.

#include "Torvane/chat/PendingChatMessage.h"
#include "Torvane/contracts/InterfaceEventRecords.h"
#include "Torvane/contracts/JsonCoding.h"
#include "Torvane/core/AppTask.h"
#include "Torvane/core/Clock.h"
#include "Torvane/identity/NativeAnalytics.h"

#include <functional>
#include <optional>
#include <string>

namespace torvane::overlays {

using chat::PresentedIn;

// How a showing ended.
enum class OverlayOutcome {
    timeout,
    escape,
    minimize,
    close,
    reject,
    run,
    reply,
    answer,
    hidden,
    superseded,
    other,
    openThread,
    openResult,
};

} // namespace torvane::overlays

namespace torvane::contracts {
template <>
struct EnumTable<overlays::OverlayOutcome> {
    using O = overlays::OverlayOutcome;
    static constexpr std::string_view name = "OverlayOutcome";
    static constexpr EnumEntry<O> entries[] = {
        {O::timeout, "timeout"},
        {O::escape, "escape"},
        {O::minimize, "minimize"},
        {O::close, "close"},
        {O::reject, "reject"},
        {O::run, "run"},
        {O::reply, "reply"},
        {O::answer, "answer"},
        {O::hidden, "hidden"},
        {O::superseded, "superseded"},
        {O::other, "other"},
        {O::openThread, "open_thread"},
        {O::openResult, "open_result"},
    };
};
} // namespace torvane::contracts

namespace torvane::overlays {

// The outcome's text as reported, and the outcome of a text (none for any other text).
std::string_view name(OverlayOutcome outcome);
std::optional<OverlayOutcome> outcomeNamed(std::string_view text);

// The outcome of a dismissal: the close control rejects only when the owner says its close does.
OverlayOutcome outcomeOf(contracts::OverlayDismissMethod method, bool rejects);

// One showing of a card.
struct OverlayPresentation {
    // `shownAt` is the uptime of `clock` now.
    OverlayPresentation(const identity::Clock& clock, PresentedIn presentedIn,
                        std::optional<std::string> chatID = std::nullopt,
                        std::string kind = "other", bool expanded = false,
                        std::optional<OverlayOutcome> acted = std::nullopt);

    PresentedIn presentedIn;
    std::optional<std::string> chatID;
    // What the card shows: "suggestion", "note", "result", "input" or "other".
    std::string kind;
    // Seconds of uptime when the card showed.
    double shownAt = 0;
    // The user opened the card in full.
    bool expanded = false;
    // The outcome of an action the user took while the card showed.
    std::optional<OverlayOutcome> acted;

    // Reports "overlay_ended": the place, the kind, the marked action (else `outcome`), whether
    // it was opened in full, how long it showed (in milliseconds of `clock`'s uptime, not
    // rounded) and the chat when there is one. Changes nothing.
    void end(OverlayOutcome outcome, identity::NativeAnalytics& analytics,
             const identity::Clock& clock) const;
};

// Marks the owner's current showing with an outcome and gives its undo, which clears the mark
// only while that showing is still current.
using OverlayActed = std::function<std::function<void()>(OverlayOutcome)>;

// What a card's controls read of the card they are in.
struct OverlayContext {
    std::optional<std::string> chatID;
    std::optional<PresentedIn> presentedIn;
    // Records nothing and gives an undo that does nothing, unless an owner sets it.
    OverlayActed acted = [](OverlayOutcome) { return std::function<void()>([] {}); };

    // "chatId" and "presentedIn" when present; empty without either.
    identity::Properties properties() const;
};

// A card's dismiss control: its tooltip and accessible name, whether it is disabled, its action.
struct OverlayDismissal {
    std::string label;
    bool isDisabled = false;
    std::function<void()> action;
};

// A result card's rating: the rating given (none when none), and the call that rates (true
// useful, false not useful, none clears), which may fail.
struct OverlayRating {
    std::optional<bool> useful;
    std::function<identity::AppTask<void>(std::optional<bool>)> rate;
};

// A card's inner controls report an error to show under the card's input (none clears it).
using OverlayErrorReporter = std::function<void(std::optional<std::string>)>;

} // namespace torvane::overlays
