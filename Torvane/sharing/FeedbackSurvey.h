#pragma once
// How a feedback report leaves the app: only as analytics events, nothing kept here. The form's
// appearance, its leaving unsent and the report itself become "feedback_opened",
// "feedback_dismissed" and "feedback_submitted", or, when the build names a feedback survey,
// the service's survey events ("survey shown", "survey dismissed", "survey sent") with the
// answers as "$survey_" properties, so that each report counts as a response to that survey.
// The report's own properties are the same either way. A report is flushed at once.
//
// GUI thread only; stateless: each call reads the survey id and the analytics state anew.

#include "Torvane/identity/AnalyticsClient.h"
#include "Torvane/kit/FeedbackRequest.h"

#include <array>
#include <string>
#include <string_view>

namespace torvane::identity {
class NativeAnalytics;
}

namespace torvane::sharing::FeedbackSurvey {

struct Choice {
    std::string_view tag;
    std::string_view label;
};
struct Question {
    std::string_view id;
    std::string_view question;
};

inline constexpr std::array<Choice, 3> categories{{
    {"problem", "Report a problem"},
    {"idea", "Share an idea"},
    {"general", "General feedback"},
}};
inline constexpr std::array<Choice, 2> outcomes{{
    {"succeeded", "Yes"},
    {"failed", "No"},
}};
inline constexpr std::array<Question, 3> questions{{
    {"torvane-feedback-category", "What kind of feedback is this?"},
    {"torvane-feedback-outcome", "Did this task work?"},
    {"torvane-feedback-text", "What happened?"},
}};
// The outcome of a report whose task was not said to work or fail.
inline constexpr std::string_view unspecified = "unspecified";

// The form for `request` came on screen / left it without a send.
void shown(identity::NativeAnalytics& analytics, const FeedbackRequest& request);
void dismissed(identity::NativeAnalytics& analytics, const FeedbackRequest& request);
// The report: `request` without its attachment when the user left it out, a category tag, an
// outcome tag or "unspecified", and the text as typed.
void send(identity::NativeAnalytics& analytics, const FeedbackRequest& request,
          const std::string& category, const std::string& outcome, const std::string& text);

// The report's properties, as send() captures them (survey ones included when `surveyID` is
// set).
identity::Properties report(const FeedbackRequest& request, const std::string& category,
                            const std::string& outcome, const std::string& text,
                            const std::string& recentFailures,
                            const std::optional<std::string>& surveyID);

} // namespace torvane::sharing::FeedbackSurvey
