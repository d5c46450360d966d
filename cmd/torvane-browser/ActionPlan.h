#pragma once

#include "cmd/torvane-browser/PageSession.h"

#include <string>
#include <vector>

// Line-oriented action plans: each non-empty, non-comment line is one browser action, run in
// order on one runner, so that every action shares the session and turn ids and open-tab or
// claim-tab sets the tab later actions use by default.
namespace torvane::browser {

struct ActionLine {
    int number = 0;
    std::vector<std::string> fields;
};

struct ActionStep {
    int line = 0;
    std::string action;
    std::int64_t tabID = 0;
    json::value response;
};

struct ActionRunOutput {
    std::vector<ActionStep> steps;
    std::int64_t currentTabID = 0;
    // {"steps": [...], "currentTabId": n (left out when 0)}
    json::object toJson() const;
};

std::vector<std::string> splitActionFields(const std::string& line);
std::vector<ActionLine> parseActionScript(const std::string& script);

// Runs a plan; a failing line stops it with "line N: <error>".
ActionRunOutput runActionPlan(ActionRunner& runner, const std::string& script);

struct ActionResult {
    json::value response;
    std::int64_t tabID = 0;
};
ActionResult runAction(ActionRunner& runner, const std::string& action,
                       const std::vector<std::string>& args);

// Argument helpers shared with the MCP server.
std::string stringFlag(const std::vector<std::string>& args, const std::string& flag);
std::vector<std::string> positionalArgs(const std::vector<std::string>& args);
std::int64_t tabIDArgOrCurrent(const std::vector<std::string>& args, std::int64_t current);

// The backend reply when it carries no error; a reply with an error throws its message, so a
// failed request never passes for a successful one.
const json::object& checkedReply(const json::object& reply);

} // namespace torvane::browser
