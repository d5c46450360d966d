#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/snapshot/ElementActions.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "ServiceSupport.h"

namespace kinesto {

namespace {

std::string invalidSecondaryActionMessage(const std::string& action, int elementIndex) {
    return action + " is not a valid secondary action for " + std::to_string(elementIndex);
}

} // namespace

std::optional<std::string> ComputerUseService::matchingAction(const std::string& requested,
                                                              const ElementRecord& record) {
    auto wanted = lowercased(requested);
    for (auto& action : record.rawActions) {
        if (lowercased(action) == wanted) {
            return action;
        }
    }
    auto choices =
        record.role ? meaningfulRawActions(record.rawActions, *record.role) : record.rawActions;
    std::optional<std::string> match;
    int matches = 0;
    for (auto& choice : choices) {
        if (secondaryActionNamesEquivalent(secondaryActionDisplayName(choice), requested)) {
            match = choice;
            ++matches;
        }
    }
    // An ambiguous request is refused rather than guessed.
    return matches == 1 ? match : std::nullopt;
}

ToolCallResult ComputerUseService::performSecondaryAction(const std::string& app,
                                                          const std::string& elementIndex,
                                                          const std::string& action) {
    auto snapshot = currentSnapshot(app);
    auto record = lookupElement(snapshot, elementIndex);
    auto policy = snapshotRecoveryPolicy(std::nullopt, environment());
    if (snapshot.mode == SnapshotMode::fixture) {
        if (lowercased(action) != "raise") {
            throw ComputerUseError::message(invalidSecondaryActionMessage(action, record->index));
        }
        return actionResult(app, policy);
    }
    auto raw = matchingAction(action, *record);
    if (!raw) {
        throw ComputerUseError::message(invalidSecondaryActionMessage(action, record->index));
    }
    if (!record->element) {
        throw ComputerUseError::stateUnavailable("element " + elementIndex +
                                                 " has no backing accessibility object");
    }
    refuseDisabledControl(*record, elementIndex);
    auto result = live::perform(*record->element, *raw);
    bool performed =
        result == ax::AXError::success ||
        (result == ax::AXError::attributeUnsupported && live::equalsIgnoringCase(*raw, "AXOpen"));
    if (!performed) {
        throw ComputerUseError::message("performAction on the accessibility bus failed with " +
                                        std::to_string(ax::code(result)));
    }
    pauseBeforeReadBack(0.15);
    return actionResult(app, policy);
}

} // namespace kinesto
