#pragma once
// Which of an element's actions the outline lists, what each is called there, and how a
// name sent back by the agent is matched to an action.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

bool hasPrimaryClickAction(const std::vector<std::string>& actions);
bool isGenericPrimaryActionSummaryBoundary(std::string_view role,
                                           const std::vector<std::string>& actions);
std::vector<std::string> meaningfulRawActions(const std::vector<std::string>& actions,
                                              std::string_view role);
// The human name of a custom action's description ("Name: Archive\nTarget: ...").
std::optional<std::string> accessibilityActionDescriptionName(std::string_view action);
std::string secondaryActionDisplayName(std::string_view action);
std::vector<std::string> meaningfulActions(const std::vector<std::string>& actions,
                                           std::string_view role);
std::string normalizedSecondaryActionName(std::string_view name);
std::set<std::string> normalizedSecondaryActionCandidates(std::string_view name);
bool secondaryActionNamesEquivalent(std::string_view a, std::string_view b);

} // namespace kinesto
