// The pointer card on a panel that records what it is asked to show: the icon beside the pointer
// and its impressions, the card's size at each card scale, a card built again only when what it
// shows changes, and the panel following the card's reported height.

#include "Torvane/home/window/HomeZoom.h"
#include "tests/Torvane/overlays/pointer/OverlayHostHarness.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;

namespace {

CursorOverlayParameters showing(std::string id = "s1") {
    CursorOverlayParameters p;
    p.icon = {"circle", "Book room", false};
    p.isVisible = true;
    p.actionID = id;
    p.chatID = id;
    return p;
}

CursorOverlayParameters opened(std::string text = "Book the room for Thursday.") {
    auto p = showing();
    p.isDetailPresented = true;
    p.title = "Book the room";
    p.label = std::move(text);
    return p;
}

struct Card {
    OverlaysHarness h;
    double scale = 1;
    RecordingPanel* panel = nullptr;
    std::unique_ptr<CursorAugmentationOverlay> card =
        recordingCard(h.model->analytics(), panel, &scale);

    std::size_t impressions() const { return h.chat.recorded("suggestion_impression").size(); }
};

} // namespace

TEST(CursorAugmentationOverlay, TheIconSitsBesideThePointerAndReportsOneImpressionPerShowing) {
    Card c;
    c.card->update(showing());
    ASSERT_EQ(c.panel->shown.size(), 1u);
    const auto& icon = c.panel->shown.back();
    EXPECT_EQ(icon.content, CursorOverlayPanel::Content::icon);
    EXPECT_EQ(icon.size, QSizeF(90, 26));
    EXPECT_EQ(icon.offset, QPointF(8, 8));
    EXPECT_EQ(icon.anchor, QPointF(0, 0));
    EXPECT_TRUE(icon.followsCursor);
    EXPECT_FALSE(icon.isInteractive);
    EXPECT_FALSE(icon.isDraggable);
    EXPECT_EQ(c.panel->samples.back(), QRectF(0, 0, 90, 26));
    ASSERT_EQ(c.impressions(), 1u);
    const auto first = c.h.chat.recorded("suggestion_impression").front();
    EXPECT_EQ(first.at("chatId").as_string(), "s1");
    EXPECT_EQ(first.at("surface").as_string(), "cursor");

    // Shown again without hiding, opened and closed back to the icon: still one.
    c.card->update(showing());
    c.card->update(opened());
    auto back = opened();
    back.isDetailPresented = false;
    c.card->update(back);
    EXPECT_EQ(c.panel->shown.back().content, CursorOverlayPanel::Content::icon);
    EXPECT_EQ(c.impressions(), 1u);
    // Hidden and shown again: a second.
    auto hidden = showing();
    hidden.isVisible = false;
    c.card->update(hidden);
    EXPECT_FALSE(c.panel->visible);
    c.card->update(showing());
    EXPECT_EQ(c.impressions(), 2u);

    // A notice, and a suggestion without an id, report none; the reminder widens the icon.
    auto notice = showing("n1");
    notice.isExecutionNotice = true;
    c.card->update(notice);
    auto anonymous = showing();
    anonymous.actionID.reset();
    anonymous.rightClickReminder = RightClickGesture::rightClick();
    c.card->update(anonymous);
    EXPECT_EQ(c.impressions(), 2u);
    EXPECT_EQ(c.panel->shown.back().size, QSizeF(160, 26));
}

TEST(CursorAugmentationOverlay, ACardWithoutTextLeavesTheIcon) {
    Card c;
    auto p = opened();
    p.label.reset();
    c.card->update(p);
    EXPECT_EQ(c.panel->cards(), 0);
    EXPECT_EQ(c.panel->shown.back().content, CursorOverlayPanel::Content::icon);
}

TEST(CursorAugmentationOverlay, TheCardsPanelIsSizedByTheCardScaleAndCapsALongText) {
    Card c;
    c.card->update(opened());
    ASSERT_EQ(c.panel->cards(), 1);
    const auto& card = c.panel->shown.back();
    EXPECT_EQ(card.size.width(), 406);
    EXPECT_EQ(card.anchor, QPointF(22, 22));
    EXPECT_EQ(card.offset, QPointF(0, 0));
    EXPECT_FALSE(card.followsCursor);
    EXPECT_TRUE(card.isInteractive);
    EXPECT_TRUE(card.isDraggable);
    // The sampler stops while the card is up.
    EXPECT_EQ(c.panel->samples.back(), std::nullopt);
    // A short text has the card's chrome, the measured body and the margins.
    const auto g = *c.card->cardGeometry();
    EXPECT_LT(g.naturalBody, CursorCardGeometry::bodyCap);
    EXPECT_DOUBLE_EQ(card.size.height(), 84.75 + g.naturalBody + 60);
    EXPECT_GT(g.naturalBody, 11 + 3 + 2 * 10); // the gaps and two lines at least

    std::string longText;
    for (int i = 0; i < 80; ++i) {
        longText += "Every line of this long suggestion runs on past the card. ";
    }
    c.card->update(opened(longText));
    EXPECT_EQ(c.panel->shown.back().size, QSizeF(406, 421.5));

    // At a Home zoom of 1.5 the card scale is 1.25.
    c.scale = home::HomeZoom::cardScaleOf(1.5);
    c.card->update(opened(longText));
    EXPECT_EQ(c.panel->shown.back().size.width(), 492.5);
    EXPECT_DOUBLE_EQ(c.panel->shown.back().size.height(), (84.75 + 276.75) * 1.25 + 60);
}

TEST(CursorAugmentationOverlay, TheSameKeyRebuildsNothingAndEachShownChangeRebuilds) {
    Card c;
    int accepted = 0;
    auto p = opened();
    c.card->update(p);
    ASSERT_EQ(c.panel->cards(), 1);
    const int built = c.card->cardRevision();

    // New callbacks, a new footer of the same kind, a new acted hook: the card stays.
    for (int i = 0; i < 3; ++i) {
        auto again = opened();
        again.onSuggestionAccepted = [&accepted] { ++accepted; };
        again.onActed = [](OverlayOutcome) { return std::function<void()>([] {}); };
        again.inlineActions = std::nullopt;
        c.card->update(again);
    }
    EXPECT_EQ(c.panel->cards(), 1);
    EXPECT_EQ(c.card->cardRevision(), built);
    // Its controls call the newest callbacks.
    c.card->accept();
    EXPECT_EQ(accepted, 1);

    const struct {
        const char* name;
        std::function<void(CursorOverlayParameters&)> change;
    } changes[] = {
        {"the dismissal's label",
         [](auto& q) {
             q.dismissal = OverlayDismissal{"Reject suggestion", false, [] {}};
         }},
        {"the run state",
         [](auto& q) { q.suggestionAction = suggestions::SuggestionActionState::executing; }},
        {"the label font size", [](auto& q) { q.labelFontSize = 15; }},
        {"a footer", [](auto& q) { q.inlineActions = CursorInputActions{}; }},
        {"an open chat action", [](auto& q) { q.onOpenChat = [] {}; }},
        {"the error", [](auto& q) { q.actionError = "Not sent: offline"; }},
    };
    for (const auto& change : changes) {
        auto q = opened();
        change.change(q);
        const int before = c.panel->cards();
        c.card->update(q);
        EXPECT_EQ(c.panel->cards(), before + 1) << change.name;
        c.card->update(opened());
    }
    const int before = c.panel->cards();
    c.scale = 1.25;
    c.card->update(opened());
    EXPECT_EQ(c.panel->cards(), before + 1) << "the card scale";
}

TEST(CursorAugmentationOverlay, TheReportedHeightResizesThePanelOnTheNextTurnWhileItShows) {
    Card c;
    c.card->update(opened());
    c.card->reportHeight(200);
    EXPECT_TRUE(c.panel->resizes.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(c.panel->resizes.size(), 1u);
    EXPECT_EQ(c.panel->resizes.back(), QSizeF(406, 260));

    // Gone by then: nothing.
    c.card->reportHeight(250);
    auto hidden = opened();
    hidden.isVisible = false;
    c.card->update(hidden);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.panel->resizes.size(), 1u);
}
