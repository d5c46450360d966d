#pragma once
// What a client sees of the ten computer-use tools: each tool's name, description, behaviour
// hints and JSON input schema, as the MCP server publishes them. The schemas advise the
// client; the dispatcher reads the arguments itself.

#include <boost/json/object.hpp>
#include <string>
#include <vector>

namespace kinesto {

struct ToolDefinition {
    std::string name;
    std::string description;
    boost::json::object annotations;
    boost::json::object inputSchema;

    // {"name", "description", "inputSchema"} and "annotations" when there are any.
    boost::json::object asDictionary() const;
    friend bool operator==(const ToolDefinition&, const ToolDefinition&) = default;
};

namespace ToolDefinitions {

// The ten tools, in the order of the listing; built once, shared read-only.
const std::vector<ToolDefinition>& all();

} // namespace ToolDefinitions

} // namespace kinesto
