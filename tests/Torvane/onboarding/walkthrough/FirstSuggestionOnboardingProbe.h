#pragma once
// Reaches into the walkthrough model for tests: a moment set directly, with its effects, as the
// moves would set it.

#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"

namespace torvane::onboarding::walkthrough {

class FirstSuggestionOnboardingProbe {
public:
    explicit FirstSuggestionOnboardingProbe(FirstSuggestionOnboardingModel& model)
        : m_(model) {}
    void setMoment(std::optional<Moment> moment) { m_.setMoment(moment); }
    void setSuggestion(std::optional<contracts::Suggestion> s) { m_.setSuggestion(std::move(s)); }

private:
    FirstSuggestionOnboardingModel& m_;
};

} // namespace torvane::onboarding::walkthrough
