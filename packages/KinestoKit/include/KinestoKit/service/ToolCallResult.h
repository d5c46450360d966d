#pragma once
// What every computer-use tool answers: a list of text and PNG image items, and whether the
// answer is an error. Its JSON form is what the MCP server and the call runner send.

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kinesto {

// One content item of an answer.
struct ToolResultContentItem {
    boost::json::object dictionary;

    // {"type": "text", "text": ...}
    static ToolResultContentItem text(std::string_view text);
    // {"type": "image", "data": the bytes in standard Base64 with padding and no line breaks,
    //  "mimeType": "image/png"}
    static ToolResultContentItem pngImage(const std::vector<std::uint8_t>& png);

    friend bool operator==(const ToolResultContentItem&, const ToolResultContentItem&) = default;
};

struct ToolCallResult {
    std::vector<ToolResultContentItem> content;
    bool isError = false;

    // One text item.
    static ToolCallResult text(std::string_view text, bool isError = false);

    // {"content": [...], "isError": ...}
    boost::json::object asDictionary() const;
    // The "text" of the first item whose type is "text", when that is a text.
    std::optional<std::string> primaryText() const;

    friend bool operator==(const ToolCallResult&, const ToolCallResult&) = default;
};

} // namespace kinesto
