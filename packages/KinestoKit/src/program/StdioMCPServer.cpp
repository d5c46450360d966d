#include "KinestoKit/program/StdioMCPServer.h"

#include "JSONText.h"
#include "KinestoKit/cursor/VisualCursorSupport.h"
#include "KinestoKit/program/KinestoCLI.h"
#include "KinestoKit/service/ToolDefinitions.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cerrno>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace kinesto {

namespace json = boost::json;

const std::string_view computerUseServerInstructions =
    "Computer Use tools let you interact with Linux desktop apps by performing UI actions.\n"
    "\n"
    "Some apps may have a dedicated plugin or skill. When one can do the task, prefer it, and "
    "use Computer Use only for the interactions that the plugin does not offer.\n"
    "\n"
    "Begin by calling `get_app_state` in every turn in which you want to use Computer Use, to "
    "get the latest state before acting. The host stops the session automatically after each "
    "assistant turn, so this step is required before interacting with apps in a new assistant "
    "turn.\n"
    "\n"
    "The available tools are list_apps, get_app_state, click, perform_secondary_action, scroll, "
    "drag, type_text, press_key, set_value, and select_text. If some of them are not available "
    "in your environment, use tool_search to surface one before calling any Computer Use action "
    "tools.\n"
    "\n"
    "Computer Use tools use the user's apps in the background while the user keeps working in "
    "other apps. Avoid disrupting the user's active session, such as overwriting the contents "
    "of their clipboard, unless they asked you to!\n"
    "\n"
    "Verify each action through its result or a fresh get_app_state before you build on it.\n"
    "Prefer element-targeted interactions over coordinate clicks when an element index is "
    "available. Element indexes are stable within a target session and can have gaps. Repeated "
    "observations and action results return a diff: + adds a node, ~ updates it, and Removed "
    "element IDs invalidates old indexes. Elements listed as removed or beyond the capture "
    "limit may still exist, but do not use their indexes. A full tree replaces the prior tree. "
    "Pass disableDiff=true when you have no baseline, or since_snapshot_id with the last "
    "snapshot_id to detect a stale baseline. Always use indexes from the latest full tree plus "
    "its subsequent diffs.\n"
    "Avoid falling back to scripting apps through D-Bus or xdotool during a computer use "
    "session. Prefer Computer Use tools as much as possible to complete tasks.\n"
    "Ask the user before taking destructive or externally visible actions such as sending, "
    "deleting, or purchasing.";

namespace {

constexpr std::int64_t methodNotFound = -32601;
constexpr std::int64_t invalidPayload = -32700;

// The text of the last top-level "id" member of a line that parsed as an object (the member a
// parser keeps), so that the reply carries the id as the client wrote it: an id beyond 64 bits
// would not survive a round trip through a double. The line is valid JSON, so the walk only
// follows strings and nesting; keys are decoded by the parser, so "\u0069d" is "id" too.
std::optional<std::string_view> idText(std::string_view line) {
    std::size_t i = 0;
    auto skipSpace = [&] {
        while (i < line.size() &&
               (line[i] == ' ' || line[i] == '\t' || line[i] == '\n' || line[i] == '\r')) {
            ++i;
        }
    };
    auto skipString = [&] {
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            if (line[i] == '\\') {
                ++i;
            }
        }
        ++i;
    };
    auto skipValue = [&] {
        if (line[i] == '"') {
            return skipString();
        }
        int depth = 0;
        while (i < line.size()) {
            const char c = line[i];
            if (c == '"') {
                skipString();
                continue;
            }
            if (depth == 0 && (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' ||
                               c == '\n' || c == '\r')) {
                return;
            }
            depth += c == '{' || c == '[' ? 1 : c == '}' || c == ']' ? -1 : 0;
            ++i;
            if (depth == 0 && (c == '}' || c == ']')) {
                return;
            }
        }
    };
    std::optional<std::string_view> found;
    skipSpace();
    ++i; // the object's brace
    for (;;) {
        skipSpace();
        if (i >= line.size() || line[i] != '"') {
            return found;
        }
        const std::size_t keyStart = i;
        skipString();
        boost::system::error_code ec;
        const auto key = json::parse(line.substr(keyStart, i - keyStart), ec);
        skipSpace();
        ++i; // the colon
        skipSpace();
        const std::size_t valueStart = i;
        skipValue();
        if (!ec && key.is_string() && key.get_string() == "id") {
            found = line.substr(valueStart, i - valueStart);
        }
        skipSpace();
        if (i < line.size() && line[i] == ',') {
            ++i;
        }
    }
}

// The id a reply carries, as JSON text: the line's own, null when it has none, and none when
// it holds a number too large for a double (1e400 reads as an infinity, which the reply
// could not carry as a number).
std::optional<std::string> replyId(std::string_view line, const json::object& message) {
    const auto* id = message.if_contains("id");
    if (!id) {
        return "null";
    }
    if (!JSONText::hasOnlyFiniteNumbers(*id)) {
        return std::nullopt;
    }
    return std::string(idText(line).value_or("null"));
}

// One compact line, "/" as it is; the bytes must be UTF-8, and the text JSON.
std::string encode(const std::optional<std::string>& id, std::string_view member,
                   const json::object& body) {
    if (!id || !JSONText::hasOnlyFiniteNumbers(body)) {
        throw ComputerUseError::message("Failed to encode JSON-RPC response.");
    }
    auto text = R"({"jsonrpc":"2.0","id":)" + *id + ",\"" + std::string(member) +
                "\":" + json::serialize(body) + "}";
    if (!JSONText::isUTF8(text)) {
        throw ComputerUseError::message("Failed to encode JSON-RPC response.");
    }
    return text;
}

std::string encodeResult(const std::optional<std::string>& id, const json::object& result) {
    return encode(id, "result", result);
}

std::string encodeError(const std::optional<std::string>& id, std::int64_t code,
                        std::string_view message) {
    return encode(id, "error", {{"code", code}, {"message", message}});
}

// A line that could not be served is still answered, as a result that is an error, so that
// the client sees why; under the line's id when the line has one that can be written back,
// else under null, as JSON-RPC answers a request whose id cannot be made out.
std::optional<std::string> recovered(std::string_view line, std::string_view message) {
    std::string id = "null";
    auto parsed = JSONText::parseObjectOrArray(line);
    if (auto* value = std::get_if<json::value>(&parsed); value && value->is_object()) {
        id = replyId(line, value->get_object()).value_or("null");
    }
    try {
        return encodeResult(id, ToolCallResult::text(message, true).asDictionary());
    } catch (...) {
        return std::nullopt;
    }
}

bool isBlankLine(std::string_view line) {
    return line.find_first_not_of(" \t\n\r\v\f") == std::string_view::npos;
}

void writeToStandardOutput(std::string_view bytes) {
    while (!bytes.empty()) {
        auto n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return; // the client is gone; the end of its input follows
        }
        bytes.remove_prefix(std::size_t(n));
    }
}

} // namespace

StdioMCPServer::StdioMCPServer(ComputerUseService& service,
                               std::function<void()> backgroundStateReset)
    : dispatcher_(service)
    , backgroundStateReset_(std::move(backgroundStateReset)) {}

std::optional<std::string> StdioMCPServer::handle(std::string_view line,
                                                  std::stop_token cancellation) {
    try {
        auto parsed = JSONText::parseObjectOrArray(line);
        if (auto* error = std::get_if<std::string>(&parsed)) {
            return recovered(line, *error);
        }
        const auto& value = std::get<json::value>(parsed);
        if (!value.is_object()) {
            return encodeError("null", invalidPayload, "Invalid JSON-RPC payload");
        }
        const auto& message = value.get_object();
        auto* method = message.if_contains("method");
        if (!method || !method->is_string()) {
            return std::nullopt; // a response, or nothing a server answers
        }
        auto* params = message.if_contains("params");
        static const json::object none;
        // No id member: a notification. Else the reply's id as the client wrote it.
        std::optional<std::optional<std::string>> id;
        if (message.contains("id")) {
            id = replyId(line, message);
        }
        return answer(id, method->get_string(),
                      params && params->is_object() ? params->get_object() : none,
                      std::move(cancellation));
    } catch (const ComputerUseError& e) {
        return recovered(line, e.errorDescription());
    } catch (const std::exception& e) {
        return recovered(line, e.what());
    }
}

std::optional<std::string>
StdioMCPServer::answer(const std::optional<std::optional<std::string>>& givenID,
                       std::string_view method, const json::object& params,
                       std::stop_token cancellation) {
    if (!givenID || method.starts_with("notifications/")) {
        // A notification (MCP's are named so, and have no id): JSON-RPC forbids any answer to
        // it, an error included.
        if (method == "notifications/turn-ended") {
            endSession();
        }
        return std::nullopt;
    }
    const std::optional<std::string>& id = *givenID;
    if (method == "initialize") {
        return encodeResult(id,
                            {{"protocolVersion", protocolVersion},
                             {"serverInfo", {{"name", serverName}, {"version", kinestoVersion}}},
                             {"capabilities", {{"tools", {{"listChanged", false}}}}},
                             {"instructions", computerUseServerInstructions}});
    }
    if (method == "ping") {
        return encodeResult(id, {});
    }
    if (method == "tools/list") {
        json::array tools;
        for (const auto& tool : ToolDefinitions::all()) {
            tools.push_back(tool.asDictionary());
        }
        return encodeResult(id, {{"tools", std::move(tools)}});
    }
    if (method == "tools/call") {
        auto* name = params.if_contains("name");
        auto* arguments = params.if_contains("arguments");
        auto& service = dispatcher_.service();
        service.setCancellation(std::move(cancellation));
        struct Reset {
            ComputerUseService& service;
            ~Reset() { service.setCancellation({}); }
        } reset{service};
        auto result = dispatcher_.callToolAsResult(
            name && name->is_string() ? std::string(name->get_string()) : std::string(),
            arguments && arguments->is_object() ? arguments->get_object() : json::object());
        return encodeResult(id, result.asDictionary());
    }
    return encodeError(id, methodNotFound, "Method not found: " + std::string(method));
}

void StdioMCPServer::endSession() {
    VisualCursorSupport::shared().resetOnMain();
    if (backgroundStateReset_) {
        backgroundStateReset_();
    }
}

void StdioMCPServer::turnEnded() {
    {
        std::lock_guard lock(lock_);
        events_.push_back({Event::Kind::turnEnded, {}, {}});
    }
    wake_.notify_one();
}

namespace {

// What the reading thread makes out of a line: a cancellation's request id, or the id of a
// request (a message with a method and an id).
struct LineKind {
    std::optional<json::value> cancelledID;
    std::optional<json::value> requestID;
};

LineKind kindOf(std::string_view line) {
    LineKind kind;
    auto parsed = JSONText::parseObjectOrArray(line);
    auto* value = std::get_if<json::value>(&parsed);
    if (!value || !value->is_object()) {
        return kind;
    }
    const auto& message = value->get_object();
    auto* method = message.if_contains("method");
    if (!method || !method->is_string()) {
        return kind;
    }
    auto* id = message.if_contains("id");
    if (id && !method->get_string().starts_with("notifications/")) {
        kind.requestID = *id;
    } else if (method->get_string() == "notifications/cancelled") {
        auto* params = message.if_contains("params");
        auto* requestID =
            params && params->is_object() ? params->get_object().if_contains("requestId") : nullptr;
        if (requestID) {
            kind.cancelledID = *requestID;
        }
    }
    return kind;
}

} // namespace

void StdioMCPServer::cancel(const json::value& requestID) {
    std::lock_guard lock(lock_);
    if (servingID_ && *servingID_ == requestID) {
        servingCancelled_ = true;
        serving_.request_stop();
        return;
    }
    // Not started yet: it is never served. A cancellation of a request already answered, or
    // never sent, changes nothing.
    auto queued = std::find_if(events_.begin(), events_.end(), [&](const Event& e) {
        return e.kind == Event::Kind::line && e.id && *e.id == requestID;
    });
    if (queued != events_.end()) {
        events_.erase(queued);
    }
}

void StdioMCPServer::run(std::istream& input, const std::function<void(std::string_view)>& write) {
    auto push = [this](Event event) {
        {
            std::lock_guard lock(lock_);
            events_.push_back(std::move(event));
        }
        wake_.notify_one();
    };
    // Lines are read on a thread of their own, so that a turn-ended signal from outside is
    // served while the client sends nothing, and a cancellation reaches the call it names
    // while that call runs; they are answered here, one at a time.
    std::thread reader([this, &input, &push] {
        for (std::string line; std::getline(input, line);) {
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            auto kind = kindOf(line);
            if (kind.cancelledID) {
                cancel(*kind.cancelledID);
                continue;
            }
            push({Event::Kind::line, std::move(line), std::move(kind.requestID)});
        }
        push({Event::Kind::endOfInput, {}, {}});
    });
    for (;;) {
        Event event;
        std::stop_token cancellation;
        {
            std::unique_lock lock(lock_);
            wake_.wait(lock, [this] { return !events_.empty(); });
            event = std::move(events_.front());
            events_.pop_front();
            servingID_ = event.id;
            serving_ = std::stop_source();
            servingCancelled_ = false;
            cancellation = serving_.get_token();
        }
        if (event.kind == Event::Kind::endOfInput) {
            break;
        }
        if (event.kind == Event::Kind::turnEnded) {
            endSession();
            continue;
        }
        if (isBlankLine(event.line)) {
            continue;
        }
        auto reply = handle(event.line, cancellation);
        bool cancelled = false;
        {
            std::lock_guard lock(lock_);
            cancelled = servingCancelled_;
            servingID_.reset();
        }
        if (reply && !cancelled) {
            reply->push_back('\n');
            write(*reply);
        }
    }
    reader.join();
    endSession();
}

void StdioMCPServer::run() {
    run(std::cin, writeToStandardOutput);
}

} // namespace kinesto
