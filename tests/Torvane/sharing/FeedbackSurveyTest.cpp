// The report's events as they reach the analytics service (a recording client behind the
// analytics layer's key filter): the plain and the survey forms, the report's properties, and
// the flush after a report.

#include "Torvane/sharing/FeedbackSurvey.h"

#include "tests/Torvane/sharing/SharingTestSupport.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace torvane::sharing {
namespace {

using Attachment = FeedbackRequest::Attachment;
using Trigger = FeedbackRequest::Trigger;
using testing::RecordedAnalytics;

FeedbackRequest aboutAChat(std::optional<Attachment> attachment = std::nullopt) {
    return FeedbackRequest(Trigger::toolbar, "What was shown", "chat-1", "run-1",
                           std::move(attachment), "Home/HomeToolbarState.cpp", 40);
}

std::string text(const identity::Properties& p, const char* key) {
    const auto* v = p.if_contains(key);
    return v && v->is_string() ? std::string(v->as_string()) : "<absent>";
}

TEST(FeedbackSurveyTest, WithoutASurveyOneFeedbackSubmittedCarriesTheWholeReport) {
    RecordedAnalytics a;
    const FeedbackRequest request(Trigger::menu);
    FeedbackSurvey::shown(a.analytics, request);
    a.analytics.noteFailure("chat.send", "RuntimeClientError", "The local runtime is not running.");
    FeedbackSurvey::send(a.analytics, request, "general", "unspecified", "  It was slow. ");
    const auto flushes = a.client.flushes;
    EXPECT_GE(flushes, 1) << "a report leaves at once";
    ASSERT_EQ(a.sent("feedback_opened").size(), 1u);
    ASSERT_EQ(a.sent("feedback_submitted").size(), 1u);
    EXPECT_TRUE(a.sent("survey sent").empty());
    const auto report = a.sent("feedback_submitted")[0];
    EXPECT_EQ(text(report, "reportId"), request.id);
    EXPECT_EQ(text(a.sent("feedback_opened")[0], "reportId"), request.id);
    EXPECT_EQ(text(report, "trigger"), "menu");
    EXPECT_EQ(text(report, "source"), request.source);
    EXPECT_EQ(text(report, "category"), "general");
    EXPECT_EQ(text(report, "outcome"), "unspecified");
    EXPECT_EQ(text(report, "text"), "  It was slow. ") << "as typed";
    // What the request lacks goes as empty text, not as missing keys.
    for (const char* key : {"chatId", "attemptId", "shownText", "attachment"}) {
        EXPECT_EQ(text(report, key), "") << key;
    }
    EXPECT_NE(text(report, "recentFailures").find("chat.send"), std::string::npos);
    EXPECT_FALSE(report.contains("attachedJSON"));
    EXPECT_FALSE(report.contains("attachedText"));
    for (const auto& kv : report) {
        EXPECT_FALSE(std::string_view(kv.key()).starts_with("$survey_")) << kv.key();
    }
}

TEST(FeedbackSurveyTest, AnAttachmentGoesAsItsJSONObjectOrElseAsItsText) {
    struct Case {
        const char* name;
        std::optional<Attachment> attachment;
        std::string kind;
        bool json;
        bool textual;
    };
    const std::vector<Case> cases{
        {"message with valid JSON",
         Attachment(Attachment::Kind::message, "the reply", R"({"message":{"id":"m"}})"), "message",
         true, false},
        {"chat without JSON", Attachment(Attachment::Kind::chat, "the chat"), "chat", false, true},
        {"JSON that does not parse", Attachment(Attachment::Kind::chat, "the chat", "{oops"),
         "chat", false, true},
        {"left out by the user", std::nullopt, "", false, false},
    };
    for (const auto& c : cases) {
        RecordedAnalytics a;
        FeedbackSurvey::send(a.analytics, aboutAChat(c.attachment), "problem", "failed", "x");
        const auto report = a.sent("feedback_submitted").at(0);
        EXPECT_EQ(text(report, "attachment"), c.kind) << c.name;
        EXPECT_EQ(report.contains("attachedJSON"), c.json) << c.name;
        EXPECT_EQ(report.contains("attachedText"), c.textual) << c.name;
        if (c.json) {
            EXPECT_TRUE(report.at("attachedJSON").is_object()) << c.name;
        }
        if (c.textual) {
            EXPECT_EQ(text(report, "attachedText"), c.attachment->text) << c.name;
        }
        EXPECT_EQ(text(report, "chatId"), "chat-1");
        EXPECT_EQ(text(report, "attemptId"), "run-1");
        EXPECT_EQ(text(report, "shownText"), "What was shown");
    }
}

TEST(FeedbackSurveyTest, WithASurveyTheReportIsASurveyResponse) {
    struct Case {
        std::string category, outcome, text;
        std::optional<std::string> categoryAnswer, outcomeAnswer, textAnswer;
    };
    const std::vector<Case> cases{
        {"idea", "unspecified", "More colours", "Share an idea", std::nullopt, "More colours"},
        {"problem", "succeeded", "   ", "Report a problem", "Yes", std::nullopt},
        {"general", "failed", "  broke \n", "General feedback", "No", "broke"},
    };
    for (const auto& c : cases) {
        RecordedAnalytics a(true, "survey-7");
        const auto request = aboutAChat();
        FeedbackSurvey::shown(a.analytics, request);
        FeedbackSurvey::send(a.analytics, request, c.category, c.outcome, c.text);
        EXPECT_TRUE(a.sent("feedback_submitted").empty());
        ASSERT_EQ(a.sent("survey shown").size(), 1u);
        EXPECT_EQ(text(a.sent("survey shown")[0], "$survey_id"), "survey-7");
        ASSERT_EQ(a.sent("survey sent").size(), 1u);
        const auto sent = a.sent("survey sent")[0];
        const auto answer = [&](const char* id) -> std::optional<std::string> {
            const auto key = std::string("$survey_response_") + id;
            return sent.contains(key) ? std::optional(text(sent, key.c_str())) : std::nullopt;
        };
        EXPECT_EQ(answer("torvane-feedback-category"), c.categoryAnswer) << c.category;
        EXPECT_EQ(answer("torvane-feedback-outcome"), c.outcomeAnswer) << c.outcome;
        EXPECT_EQ(answer("torvane-feedback-text"), c.textAnswer) << c.text;
        EXPECT_EQ(text(sent, "text"), c.text) << "the report keeps the text as typed";
        EXPECT_EQ(text(sent, "$survey_submission_id"), request.id);
        EXPECT_EQ(sent.at("$survey_completed"), true);
        const auto& questions = sent.at("$survey_questions").as_array();
        ASSERT_EQ(questions.size(), 3u) << "every question is listed";
        EXPECT_EQ(questions[1].as_object().at("question"), "Did this task work?");
    }
}

TEST(FeedbackSurveyTest, DismissalsTakeTheirFormAndUnconfiguredAnalyticsIsNotFlushed) {
    RecordedAnalytics survey(true, "s");
    FeedbackSurvey::dismissed(survey.analytics, aboutAChat());
    EXPECT_EQ(survey.sent("survey dismissed").size(), 1u);
    RecordedAnalytics plain;
    FeedbackSurvey::dismissed(plain.analytics, aboutAChat());
    EXPECT_EQ(plain.sent("feedback_dismissed").size(), 1u);

    RecordedAnalytics off(false);
    FeedbackSurvey::send(off.analytics, aboutAChat(), "problem", "failed", "x");
    EXPECT_EQ(off.client.flushes, 0);
    EXPECT_EQ(off.sent("feedback_submitted").size(), 1u) << "held back until configured";
}

} // namespace
} // namespace torvane::sharing
