#pragma once

#include "cmd/torvane-browser/PageSession.h"

#include <istream>
#include <ostream>

// A Model Context Protocol server on standard input and output: JSON-RPC 2.0, one message a
// line, offering the browser tools. All tools share one runner, so a tab opened or claimed by
// one call is the default tab of the next, and every request carries the same session and
// turn ids.
namespace torvane::browser {

class McpServer {
public:
    McpServer(const std::string& socketPath, const std::string& socketDir, Duration timeout,
              const std::string& sessionID, const std::string& browser, const std::string& profile);

    // Serves until the input ends; a line over 10 MiB or a write failure is an error.
    void serve(std::istream& in, std::ostream& out);
    std::vector<std::string> handleLine(const std::string& line);
    // One decoded message and its text, from which the id is echoed as the client wrote it
    // and what the tools forward to the extension is taken.
    std::optional<std::string> handleMessage(const json::value& message, std::string_view text);

    static json::array tools();
    ActionRunner& runner() { return runner_; }

private:
    // The value of a tool: a content list, or a value for the standard tool result. Values
    // made from records keep their members' order in their outermost `orderedLevels` levels of
    // objects; everything else has sorted keys.
    struct ToolValue {
        json::value value;
        bool isContent = false;
        int orderedLevels = 0;
        // The value's text as the extension wrote it (compacted), for a value that is the
        // extension's reply: it is passed on as it is, not encoded again.
        std::optional<std::string> text = std::nullopt;
    };

    // The encoded "result" of a tools/call; throws wire::Error for bad params.
    std::string callTool(const json::value* params, std::optional<std::string_view> paramsText);
    ToolValue runTool(const std::string& name, const json::object& args, std::string_view argsText);

    ActionRunner runner_;
};

} // namespace torvane::browser
