// What the dock's card shows and hands to its content: the dismiss control by the item's state,
// the card's context and zoom, hover reports written only on a change, and its two controls.
#include "Torvane/overlays/dock/AmbientDockCard.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace torvane::overlays {
namespace {

using contracts::OverlayDismissMethod;
using contracts::SuggestionClose;
using contracts::SuggestionKind;
using contracts::SuggestionPhase;

PillState suggestionState(SuggestionClose close, bool busy) {
    PillState s;
    s.suggestion =
        contracts::SuggestionState{true, close, SuggestionKind::offer, SuggestionPhase::shown};
    s.suggestionIsBusy = busy;
    s.activityVersion = "c1|t";
    return s;
}

TEST(AmbientDockCard, OnlyASuggestionThatRejectsGetsADismissControlDisabledWhileBusy) {
    PillState activity;
    activity.activityVersion = "c1|t";
    activity.hasResult = true;
    PillState running = activity;
    running.isRunning = true;
    struct Case {
        const char* what;
        PillState state;
        std::optional<std::pair<std::string, bool>> control;
    };
    const Case cases[] = {
        {"a suggestion", suggestionState(SuggestionClose::reject, false),
         std::pair<std::string, bool>{"Reject suggestion", false}},
        {"a busy suggestion", suggestionState(SuggestionClose::reject, true),
         std::pair<std::string, bool>{"Reject suggestion", true}},
        {"an activity that can only be hidden", activity, std::nullopt},
        {"a running item", running, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int rejected = 0;
        const auto d = ambientDockCardDismissal(c.state, [&] { ++rejected; });
        ASSERT_EQ(d.has_value(), c.control.has_value());
        if (d) {
            EXPECT_EQ(d->label, c.control->first);
            EXPECT_EQ(d->isDisabled, c.control->second);
            d->action();
            EXPECT_EQ(rejected, 1);
        }
    }
}

struct Dock {
    std::optional<AmbientDockCard::OpenItem> open;
    PillState state = suggestionState(SuggestionClose::reject, false);
    std::vector<OverlayDismissMethod> dismissed;
    std::vector<std::pair<std::string, OverlayOutcome>> acted;
    std::vector<std::string> hovers;
    bool cardHovered = false;
    int hoverWrites = 0;
    double zoom = 1;

    AmbientDockCard::Hooks hooks() {
        AmbientDockCard::Hooks h;
        h.openItem = [this] { return open; };
        h.state = [this](const std::string&) { return std::optional<PillState>(state); };
        h.dismissOpenItem = [this](OverlayDismissMethod m) { dismissed.push_back(m); };
        h.cardActed = [this](const std::string& id, OverlayOutcome o) {
            acted.emplace_back(id, o);
            return std::function<void()>([] {});
        };
        h.hover = [this](const std::string& id) { hovers.push_back("hover " + id); };
        h.endHover = [this](const std::string& id) { hovers.push_back("end " + id); };
        h.isCardHovered = [this] { return cardHovered; };
        h.setCardHovered = [this](bool on) {
            cardHovered = on;
            ++hoverWrites;
        };
        h.homeZoom = [this] { return zoom; };
        return h;
    }
};

TEST(AmbientDockCard, TheCardFollowsTheOpenItemWithItsContextAndControls) {
    Dock d;
    AmbientDockCard card(nullptr, d.hooks());
    QSignalSpy items(&card, &AmbientDockCard::itemChanged);
    // No item: the strip as wide as the widest card.
    EXPECT_FALSE(card.hasItem());
    EXPECT_DOUBLE_EQ(card.stripWidth(), 346);
    EXPECT_FALSE(card.environment()->hasDismissal());

    d.open = AmbientDockCard::OpenItem{"h1", "c1", false};
    card.refresh();
    card.refresh();
    EXPECT_EQ(items.count(), 1);
    EXPECT_EQ(card.itemID(), "h1");
    EXPECT_FALSE(card.isMeeting());
    EXPECT_EQ(card.environment()->chatID(), "c1");
    EXPECT_EQ(card.environment()->presentedIn(), "pill");
    EXPECT_EQ(card.environment()->dismissalLabel(), "Reject suggestion");
    EXPECT_FALSE(card.environment()->dismissalDisabled());

    // The controls: reject closes by the button, minimize minimizes; an action marks the item.
    card.environment()->dismiss();
    card.minimize();
    EXPECT_EQ(d.dismissed, (std::vector<OverlayDismissMethod>{OverlayDismissMethod::closeButton,
                                                              OverlayDismissMethod::minimize}));
    // The undo belongs to whoever asked; QML would collect it, the test deletes it.
    const std::unique_ptr<OverlayUndo> undo(card.environment()->acted(QStringLiteral("reply")));
    ASSERT_EQ(d.acted.size(), 1u);
    EXPECT_EQ(d.acted[0], std::pair(std::string("h1"), OverlayOutcome::reply));

    // The suggestion becomes busy: the control is disabled, the item stays.
    d.state.suggestionIsBusy = true;
    card.refresh();
    EXPECT_TRUE(card.environment()->dismissalDisabled());
    EXPECT_EQ(items.count(), 1);

    // The pointer over the card: hovered once, and the item's hover follows.
    card.setPointerInside(true);
    card.setPointerInside(true);
    card.setPointerInside(false);
    EXPECT_EQ(d.hoverWrites, 2);
    EXPECT_EQ(d.hovers, (std::vector<std::string>{"hover h1", "hover h1", "end h1"}));

    // A meeting item, at Home zoom 2 (the card's zoom is 1.5).
    d.open = AmbientDockCard::OpenItem{"m1", std::nullopt, true};
    d.zoom = 2;
    card.refresh();
    EXPECT_TRUE(card.isMeeting());
    EXPECT_DOUBLE_EQ(card.zoom(), 1.5);
    EXPECT_DOUBLE_EQ(card.stripWidth(), 519);
    EXPECT_EQ(items.count(), 2);
}

} // namespace
} // namespace torvane::overlays
