// The chat and artifact share models through the real link to the stand-in host: which links a
// model keeps, its link, creating, renewing and stopping links, failures and time-outs, what the
// popovers decide from the model, and an answer that arrives after its model went.

#include "Torvane/sharing/ArtifactShareModel.h"
#include "Torvane/sharing/ChatShareModel.h"
#include "tests/Torvane/runtime/HostHarness.h"
#include "tests/Torvane/sharing/SharingTestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvane::sharing {
namespace {

using namespace runtime::testing;
using runtime::testing::await;

// One chat of three messages, with artifact revisions 1 and 3.
constexpr const char* chats = R"("chat": {"agent": false, "chats": [
    {"createdAt": "2026-03-01T09:00:00Z", "engagements": [], "entries": [], "id": "chat-1",
     "isUnread": false, "textedAt": [], "title": "Plans", "updatedAt": "2026-03-01T09:05:00Z",
     "messages": [
       {"capturedLocalTime": "", "createdAt": "2026-03-01T09:00:00Z", "id": "m1", "role": "user", "text": "Hi"},
       {"capturedLocalTime": "", "createdAt": "2026-03-01T09:01:00Z", "id": "m2", "role": "assistant", "text": "Hello"},
       {"capturedLocalTime": "", "createdAt": "2026-03-01T09:02:00Z", "id": "m3", "role": "user", "text": "More"}]}]},
  "runs": {"artifacts": {"chat-1": {"1": {"path": "/tmp/a1.html"}, "3": {"path": "/tmp/a3.html"}}}})";

class ShareHarness : public HostHarness {
public:
    // `more`: further top-level members of the scenario ("methods", "sequence").
    explicit ShareHarness(const std::string& more = {}) {
        startHost(std::string("{") + chats + (more.empty() ? "" : ", " + more) + "}");
    }
    ~ShareHarness() { stopHost(Ending::cleanly); }

    std::unique_ptr<ChatShareModel> chatModel(std::optional<std::string> message = std::nullopt,
                                              std::optional<std::string> through = std::nullopt,
                                              std::optional<std::string> author = "Ada") {
        return std::make_unique<ChatShareModel>(*client, "chat-1", std::move(message),
                                                std::move(through), std::move(author),
                                                &analytics.analytics);
    }
    std::unique_ptr<ArtifactShareModel> artifactModel() {
        return std::make_unique<ArtifactShareModel>(*client, "chat-1", &analytics.analytics);
    }

    testing::RecordedAnalytics analytics{false};
};

std::vector<std::string> ids(const std::vector<contracts::ChatShare>& shares) {
    std::vector<std::string> out;
    for (const auto& s : shares) {
        out.push_back(s.shareId);
    }
    return out;
}

// A listed chat share as JSON text.
std::string listed(const std::string& id, const std::string& url, const char* message = nullptr) {
    std::string out = R"({"chatId": "chat-1", "createdAt": "2026-03-01T10:00:00Z", "shareId": ")" +
                      id + R"(", "url": ")" + url + "\"";
    if (message) {
        out += R"(, "messageId": ")" + std::string(message) + "\"";
    }
    return out + "}";
}

TEST(ChatShareModelTest, AWholeChatModelListsAndStopsOnlyTheChatsOwnLinks) {
    ShareHarness h;
    auto message = h.chatModel("m2");
    auto range = h.chatModel("m2", "m3");
    auto chat = h.chatModel();
    await(message->create());
    await(range->create());
    await(chat->create());
    ASSERT_FALSE(chat->errorMessage()) << *chat->errorMessage();
    EXPECT_NE(message->shares()[0].shareId, range->shares()[0].shareId)
        << "a range is another target than its first message alone";

    for (auto* m : {message.get(), range.get(), chat.get()}) {
        m->setParent(nullptr);
    }
    auto fresh = h.chatModel();
    await(fresh->refresh());
    EXPECT_TRUE(fresh->isLoaded());
    ASSERT_EQ(fresh->shares().size(), 1u);
    EXPECT_FALSE(fresh->shares()[0].messageId);
    auto ofMessage = h.chatModel("m2", "m3");
    await(ofMessage->refresh());
    EXPECT_EQ(ofMessage->shares().size(), 2u) << "every link of its message, whatever its end";

    await(fresh->stopAll());
    EXPECT_TRUE(fresh->shares().empty());
    EXPECT_EQ(h.received("chatShares.revoke"), 1u);
    await(ofMessage->refresh());
    EXPECT_EQ(ofMessage->shares().size(), 2u) << "the message's links stay";
}

TEST(ChatShareModelTest, TheLinkIsTheLastShareWhoseURLHasItsKey) {
    ShareHarness h(R"("methods": {"chatShares.list": [{"respond": {"result": [)" +
                   listed("a", "https://share.invalid/a#ka") + "," +
                   listed("b", "https://share.invalid/b#kb") + "," +
                   listed("c", "https://share.invalid/c") + "," + listed("d", "not a url#kd") +
                   "]}}]}");
    auto m = h.chatModel();
    EXPECT_FALSE(m->link());
    await(m->refresh());
    EXPECT_EQ(m->shares().size(), 4u) << "every share counts, link or not";
    ASSERT_TRUE(m->link());
    EXPECT_EQ(m->link()->shareId, "b");
    EXPECT_EQ(m->linkURL(), "https://share.invalid/b#kb");
    EXPECT_EQ(m->stopTitle(), "Stop all 4 links");
}

TEST(ChatShareModelTest, MakingALinkAgainRenewsItAtTheEnd) {
    ShareHarness h(R"("sequence": {"chatShares.list": [[{"respond": {"result": [)" +
                   listed("old", "https://share.invalid/old#k") + "]}}]]}");
    auto m = h.chatModel();
    await(m->refresh());
    QSignalSpy uploading(m.get(), &ChatShareModel::isUploadingChanged);
    await(m->create());
    const auto made = m->shares().back().shareId;
    EXPECT_EQ(ids(m->shares()), (std::vector<std::string>{"old", made}));
    EXPECT_EQ(m->link()->shareId, made);
    EXPECT_NE(m->link()->url.find('#'), std::string::npos) << "the host's URL carries the key";
    // The host renews the same target under the same id: one entry, still last.
    await(m->create());
    EXPECT_EQ(ids(m->shares()), (std::vector<std::string>{"old", made}));
    EXPECT_EQ(uploading.count(), 4);
    EXPECT_FALSE(m->isUploading());

    // Only the chat and the author go with a whole chat's link: no message keys, not even null.
    const auto sent = h.parameters("chatShares.create");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], boost::json::parse(R"({"author": "Ada", "chatId": "chat-1"})"));
    auto anonymous = h.chatModel("m1", std::nullopt, std::nullopt);
    await(anonymous->create());
    EXPECT_EQ(h.parameters("chatShares.create").back(),
              boost::json::parse(R"({"chatId": "chat-1", "messageId": "m1"})"));
}

TEST(ChatShareModelTest, AFailingRevokeStopsTheRestAndSaysWhy) {
    ShareHarness h(R"("methods": {"chatShares.list": [{"respond": {"result": [)" +
                   listed("s1", "https://share.invalid/s1#k") + "," +
                   listed("s2", "https://share.invalid/s2#k") + "," +
                   listed("s3", "https://share.invalid/s3#k") +
                   R"(]}}]}, "sequence": {"chatShares.revoke": [[{"respond": {}}],
                   [{"respond": {"ok": false, "error": "The link service is down."}}]]})");
    auto m = h.chatModel();
    await(m->refresh());
    await(m->stopAll());
    EXPECT_EQ(ids(m->shares()), (std::vector<std::string>{"s2", "s3"}));
    EXPECT_EQ(m->errorMessage(), "The link service is down.");
    EXPECT_EQ(h.received("chatShares.revoke"), 2u);
    EXPECT_FALSE(m->isWorking());
    EXPECT_EQ(m->linkSection(), "link") << "the links that stay are still shown";
}

TEST(ChatShareModelTest, AnErrorStaysUntilAnOperationSucceedsAndAFirstFailedLoadShowsNothing) {
    ShareHarness h(R"("sequence": {"chatShares.list": [
        [{"respond": {"ok": false, "error": "Sign in again to share."}}],
        [{"hold": true}]]})");
    auto m = h.chatModel();
    EXPECT_EQ(m->linkSection(), "progress");
    await(m->refresh());
    EXPECT_FALSE(m->isLoaded());
    EXPECT_EQ(m->errorMessage(), "Sign in again to share.");
    EXPECT_EQ(m->linkSection(), "none") << "no spinner and no Create link";
    auto again = watch(m->refresh());
    ASSERT_TRUE(h.waitFor("chatShares.list", 2));
    EXPECT_TRUE(m->isWorking());
    EXPECT_EQ(m->errorMessage(), "Sign in again to share.") << "until the call succeeds";
    h.release(R"({"result": []})");
    ASSERT_TRUE(spinUntil([&] { return again->done; }));
    EXPECT_FALSE(m->errorMessage());
    EXPECT_EQ(m->linkSection(), "create");
}

TEST(ChatShareModelTest, ACreateThatTimesOutEndsWithTheTimeOutsText) {
    ShareHarness h(R"("methods": {"chatShares.create": [{"hold": true}]})");
    auto m = h.chatModel("m2");
    auto made = watch(m->create());
    ASSERT_TRUE(h.waitFor("chatShares.create", 1));
    EXPECT_TRUE(m->isUploading());
    EXPECT_EQ(m->uploadNote(), "Uploading this message\u2026");
    h.advanceLink(599);
    EXPECT_TRUE(m->isUploading());
    h.advanceLink(1);
    ASSERT_TRUE(spinUntil([&] { return made->done; }));
    EXPECT_FALSE(m->isUploading());
    EXPECT_FALSE(m->isWorking());
    EXPECT_EQ(m->errorMessage(), "The local runtime did not respond in time.");
}

TEST(ChatShareModelTest, AnAnswerToAModelThatWentIsDropped) {
    ShareHarness h(R"("methods": {"chatShares.create": [{"hold": true}],
                                  "chatShares.list": [{"hold": true}]})");
    auto m = h.chatModel();
    // The popover closes while its create and a load are held: the model goes with it.
    auto made = watch(m->create());
    auto listing = watch(m->refresh());
    ASSERT_TRUE(h.waitFor("chatShares.create", 1));
    ASSERT_TRUE(h.waitFor("chatShares.list", 1));
    m.reset();
    h.release(R"({"result": {"chatId": "chat-1", "createdAt": "2026-03-01T10:00:00Z",
                             "shareId": "late", "url": "https://share.invalid/late#k"}})");
    ASSERT_TRUE(spinUntil([&] { return made->done && listing->done; }));
    EXPECT_FALSE(made->error);
    EXPECT_FALSE(listing->error);
}

TEST(ChatShareModelTest, ThePopoversWordsFollowWhatIsShared) {
    ShareHarness h;
    struct Case {
        std::optional<std::string> message, through;
        QString title;
        bool update;
        QString uploading;
    };
    for (const auto& c : std::vector<Case>{
             {std::nullopt, std::nullopt, "Share this chat", true, "Uploading the chat\u2026"},
             {"m2", std::nullopt, "Share this message", false, "Uploading this message\u2026"},
             {"m2", "m3", "Share these messages", true, "Uploading these messages\u2026"},
         }) {
        auto m = h.chatModel(c.message, c.through);
        EXPECT_EQ(m->title(), c.title);
        EXPECT_EQ(m->offersUpdate(), c.update) << c.title.toStdString();
        if (c.message) {
            EXPECT_TRUE(m->explanation().contains(c.through ? "these messages alone"
                                                            : "this message alone"));
        }
        auto made = watch(m->create());
        EXPECT_EQ(m->uploadNote(), c.uploading);
        ASSERT_TRUE(spinUntil([&] { return made->done; }));
        EXPECT_EQ(m->stopTitle(), "Stop sharing");
        auto renewed = watch(m->create());
        EXPECT_EQ(m->uploadNote(), "Updating the link\u2026");
        ASSERT_TRUE(spinUntil([&] { return renewed->done; }));
        EXPECT_EQ(m->uploadNote(), "");
        m->openRefused();
        EXPECT_EQ(m->errorMessage(), ChatShareModel::refusedLinkText);
    }
}

// ---- artifacts ------------------------------------------------------------------------------

std::string artifact(const std::string& id, int revision) {
    return R"({"chatId": "chat-1", "revision": )" + std::to_string(revision) + R"(, "shareId": ")" +
           id + R"(", "url": "https://share.invalid/a/)" + id + "#k\"}";
}

TEST(ArtifactShareModelTest, EachRevisionHasItsOwnLinkMadeAndStoppedAlone) {
    ShareHarness h;
    auto m = h.artifactModel();
    EXPECT_EQ(m->linkSection(1), "progress");
    await(m->refresh());
    EXPECT_EQ(m->linkSection(1), "create");
    await(m->create(1));
    await(m->create(3));
    ASSERT_FALSE(m->errorMessage());
    EXPECT_EQ(m->linkSection(3), "link");
    EXPECT_EQ(m->linkSection(2), "create") << "revision 2 has no link of its own";
    const auto first = *m->share(1);
    await(m->create(1));
    ASSERT_EQ(m->shares().size(), 2u) << "the same revision renews its link";
    EXPECT_EQ(m->shares().back().shareId, first.shareId) << "and it goes last";
    await(m->create(2));
    EXPECT_EQ(m->errorMessage(), "No artifact with this revision.");
    EXPECT_EQ(m->linkSection(2), "create");
    await(m->stop(first));
    EXPECT_FALSE(m->share(1));
    EXPECT_TRUE(m->share(3)) << "other revisions' links stay";
    EXPECT_FALSE(m->errorMessage());
    EXPECT_EQ(h.parameters("shares.create")[0],
              boost::json::parse(R"({"chatId": "chat-1", "revision": 1})"));
}

TEST(ArtifactShareModelTest, TheFirstListedLinkOfARevisionIsTheOneShownAndStopped) {
    ShareHarness h(R"("methods": {"shares.list": [{"respond": {"result": [)" + artifact("x", 2) +
                   "," + artifact("y", 2) + "]}}]}");
    auto m = h.artifactModel();
    await(m->refresh());
    ASSERT_TRUE(m->share(2));
    EXPECT_EQ(m->shareFor(2).value("shareId").toString(), "x");
    m->ids = [](std::optional<std::int64_t> r) {
        return identity::Properties{
            {"chatId", "chat-1"}, {"revision", r.value_or(-1)}, {"attemptId", "run-2"}};
    };
    m->pressStop(2);
    ASSERT_TRUE(spinUntil([&] { return !m->isWorking() && h.received("shares.revoke") == 1; }));
    ASSERT_TRUE(spinUntil([&] { return m->shares().size() == 1; }));
    EXPECT_EQ(m->shares()[0].shareId, "y");
    EXPECT_EQ(h.parameters("shares.revoke")[0], boost::json::parse(R"({"shareId": "x"})"));
    const auto stop = h.analytics.sent("ui_action").at(0);
    EXPECT_EQ(stop.at("controlId"), "ArtifactSharePopover.onstop");
    EXPECT_EQ(stop.at("surface"), "artifact");
    EXPECT_EQ(stop.at("attemptId"), "run-2");
}

TEST(ArtifactShareModelTest, AFirstFailedListShowsOnlyTheErrorAndEveryOpeningListsAgain) {
    ShareHarness h(R"("sequence": {"shares.list": [
        [{"respond": {"ok": false, "error": "The artifact service is down."}}]]})");
    auto m = h.artifactModel();
    await(m->refresh());
    EXPECT_EQ(m->linkSection(1), "none");
    m->appeared();
    ASSERT_TRUE(spinUntil([&] { return m->isLoaded(); }));
    m->appeared();
    ASSERT_TRUE(h.waitFor("shares.list", 3)) << "a loaded model lists again at each opening";
    ASSERT_TRUE(spinUntil([&] { return !m->isWorking(); }));
}

TEST(ArtifactShareModelTest, AnAnswerToAModelThatWentIsDropped) {
    ShareHarness h(R"("methods": {"shares.create": [{"hold": true}]})");
    auto m = h.artifactModel();
    auto made = watch(m->create(1));
    ASSERT_TRUE(h.waitFor("shares.create", 1));
    m.reset();
    h.release(std::string(R"({"result": )") + artifact("late", 1) + "}");
    ASSERT_TRUE(spinUntil([&] { return made->done; }));
    EXPECT_FALSE(made->error);
}

} // namespace
} // namespace torvane::sharing
