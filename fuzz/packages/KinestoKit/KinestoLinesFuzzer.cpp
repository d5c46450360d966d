// Feeds arbitrary bytes to the kinesto program's two readers of outside text, over a service
// whose desktop has no app to act on (every app is not found, so each tool call ends at its
// argument reader or at the app's lookup):
//   - the MCP server, as its standard input: every line that asks for a reply gets exactly one,
//     in order, on one line, as a JSON-RPC 2.0 object under the line's own id; each of the
//     client's turn ends and the end of input end the session once;
//   - the call runner, as a `--args` object or a `--calls` list: input is refused with the call
//     help before any tool runs, or every call runs in order until the first error result, with
//     a pause between successful calls, and the output's indented text reads back equal.
// The first byte chooses the reader and whether the app listing holds text that is not UTF-8.

#include "FuzzSupport.h"
#include "KinestoKit/program/KinestoCallRunner.h"
#include "KinestoKit/program/StdioMCPServer.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/notifications/DistributedNotifications.h"

#include <algorithm>
#include <boost/json.hpp>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

using namespace kinesto;
using torvane::fuzz::expect;
using torvane::fuzz::fail;
namespace json = boost::json;

namespace {

class NoApps final : public AppDirectory {
public:
    std::vector<std::string> lines;
    RunningAppDescriptor resolve(const std::string& query) const override {
        throw ComputerUseError::appNotFound(query);
    }
    std::vector<std::string> catalogLines() const override { return lines; }
    bool wantsAttention(ax::ProcessID) const override { return false; }
    void cancelAttention(ax::ProcessID) const override {}
};

struct Tools {
    NoApps apps;
    torvane::platform::notifications::SimulatedNotificationCenter notifications;
    ComputerUseService service;

    Tools()
        : service([this] {
            ComputerUseServices s;
            s.apps = &apps;
            s.cursor = {};
            s.environment = [] { return Environment(); };
            s.screenMappings = [] { return std::vector<VisualCursorScreenMapping>(); };
            s.notifications = &notifications;
            s.diagnostics = [](std::string_view) {};
            return s;
        }()) {}
};

Tools& tools() {
    static Tools* made = new Tools();
    return *made;
}

std::optional<json::value> parsed(std::string_view text) {
    boost::system::error_code ec;
    auto value = json::parse(text, ec);
    if (ec) {
        return std::nullopt;
    }
    return value;
}

// Whether JSON text can hold the value: a number too large for a double reads as an infinity.
bool writable(const json::value& v) {
    if (v.is_double()) {
        return std::isfinite(v.get_double());
    }
    if (v.is_array()) {
        return std::all_of(v.get_array().begin(), v.get_array().end(), writable);
    }
    if (v.is_object()) {
        return std::all_of(v.get_object().begin(), v.get_object().end(),
                           [](const auto& member) { return writable(member.value()); });
    }
    return true;
}

// What the server owes one line of input: a reply under this id, or none.
struct Owed {
    bool reply = false;
    json::value id = nullptr;
    bool turnEnds = false;
};

Owed owed(std::string line) {
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.find_first_not_of(" \t\n\r\v\f") == std::string::npos) {
        return {};
    }
    auto value = parsed(line);
    if (!value || !value->is_object()) {
        return {true, nullptr, false};
    }
    const auto& message = value->get_object();
    auto* method = message.if_contains("method");
    if (!method || !method->is_string()) {
        return {};
    }
    auto* id = message.if_contains("id");
    // A notification (no id, or a "notifications/" method) is never answered.
    const bool notification = !id || method->get_string().starts_with("notifications/");
    const bool turnEnds = method->get_string() == "notifications/turn-ended";
    // An id that cannot be written back is answered under null.
    return {!notification, id && writable(*id) ? *id : json::value(nullptr), turnEnds};
}

void serveLines(std::string_view input) {
    std::vector<Owed> expected;
    int turns = 0;
    {
        std::istringstream lines{std::string(input)};
        for (std::string line; std::getline(lines, line);) {
            auto o = owed(line);
            turns += o.turnEnds ? 1 : 0;
            if (o.reply) {
                expected.push_back(std::move(o));
            }
        }
    }
    int sessionsEnded = 0;
    StdioMCPServer server(tools().service, [&] { ++sessionsEnded; });
    std::istringstream in{std::string(input)};
    std::vector<std::string> writes;
    server.run(in, [&](std::string_view bytes) { writes.emplace_back(bytes); });

    expect(sessionsEnded == turns + 1, "each turn's end and the end of input end a session");
    expect(writes.size() == expected.size(), "every line that asks for a reply gets exactly one");
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const auto& w = writes[i];
        expect(!w.empty() && w.back() == '\n' && w.find('\n') == w.size() - 1,
               "a reply is one line", w);
        auto reply = parsed(std::string_view(w).substr(0, w.size() - 1));
        expect(reply && reply->is_object(), "a reply is a JSON object", w);
        const auto& o = reply->get_object();
        expect(o.size() == 3 && o.contains("jsonrpc") && o.at("jsonrpc") == "2.0",
               "a reply is JSON-RPC 2.0", w);
        expect(o.contains("id") && o.at("id") == expected[i].id, "a reply carries its line's id",
               w);
        if (auto* error = o.if_contains("error")) {
            expect(error->is_object() && error->get_object().size() == 2, "an error's shape", w);
            const auto& code = error->get_object().at("code");
            expect(code == -32601 || code == -32700, "an error's code", w);
            expect(error->get_object().at("message").is_string(), "an error's message", w);
            continue;
        }
        expect(o.contains("result") && o.at("result").is_object(), "a result is an object", w);
        const auto& result = o.at("result").get_object();
        if (auto* isError = result.if_contains("isError")) {
            expect(isError->is_bool(), "isError is a Boolean", w);
            const auto* content = result.if_contains("content");
            expect(content && content->is_array() && !content->get_array().empty(),
                   "a tool's result has content", w);
        }
    }
}

void runCalls(torvane::fuzz::InputBytes& input) {
    const auto shape = input.takeByte();
    const double pause = (shape & 2) ? 0.25 : 0;
    KinestoCallInvocation invocation;
    if (shape & 1) {
        invocation = KinestoCallSequence{std::string(input.rest()), std::nullopt, pause};
    } else {
        auto name = std::string(input.take(input.takeByte() % 24));
        invocation = KinestoSingleCall{name, std::string(input.rest()), std::nullopt};
    }
    int pauses = 0;
    KinestoCallOutput output;
    try {
        output = runKinestoCall(invocation, tools().service, [&](double seconds) {
            expect(seconds == pause, "the pause is the one asked for");
            ++pauses;
        });
    } catch (const KinestoCLIError& e) {
        expect(e.helpCommand() == "call", "a refused input comes with the call help", e.message());
        expect(pauses == 0, "a refused input runs no call");
        return;
    } catch (const std::exception& e) {
        fail("the runner fails only with a command-line error", e.what());
    }

    if (invocation.index() == 0) {
        expect(output.jsonObject.is_object(), "a single call answers its result");
        expect(output.jsonObject.at("isError") == output.hasToolError,
               "a single call fails as its result does");
    } else {
        expect(output.jsonObject.is_array(), "a sequence answers a list");
        const auto& entries = output.jsonObject.get_array();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const bool error = entries[i].at("result").at("isError").as_bool();
            expect(error == (i + 1 == entries.size() && output.hasToolError),
                   "a sequence stops at its first error result, and only there");
        }
        const int between = entries.empty() ? 0 : int(entries.size()) - 1;
        expect(pauses == (pause > 0 ? between : 0), "a pause between successful calls only");
    }

    std::string text;
    try {
        text = output.jsonText();
    } catch (const ComputerUseError& e) {
        expect(e.text() == "Failed to encode call output as JSON.", "output that is not UTF-8",
               e.text());
        return;
    }
    auto again = parsed(text);
    expect(again && *again == output.jsonObject, "the output's text reads back equal", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    torvane::fuzz::InputBytes input(data, size);
    const auto choice = input.takeByte();
    tools().apps.lines = {"Text Editor \u2014 org.gnome.TextEditor [running]"};
    if (choice & 2) {
        // A desktop entry's name in Latin-1.
        tools().apps.lines.push_back("Caf\xe9 \u2014 org.example.Cafe [last-used=2026-12-01]");
    }
    if (choice & 1) {
        runCalls(input);
    } else {
        serveLines(input.rest());
    }
    return 0;
}
