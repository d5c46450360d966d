// The feedback request: its source, the bounds of its attachment (text in characters, JSON in
// bytes, cut by halving its growing lists), and the one store's notifications.

#include "Torvane/kit/FeedbackRequest.h"

#include "Torvane/kit/FeedbackRequests.h"
#include "tests/Torvane/sharing/SharingTestSupport.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace torvane::sharing {
namespace {

using testing::app;
using Attachment = FeedbackRequest::Attachment;
using Kind = Attachment::Kind;
using Trigger = FeedbackRequest::Trigger;

std::string repeated(const std::string& piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

TEST(FeedbackRequestTest, TheSourceIsTheCallersFileAfterItsModuleAndTheLine) {
    struct Case {
        std::string fileID;
        std::string source;
    };
    for (const auto& c : std::vector<Case>{
             {"Torvane/ChatView.qml", "ChatView.qml:12"},
             {"ChatView.qml", "ChatView.qml:12"},
             {"a/b/c.qml", "b/c.qml:12"},
             {"/Lead.qml", "Lead.qml:12"},
             {"Module/", "Module:12"},
             {"", ":12"},
         }) {
        EXPECT_EQ(FeedbackRequest(Trigger::error, std::nullopt, std::nullopt, std::nullopt,
                                  std::nullopt, c.fileID, 12)
                      .source,
                  c.source)
            << c.fileID;
    }
}

TEST(FeedbackRequestTest, TriggersAndKindsReadTheirWordsAndNothingElse) {
    for (auto t :
         {Trigger::toolbar, Trigger::menu, Trigger::message, Trigger::error, Trigger::slow}) {
        EXPECT_EQ(triggerFrom(triggerValue(t)), t);
    }
    EXPECT_FALSE(triggerFrom("Error"));
    EXPECT_FALSE(kindFrom("thread"));
    EXPECT_EQ(kindFrom("message"), Kind::message);
    const FeedbackRequest a(Trigger::slow), b(Trigger::slow);
    EXPECT_NE(a.id, b.id) << "every request has an id of its own";
    EXPECT_EQ(a.id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(a.id).toUpper().toStdString(), a.id);
    EXPECT_TRUE(a.isAboutProblem());
    EXPECT_FALSE(FeedbackRequest(Trigger::toolbar).isAboutProblem());
}

TEST(FeedbackRequestTest, TheTextKeepsItsLast20000Characters) {
    // "é" as a letter and a combining accent is one character of three bytes.
    const std::string accented = "e\u0301";
    struct Case {
        std::string text;
        std::string kept;
    };
    const std::string full = repeated("a", 20000);
    for (const auto& c : std::vector<Case>{
             {full, full},
             {"b" + full, "\u2026" + full},
             {repeated(accented, 20000), repeated(accented, 20000)},
             {"x" + repeated(accented, 20000), "\u2026" + repeated(accented, 20000)},
             {"", ""},
         }) {
        EXPECT_EQ(Attachment(Kind::chat, c.text).text, c.kept) << c.text.size();
    }
}

TEST(FeedbackRequestTest, JSONWithinTheLimitIsKeptAsItIsValidOrNot) {
    const std::string invalid = "{" + repeated("x", 499999);
    ASSERT_EQ(invalid.size(), 500000u);
    EXPECT_EQ(Attachment(Kind::chat, "t", invalid).json, invalid);
    EXPECT_EQ(Attachment(Kind::chat, "t", "{\"messages\":[1,2]}").json, "{\"messages\":[1,2]}");
    EXPECT_FALSE(Attachment(Kind::chat, "t").json);
}

TEST(FeedbackRequestTest, JSONOverTheLimitIsCutByHalvingItsListsOrDropped) {
    // Elements long enough that dropping one outweighs the "truncated" mark.
    const std::string e = "\"" + repeated("e", 40) + "\"";
    struct Case {
        const char* name;
        std::string json;
        std::optional<std::string> fitted; // compared as parsed JSON
    };
    const std::vector<Case> cases{
        {"two and three elements keep their last one; one element is left alone",
         "{\"messages\":[" + e + ",2],\"entries\":[" + e + "," + e + ",3],\"engagements\":[9]}",
         R"({"messages":[2],"entries":[3],"engagements":[9],"truncated":true})"},
        {"no list to cut", "{\"messages\":[1],\"title\":" + e + "}", std::nullopt},
        {"a top-level array", "[" + e + "," + e + "," + e + "]", std::nullopt},
        {"no JSON", "{\"messages\":[" + e + "," + e + "],", std::nullopt},
        {"pass after pass",
         "{\"messages\":[" + e + "," + e + "," + e + "," + e + "," + e + "," + e + "," + e + ",8]}",
         R"({"messages":[8],"truncated":true})"},
    };
    for (const auto& c : cases) {
        // The cut form's size, or one byte less than the data.
        const std::size_t limit = c.fitted
                                      ? boost::json::serialize(boost::json::parse(*c.fitted)).size()
                                      : c.json.size() - 1;
        ASSERT_GT(c.json.size(), limit) << c.name;
        const auto out = Attachment::fitted(c.json, limit);
        if (!c.fitted) {
            EXPECT_FALSE(out) << c.name;
            continue;
        }
        ASSERT_TRUE(out) << c.name;
        EXPECT_LE(out->size(), limit) << c.name;
        EXPECT_EQ(boost::json::parse(*out), boost::json::parse(*c.fitted)) << c.name;
    }
}

TEST(FeedbackRequestTest, AChatRecordOverHalfAMegabyteFitsAndSaysItWasCut) {
    boost::json::object chat{{"id", "c"}, {"title", "Long chat"}};
    boost::json::array messages;
    for (int i = 0; i < 4000; ++i) {
        messages.push_back(boost::json::object{{"id", i}, {"text", repeated("w", 200)}});
    }
    chat["messages"] = std::move(messages);
    const auto json = boost::json::serialize(chat);
    ASSERT_GT(json.size(), Attachment::jsonLimit);
    const Attachment a(Kind::chat, "transcript", json);
    ASSERT_TRUE(a.json);
    EXPECT_LE(a.json->size(), Attachment::jsonLimit);
    const auto cut = boost::json::parse(*a.json).as_object();
    EXPECT_EQ(cut.at("truncated"), true);
    const auto& kept = cut.at("messages").as_array();
    EXPECT_EQ(kept.back().as_object().at("id"), 3999) << "the newest messages stay";
}

TEST(FeedbackRequestTest, TheStoreCountsEveryOpeningAndNotifiesOnlyOnAChange) {
    app();
    testing::RecordedAnalytics a(false);
    auto& store = a.store;
    EXPECT_EQ(store.current().trigger, Trigger::menu) << "the window's request before any";
    EXPECT_TRUE(store.current().source.starts_with("FeedbackRequests.cpp:"));
    QSignalSpy current(&store, &FeedbackRequests::currentChanged);
    QSignalSpy opened(&store, &FeedbackRequests::openedChanged);
    const FeedbackRequest request(Trigger::error, "It failed.", "chat-1");
    store.open(request);
    store.open(request);
    EXPECT_EQ(store.opened(), 2);
    EXPECT_EQ(opened.count(), 2) << "the window comes up each time";
    EXPECT_EQ(current.count(), 1) << "the same request again changes nothing";
    EXPECT_EQ(store.current(), request);
    store.setOpened(2);
    EXPECT_EQ(opened.count(), 2);
}

TEST(FeedbackRequestTest, FeedbackIsAvailableOnceAnalyticsIsConfigured) {
    app();
    testing::RecordedAnalytics a(false);
    QSignalSpy available(&a.store, &FeedbackRequests::availableChanged);
    EXPECT_FALSE(a.store.available());
    a.analytics.configure({{"POSTHOG_API_KEY", "k"}}, "d");
    EXPECT_TRUE(a.store.available());
    EXPECT_EQ(available.count(), 1);
    // Another store's analytics no longer count.
    testing::RecordedAnalytics other(false);
    a.store.setAnalytics(&other.analytics);
    EXPECT_FALSE(a.store.available());
    EXPECT_EQ(available.count(), 2);
}

} // namespace
} // namespace torvane::sharing
