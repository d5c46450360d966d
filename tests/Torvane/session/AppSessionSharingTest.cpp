// Links of the app's scheme and the shared chats they bring, against the stand-in host: which
// links count, how they wait, that none is imported before the user confirms it, and the
// time-back ideas.

#include "tests/Torvane/session/SessionTest.h"

using namespace torvane::session;
using namespace torvane::session::testing;
using torvane::runtime::JSONValue;

TEST(AppLinks, OnlyWellFormedLinksOfTheAppsSchemeCount) {
    struct Case {
        const char* url;
        AppLink link;
    };
    const auto chat = [](const char* id, const char* key) { return SharedChatLink{id, key}; };
    const std::string longID(129, 'a');
    const std::string longKey(257, 'k');
    for (const auto& c : std::vector<Case>{
             {"torvane://invite/ABC-123", InviteCodeLink{"ABC-123"}},
             {"torvane://invite/a/b/CODE", InviteCodeLink{"CODE"}},
             {"torvane://invite/CODE/", InviteCodeLink{"CODE"}},
             {"torvane://invite/", {}},
             {"torvane://invite", {}},
             // An invite code has the form of a share id.
             {"torvane://invite/A_b-9", InviteCodeLink{"A_b-9"}},
             {"torvane://invite/a%2Fb", {}},
             {"torvane://invite/AB%20C", {}},
             {"torvane://invite/%3Cscript%3E", {}},
             {"torvane://invite/C%C3%B6de", {}},
             {"torvane://invite/..", {}},
             {"torvane://chat/share_1#key-1", chat("share_1", "key-1")},
             {"torvane://chat/x/share_1/#key-1", chat("share_1", "key-1")},
             {"TORVANE://chat/share_1#a2V5", chat("share_1", "a2V5")},
             {"torvane://chat/share_1#a2V5==", chat("share_1", "a2V5==")},
             {"torvane://chat/share_1#a2V5===", {}},
             {"torvane://chat/share_1", {}},
             {"torvane://chat/share_1#", {}},
             {"torvane://chat#key-1", {}},
             {"torvane://chat/#key-1", {}},
             {"torvane://chat/a%2Fb#key-1", {}},
             {"torvane://chat/sh%20are#key-1", {}},
             {"torvane://chat/share_1#a%2Bb", {}},
             {"torvane://chat/share_1#k%3Cscript%3E", {}},
             {"torvane://other/share_1#key-1", {}},
             {"https://chat/share_1#key-1", {}},
             {"torvane-home://all-chats", {}},
         }) {
        EXPECT_EQ(AppLinks::parse(QUrl(QString::fromUtf8(c.url))), c.link) << c.url;
    }
    EXPECT_EQ(AppLinks::parse(QUrl(QString::fromStdString("torvane://chat/" + longID + "#k"))),
              AppLink{});
    EXPECT_EQ(AppLinks::parse(QUrl(QString::fromStdString("torvane://invite/" + longID))),
              AppLink{});
    EXPECT_EQ(AppLinks::parse(QUrl(QString::fromStdString("torvane://invite/" + longID.substr(1)))),
              AppLink{InviteCodeLink{longID.substr(1)}});
    EXPECT_EQ(AppLinks::parse(QUrl(QString::fromStdString("torvane://chat/s#" + longKey))),
              AppLink{});
}

TEST_F(SessionTest, SharedChatsWaitForTheAppAndAreImportedOnlyOnceTheUserConfirms) {
    harness.writeScenario(R"({"methods":{"chatShares.import":[
        {"journal":"import"},{"respond":{"result":{"chatId":"chat_1"}}}]}})");
    harness.defaults.set("hasCompletedOnboarding", true);
    harness.storeSignIn("u1", true);
    auto& s = make();
    // Links that arrive while the app starts wait; each pair once, malformed ones not at all.
    EXPECT_TRUE(s.openURL(QUrl("torvane://chat/share_a#key-a")));
    EXPECT_TRUE(s.openURL(QUrl("torvane://chat/share_b#key-b")));
    EXPECT_TRUE(s.openURL(QUrl("torvane://chat/share_a#key-a")));
    EXPECT_TRUE(s.openURL(QUrl("torvane://chat/share_a#key-c")));
    EXPECT_FALSE(s.openURL(QUrl("torvane://chat/share a#key-a")));
    s.openSharedChat("share_d", "not a key");
    EXPECT_EQ(probe().pendingSharedChats(), 3u);

    await(s.start());
    ASSERT_EQ(s.phase(), AppPhase::ready);
    EXPECT_EQ(s.sharedChatOffer(), std::nullopt) << "the runtime is not connected yet";
    push({R"({"type":"runtime.connection","connected":true})"});

    QSignalSpy offers(&s, &AppSession::sharedChatOfferChanged);
    ASSERT_EQ(s.sharedChatOfferText(), "share_a");
    s.confirmSharedChat();
    ASSERT_TRUE(spinUntil([&] { return s.sharedChatOfferText() == "share_b"; }));
    s.declineSharedChat();
    ASSERT_EQ(s.sharedChatOfferText(), "share_a");
    s.confirmSharedChat();
    ASSERT_TRUE(spinUntil([&] { return !probe().openingSharedChat(); }));

    EXPECT_EQ(s.sharedChatOffer(), std::nullopt);
    EXPECT_EQ(probe().pendingSharedChats(), 0u);
    EXPECT_EQ(
        sentParams("chatShares.import"),
        (std::vector<JSONValue>{JSONValue::object({{"key", "key-a"}, {"shareId", "share_a"}}),
                                JSONValue::object({{"key", "key-c"}, {"shareId", "share_a"}})}));
    EXPECT_EQ(s.sharedChatFailure(), std::nullopt);
    EXPECT_GE(offers.count(), 4);
    await(s.shutdown());
}

TEST_F(SessionTest, TheQueueOfSharedChatsIsCapped) {
    auto& s = make();
    for (std::size_t i = 0; i < AppSession::pendingSharedChatLimit + 2; ++i) {
        s.openSharedChat("share_" + std::to_string(i), "key");
    }
    EXPECT_EQ(probe().pendingSharedChats(), AppSession::pendingSharedChatLimit);
    // A link already waiting is still accepted (it is not queued twice).
    s.openSharedChat("share_0", "key");
    EXPECT_EQ(probe().pendingSharedChats(), AppSession::pendingSharedChatLimit);
}

TEST_F(SessionTest, AFailedImportIsToldOnlyToTheUserWhoAskedForIt) {
    harness.defaults.set("hasCompletedOnboarding", true);
    auto& s =
        startSignedIn(R"({"methods":{"chatShares.import":[{"journal":"import"},{"hold":true}]}})");
    push({R"({"type":"runtime.connection","connected":true})"});

    s.openSharedChat("share_a", "key-a");
    s.confirmSharedChat();
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("import") == 1; }));
    refuse("This chat link has been revoked.");
    ASSERT_TRUE(spinUntil([&] { return !probe().openingSharedChat(); }));
    EXPECT_EQ(s.sharedChatFailure(), "This chat link has been revoked.");
    s.dismissSharedChatFailure();
    EXPECT_EQ(s.sharedChatFailure(), std::nullopt);

    // Another user by the time the import fails: nothing is shown, the next link follows.
    s.openSharedChat("share_b", "key-b");
    s.openSharedChat("share_c", "key-c");
    s.confirmSharedChat();
    ASSERT_TRUE(spinUntil([&] { return harness.journalCount("import") == 2; }));
    probe().setActiveUserID("u2");
    refuse("This chat link has been revoked.");
    ASSERT_TRUE(spinUntil([&] { return s.sharedChatOfferText() == "share_c"; }));
    EXPECT_EQ(s.sharedChatFailure(), std::nullopt);
    await(s.shutdown());
}

TEST_F(SessionTest, TimeBackIdeasAreReplacedOnlyByAnAnswerThatHasThem) {
    const torvane::contracts::TimeBackIdea earlier{"Earlier detail", "clock", "Earlier"};
    struct Case {
        const char* answer;
        std::vector<torvane::contracts::TimeBackIdea> ideas;
    };
    for (const auto& c : std::vector<Case>{
             {R"({"ideas":[{"detail":"Sort the inbox","symbol":"tray","title":"Inbox"}]})",
              {{"Sort the inbox", "tray", "Inbox"}}},
             {"null", {earlier}},
         }) {
        SCOPED_TRACE(c.answer);
        SessionHarness h(sourceDir());
        h.writeScenario(std::string(R"({"methods":{"timeBack.ideas":[{"respond":{"result":)") +
                        c.answer + "}}]}}");
        h.storeSignIn("u1", true);
        auto s = h.makeSession();
        HostEndsCleanly hostEnds(*s);
        await(s->start());
        AppSessionProbe(*s).setTimeBackIdeas({earlier});

        await(s->loadTimeBackIdeas());

        EXPECT_EQ(s->timeBackIdeas(), c.ideas);
        EXPECT_EQ(s->timeBackIdeasValue().size(), static_cast<qsizetype>(c.ideas.size()));
        await(s->shutdown());
    }
}
