#include "Torvane/sharing/FeedbackSurvey.h"

#include "Torvane/identity/NativeAnalytics.h"

#include <QString>
#include <boost/json.hpp>
#include <optional>

namespace torvane::sharing::FeedbackSurvey {

namespace {

identity::Properties context(const FeedbackRequest& request,
                             const std::optional<std::string>& surveyID) {
    identity::Properties out;
    out["reportId"] = request.id;
    out["trigger"] = triggerValue(request.trigger);
    out["source"] = request.source;
    if (surveyID) {
        out["$survey_id"] = *surveyID;
    }
    return out;
}

std::optional<std::string> labelOf(std::string_view tag, const auto& choices) {
    for (const auto& c : choices) {
        if (c.tag == tag) {
            return std::string(c.label);
        }
    }
    return std::nullopt;
}

// Leading and trailing white space and line breaks removed.
std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

} // namespace

void shown(identity::NativeAnalytics& analytics, const FeedbackRequest& request) {
    const auto& survey = analytics.feedbackSurveyID();
    analytics.capture(survey ? "survey shown" : "feedback_opened", context(request, survey));
}

void dismissed(identity::NativeAnalytics& analytics, const FeedbackRequest& request) {
    const auto& survey = analytics.feedbackSurveyID();
    analytics.capture(survey ? "survey dismissed" : "feedback_dismissed", context(request, survey));
}

identity::Properties report(const FeedbackRequest& request, const std::string& category,
                            const std::string& outcome, const std::string& text,
                            const std::string& recentFailures,
                            const std::optional<std::string>& surveyID) {
    auto out = context(request, surveyID);
    out["category"] = category;
    out["outcome"] = outcome;
    out["text"] = text;
    out["chatId"] = request.chatID.value_or("");
    out["attemptId"] = request.attemptID.value_or("");
    out["shownText"] = request.shown.value_or("");
    out["recentFailures"] = recentFailures;
    out["attachment"] = request.attachment ? kindValue(request.attachment->kind) : "";
    if (const auto& attachment = request.attachment) {
        boost::system::error_code failed;
        boost::json::value parsed;
        if (attachment->json) {
            parsed = boost::json::parse(*attachment->json, failed);
        }
        if (attachment->json && !failed) {
            out["attachedJSON"] = std::move(parsed);
        } else {
            out["attachedText"] = attachment->text;
        }
    }
    if (!surveyID) {
        return out;
    }
    const std::array<std::optional<std::string>, 3> answers{
        labelOf(category, categories),
        labelOf(outcome, outcomes),
        trimmed(text),
    };
    boost::json::array asked;
    for (std::size_t i = 0; i < questions.size(); ++i) {
        const auto& answer = answers[i];
        if (answer && !answer->empty()) {
            out["$survey_response_" + std::string(questions[i].id)] = *answer;
        }
        asked.push_back(
            boost::json::object{{"id", questions[i].id}, {"question", questions[i].question}});
    }
    out["$survey_questions"] = std::move(asked);
    out["$survey_submission_id"] = request.id;
    out["$survey_completed"] = true;
    return out;
}

void send(identity::NativeAnalytics& analytics, const FeedbackRequest& request,
          const std::string& category, const std::string& outcome, const std::string& text) {
    const auto& survey = analytics.feedbackSurveyID();
    analytics.capture(survey ? "survey sent" : "feedback_submitted",
                      report(request, category, outcome, text, analytics.recentFailures(), survey));
    if (analytics.configured()) {
        analytics.flush();
    }
}

} // namespace torvane::sharing::FeedbackSurvey
