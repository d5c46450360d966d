// The right-now card's rules as a table, and its engagement on the real Home model and the
// stand-in host: it belongs to the Home model, outlives the card that started it and goes once it
// has ended.

#include "Torvane/home/window/RightNowPreviewState.h"
#include "tests/Torvane/home/HomeHarness.h"
#include "tests/Torvane/identity/TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace torvane;
using namespace torvane::home;
using namespace torvane::home::testing;
using Act = RightNowPreviewState::Act;
using Accepted = suggestions::JustInTimeWatcher::Accepted;

TEST(RightNowPreviewTest, WhichActsEngage) {
    struct Case {
        const char* what;
        Act act;
        bool engaging;
        const char* draft;
        int files;
        bool engages;
    };
    for (const auto& c : std::vector<Case>{
             {"a reply with text", Act::reply, false, "Hi", 0, true},
             {"a reply of white space and line ends", Act::reply, false, " \n\t\r\n ", 0, false},
             {"an empty reply", Act::reply, false, "", 0, false},
             {"files alone", Act::reply, false, "  ", 2, true},
             {"save, with nothing typed", Act::save, false, "", 0, true},
             {"run, with nothing typed", Act::run, false, "", 0, true},
             {"a reply while engaging", Act::reply, true, "Hi", 1, false},
             {"save while engaging", Act::save, true, "", 0, false},
             {"run while engaging", Act::run, true, "", 0, false},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(
            RightNowPreviewState::engages(c.act, c.engaging, QString::fromUtf8(c.draft), c.files),
            c.engages);
    }
    EXPECT_EQ(RightNowPreviewState::replyText(" \n Hello\nthere \r\n"), "Hello\nthere");
    EXPECT_TRUE(RightNowPreviewState::savesOnEngage(false));
    EXPECT_FALSE(RightNowPreviewState::savesOnEngage(true)) << "save never unsaves";
}

TEST(RightNowPreviewTest, AnEngagementIsTheHomeModelsAndOutlivesItsCard) {
    HomeHarness h;
    auto& model = *h.model;
    contracts::JustInTimeSuggestion offered;
    offered.id = "j1";
    offered.title = "Reply to Ana";
    h.setRightNow({offered});
    identity::test::Gate<Accepted> gate;
    model.justInTimeWatcher().accept =
        [&](contracts::JustInTimeSuggestion) -> identity::AppTask<Accepted> {
        co_return co_await gate;
    };
    model.preview(offered);

    auto card = std::make_unique<RightNowPreviewState>();
    card->setModel(&model);
    card->setSuggestionID("j1");
    ASSERT_TRUE(card->suggestion());
    EXPECT_EQ(card->title(), "Reply to Ana");
    card->setDraft("  Thanks, on it ");
    card->send();
    EXPECT_TRUE(card->engaging());
    EXPECT_EQ(model.findChildren<RightNowEngagement*>().size(), 1u);

    // The pane drops the card; the engagement goes on and replies to the new chat.
    card.reset();
    h.chat.pushSnapshot(stateOf({chatSummary("c1")}));
    contracts::Suggestion record;
    record.id = "c1";
    gate.open({record, std::nullopt});
    ASSERT_TRUE(h.chat.waitFor("chat.send", 1));
    const auto sent = h.chat.requests("chat.send");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].at("chatId").as_string(), "c1");
    EXPECT_EQ(sent[0].at("text").as_string(), "Thanks, on it");
    EXPECT_EQ(model.selectedID(), "c1");
    EXPECT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return model.findChildren<RightNowEngagement*>().empty();
    })) << "gone once it ended";
}
