#include "Torvane/overlays/cards/OverlayPresentation.h"

namespace torvane::overlays {

using contracts::OverlayDismissMethod;

std::string_view name(OverlayOutcome outcome) {
    return contracts::jsonString(outcome);
}

std::optional<OverlayOutcome> outcomeNamed(std::string_view text) {
    return contracts::enumValue<OverlayOutcome>(text);
}

OverlayOutcome outcomeOf(OverlayDismissMethod method, bool rejects) {
    switch (method) {
    case OverlayDismissMethod::closeButton:
        return rejects ? OverlayOutcome::reject : OverlayOutcome::close;
    case OverlayDismissMethod::dockHidden:
        return OverlayOutcome::hidden;
    case OverlayDismissMethod::escape:
        return OverlayOutcome::escape;
    case OverlayDismissMethod::minimize:
        return OverlayOutcome::minimize;
    case OverlayDismissMethod::timeout:
        return OverlayOutcome::timeout;
    }
    return OverlayOutcome::other;
}

OverlayPresentation::OverlayPresentation(const identity::Clock& clock, PresentedIn presentedIn,
                                         std::optional<std::string> chatID, std::string kind,
                                         bool expanded, std::optional<OverlayOutcome> acted)
    : presentedIn(presentedIn)
    , chatID(std::move(chatID))
    , kind(std::move(kind))
    , shownAt(clock.uptime())
    , expanded(expanded)
    , acted(acted) {}

void OverlayPresentation::end(OverlayOutcome outcome, identity::NativeAnalytics& analytics,
                              const identity::Clock& clock) const {
    identity::Properties p;
    p["presentedIn"] = chat::name(presentedIn);
    p["kind"] = kind;
    p["outcome"] = name(acted.value_or(outcome));
    p["expanded"] = expanded;
    p["durationMs"] = (clock.uptime() - shownAt) * 1000.0;
    if (chatID) {
        p["chatId"] = *chatID;
    }
    analytics.capture("overlay_ended", p);
}

identity::Properties OverlayContext::properties() const {
    identity::Properties p;
    if (chatID) {
        p["chatId"] = *chatID;
    }
    if (presentedIn) {
        p["presentedIn"] = chat::name(*presentedIn);
    }
    return p;
}

} // namespace torvane::overlays
