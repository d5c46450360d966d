// What each moment of the walkthrough points at: the targets it spotlights, raises and lets
// presses reach, and its callout with the side it sits on. Computed from the model's state on
// every call; nothing is kept.

#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionCopy.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/windows/DisplayScreens.h"

#include <algorithm>

namespace torvane::onboarding::walkthrough {

namespace {

using anchors::FirstSuggestionSurface;
using anchors::FirstSuggestionTarget;
using Side = anchors::FirstSuggestionPlacement::Side;
using Kind = FirstSuggestionTarget::Kind;
using Targets = std::vector<FirstSuggestionTarget>;

// The room below the pointer's card from which the last callout goes under its run action.
constexpr double roomBelowCard = 130;

QRectF rectOf(const platform::ax::Rect& r) {
    return {r.x, r.y, r.width, r.height};
}

// The first screen, in the display server's order, that the rectangle touches.
std::optional<platform::windows::DisplayScreen>
screenUnder(const platform::windows::DisplayScreens* screens, const QRectF& rect) {
    if (!screens) {
        return std::nullopt;
    }
    for (const auto& screen : screens->screens()) {
        if (rectOf(screen.frame).intersects(rect)) {
            return screen;
        }
    }
    return std::nullopt;
}

FirstSuggestionCallout callout(FirstSuggestionTarget target, const char* text, Side side,
                               bool emphasized, bool hasNext, double width) {
    return {std::move(target), text, side, emphasized, hasNext, width};
}

} // namespace

std::vector<FirstSuggestionTarget> FirstSuggestionOnboardingModel::spotlightTargets() const {
    if (!moment_) {
        return {};
    }
    const auto handedRow = [this](Targets targets) {
        if (const auto thread = handedThreadID()) {
            targets.push_back(FirstSuggestionTarget::dockRow(*thread));
        }
        return targets;
    };
    switch (*moment_) {
    case Moment::opening:
    case Moment::doc:
    case Moment::read:
    case Moment::writing:
        return {FirstSuggestionTarget::tourNote()};
    case Moment::select:
        return {FirstSuggestionTarget::tourNote(), FirstSuggestionTarget::tourComment(),
                FirstSuggestionTarget::dock()};
    case Moment::landing:
        return {FirstSuggestionTarget::dock()};
    case Moment::hoverRow:
    case Moment::dockCard:
        return handedRow({FirstSuggestionTarget::dock(), FirstSuggestionTarget::dockCard()});
    case Moment::clickAsk:
        return {FirstSuggestionTarget::dock(), FirstSuggestionTarget::askRow()};
    case Moment::bar:
        return {FirstSuggestionTarget::mainApp(), FirstSuggestionTarget::askBox(),
                FirstSuggestionTarget::askHome()};
    case Moment::clickThread:
        return {FirstSuggestionTarget::mainApp(), FirstSuggestionTarget::homeThread()};
    case Moment::thread:
        return {FirstSuggestionTarget::mainApp(), FirstSuggestionTarget::threadReply()};
    case Moment::pointer:
        return {FirstSuggestionTarget::cursorHint()};
    case Moment::suggestionOpen:
        return {FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor),
                FirstSuggestionTarget::run(FirstSuggestionSurface::cursor)};
    case Moment::allSet:
        return {FirstSuggestionTarget::mainApp()};
    }
    return {};
}

std::vector<FirstSuggestionTarget> FirstSuggestionOnboardingModel::highlightTargets() const {
    // Only whole windows rise above the dimming; the parts inside them do not.
    auto targets = spotlightTargets();
    std::erase_if(targets, [](const FirstSuggestionTarget& t) {
        switch (t.kind()) {
        case Kind::run:
        case Kind::dockRow:
        case Kind::askRow:
        case Kind::askBox:
        case Kind::askHome:
        case Kind::tourComment:
        case Kind::homeThread:
        case Kind::threadReply:
            return true;
        default:
            return false;
        }
    });
    return targets;
}

std::vector<FirstSuggestionTarget> FirstSuggestionOnboardingModel::clickTargets() const {
    if (!moment_) {
        return {};
    }
    switch (*moment_) {
    case Moment::opening:
    case Moment::doc:
    case Moment::read:
    case Moment::writing:
    case Moment::select:
        return {FirstSuggestionTarget::tourNote()};
    case Moment::hoverRow:
        if (const auto thread = handedThreadID()) {
            return {FirstSuggestionTarget::dockRow(*thread)};
        }
        return {};
    case Moment::clickAsk:
        return {FirstSuggestionTarget::askRow()};
    case Moment::bar:
        return {FirstSuggestionTarget::askHome()};
    case Moment::clickThread:
        return {FirstSuggestionTarget::homeThread()};
    case Moment::pointer:
        return {FirstSuggestionTarget::cursorHint()};
    case Moment::suggestionOpen:
        return {FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor)};
    case Moment::landing:
    case Moment::dockCard:
    case Moment::thread:
    case Moment::allSet:
        return {};
    }
    return {};
}

std::optional<FirstSuggestionTarget> FirstSuggestionOnboardingModel::liveTarget() const {
    if (moment_ == Moment::bar) {
        return FirstSuggestionTarget::askHome();
    }
    return std::nullopt;
}

Side FirstSuggestionOnboardingModel::dockInward() const {
    return overlays::isLeft(dock_.placement().corner) ? Side::trailing : Side::leading;
}

Side FirstSuggestionOnboardingModel::dockInwardVertically() const {
    return overlays::isTop(dock_.placement().corner) ? Side::below : Side::above;
}

Side FirstSuggestionOnboardingModel::verticalSide(const FirstSuggestionTarget& target) const {
    const auto frame = anchors::FirstSuggestionAnchor::screenFrame(target);
    if (!frame) {
        return Side::below;
    }
    const auto screen = screenUnder(deps_.screens, *frame);
    if (!screen) {
        return Side::below;
    }
    // In the lower half of its screen (y grows down), the callout goes above it.
    return frame->center().y() > rectOf(screen->frame).center().y() ? Side::above : Side::below;
}

FirstSuggestionCallout FirstSuggestionOnboardingModel::allSetCallout() const {
    const auto below = callout(FirstSuggestionTarget::run(FirstSuggestionSurface::cursor),
                               Copy::allSet, Side::below, false, true, 296);
    const auto card = anchors::FirstSuggestionAnchor::screenFrame(
        FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor));
    if (!card) {
        return below;
    }
    const auto screen = screenUnder(deps_.screens, *card);
    if (!screen) {
        return below;
    }
    const double room = rectOf(screen->visibleFrame).bottom() - card->bottom();
    if (room >= roomBelowCard) {
        return below;
    }
    return callout(FirstSuggestionTarget::detail(FirstSuggestionSurface::cursor), Copy::allSet,
                   Side::above, false, true, 296);
}

std::vector<FirstSuggestionCallout> FirstSuggestionOnboardingModel::callouts() const {
    if (!moment_) {
        return {};
    }
    switch (*moment_) {
    case Moment::select:
        return {callout(FirstSuggestionTarget::tourComment(), Copy::select, Side::above, true,
                        false, 306)};
    case Moment::hoverRow: {
        const auto thread = handedThreadID();
        return {callout(thread ? FirstSuggestionTarget::dockRow(*thread)
                               : FirstSuggestionTarget::dock(),
                        Copy::dock, dockInward(), true, false, 260)};
    }
    case Moment::dockCard:
        return {callout(FirstSuggestionTarget::dockCard(), Copy::dockCard, dockInwardVertically(),
                        false, true, 352)};
    case Moment::clickAsk:
        return {callout(FirstSuggestionTarget::askRow(), Copy::pressAsk, dockInward(), true, false,
                        340)};
    case Moment::bar:
        return {callout(FirstSuggestionTarget::askHome(), Copy::openHome, Side::above, true, false,
                        286)};
    case Moment::clickThread:
        return {callout(FirstSuggestionTarget::homeThread(), Copy::openThread,
                        verticalSide(FirstSuggestionTarget::homeThread()), true, false, 238)};
    case Moment::thread:
        return {callout(FirstSuggestionTarget::threadReply(), Copy::threadOpen, Side::below, false,
                        true, 362)};
    case Moment::pointer: {
        const auto side = verticalSide(FirstSuggestionTarget::cursorHint());
        if (suggestion_) {
            return {
                callout(FirstSuggestionTarget::cursorHint(), Copy::hint, side, true, false, 258)};
        }
        return {
            callout(FirstSuggestionTarget::cursorHint(), Copy::looking, side, false, false, 302)};
    }
    case Moment::suggestionOpen:
        return {allSetCallout()};
    case Moment::allSet:
        return {callout(FirstSuggestionTarget::mainApp(), Copy::allSetLater, Side::below, false,
                        true, 340)};
    case Moment::opening:
    case Moment::doc:
    case Moment::read:
    case Moment::writing:
    case Moment::landing:
        return {};
    }
    return {};
}

} // namespace torvane::onboarding::walkthrough
