#pragma once

#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// The page snapshot: the browser's accessibility tree reduced to an indented outline in which
// every element that can be acted on carries a ref ("e" and its backend DOM node id).
namespace torvane::browser {

struct ActionRunner;

struct AXNode {
    std::string id;
    bool ignored = false;
    std::string role;
    std::string name;
    std::string value;
    std::map<std::string, boost::json::value> props;
    std::vector<std::string> children;
    std::int64_t backendID = 0;
};

AXNode parseAXNode(const boost::json::object& node);
std::string axValue(const boost::json::value* value);
std::string cleanText(const std::string& text);
bool sameText(const std::string& name, const std::string& text);
// The description of a node's line and the value shown after it.
std::pair<std::string, std::string> describeAXNode(const AXNode& node);
std::string formatAXTree(const boost::json::array& nodes);

// Opens the tab's page, reads its title and URL and its accessibility tree.
std::string pageSnapshot(ActionRunner& runner, std::int64_t tabID);

} // namespace torvane::browser
