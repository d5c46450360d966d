#pragma once
// Parameters of the requests that act on the suggestion engine: closing, answering, planting and
// forwarding suggestions.

#include "Torvane/contracts/JsonCoding.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvane::contracts {

// An answer to a suggestion.
enum class SuggestionFeedbackReaction { closed, negative, positive, restored };
template <>
struct EnumTable<SuggestionFeedbackReaction> {
    static constexpr std::string_view name = "SuggestionFeedbackReaction";
    static constexpr EnumEntry<SuggestionFeedbackReaction> entries[] = {
        {SuggestionFeedbackReaction::closed, "closed"},
        {SuggestionFeedbackReaction::negative, "negative"},
        {SuggestionFeedbackReaction::positive, "positive"},
        {SuggestionFeedbackReaction::restored, "restored"},
    };
};

// A built-in suggestion the app asks the engine to plant.
enum class PlantedSuggestion { fullDiskAccess, referral, timeSaved };
template <>
struct EnumTable<PlantedSuggestion> {
    static constexpr std::string_view name = "PlantedSuggestion";
    static constexpr EnumEntry<PlantedSuggestion> entries[] = {
        {PlantedSuggestion::fullDiskAccess, "full_disk_access"},
        {PlantedSuggestion::referral, "referral"},
        {PlantedSuggestion::timeSaved, "time_saved"},
    };
};

// Parameters of "suggestions.close".
struct SuggestionCloseParameters {
    std::string chatId;
    // The user's draft for that chat, when there is one
    std::optional<std::string> text{};

    friend bool operator==(const SuggestionCloseParameters&, const SuggestionCloseParameters&);
};
TORVANE_DESCRIBE_RECORD(SuggestionCloseParameters, (chatId, text))

// Parameters of "suggestions.respond".
struct SuggestionFeedbackInput {
    std::string chatId;
    SuggestionFeedbackReaction reaction{};
    std::optional<std::string> text{};

    friend bool operator==(const SuggestionFeedbackInput&, const SuggestionFeedbackInput&);
};
TORVANE_DESCRIBE_RECORD(SuggestionFeedbackInput, (chatId, reaction, text))

// Parameters of "suggestions.setOnboarding".
struct SuggestionOnboardingParameters {
    bool active = false;

    friend bool operator==(const SuggestionOnboardingParameters&,
                           const SuggestionOnboardingParameters&);
};
TORVANE_DESCRIBE_RECORD(SuggestionOnboardingParameters, (active))

// Parameters of "suggestions.showOnPhone".
struct SuggestionShowOnPhoneParameters {
    std::string chatId;
    std::optional<std::string> text{};

    friend bool operator==(const SuggestionShowOnPhoneParameters&,
                           const SuggestionShowOnPhoneParameters&);
};
TORVANE_DESCRIBE_RECORD(SuggestionShowOnPhoneParameters, (chatId, text))

// Parameters of "suggestions.plant"; `link` goes only with "referral".
struct SuggestionPlantParameters {
    std::optional<std::string> link{};
    PlantedSuggestion suggestion{};

    friend bool operator==(const SuggestionPlantParameters&, const SuggestionPlantParameters&);
};
TORVANE_DESCRIBE_RECORD(SuggestionPlantParameters, (link, suggestion))

} // namespace torvane::contracts
