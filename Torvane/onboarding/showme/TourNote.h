#pragma once
// The pretend document of the walkthrough's show-me step. For now only its fixed example
// requests, the first three of which the Ask bar offers during the step "Ask anywhere".

#include <array>
#include <span>
#include <string_view>

namespace torvane::onboarding::showme {

class TourNote {
public:
    // The requests the document lists, in order.
    static constexpr std::array<std::string_view, 5> examples{
        "prep me for my 2pm",
        "file all the receipts I need to",
        "fill this spreadsheet out with the numbers",
        "every morning, tell me who I forgot to text back",
        "pay for all the bills my annoying roommate bothers me about",
    };
    // The Ask bar's example prompts: the first three requests.
    static std::span<const std::string_view> barExamples() { return {examples.data(), 3}; }
};

} // namespace torvane::onboarding::showme
