#include "cmd/torvane-browser/McpServer.h"

#include "cmd/torvane-browser/AXOutline.h"
#include "cmd/torvane-browser/ActionPlan.h"
#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/Commands.h"
#include "cmd/torvane-browser/PageActions.h"
#include "cmd/torvane-browser/Upload.h"
#include "internal/host/ActiveSocketRecord.h"
#include "internal/wire/JsonMembers.h"

#include <cmath>
#include <set>

namespace torvane::browser {

using wire::Error;

namespace {

constexpr std::size_t kMaxLine = 10u * 1024u * 1024u;

// Responses carry the request's id as its text, so that every id comes back as the client
// wrote it (12345678901234567890 would not survive a double); members in sorted order.
std::string response(std::string_view id, const json::value& result) {
    return R"({"id":)" + std::string(id) + R"(,"jsonrpc":"2.0","result":)" +
           wire::compactJson(result) + "}";
}

std::string errorResponse(std::string_view id, int code, const std::string& message) {
    return R"({"error":)" + wire::compactJson(json::object{{"code", code}, {"message", message}}) +
           R"(,"id":)" + std::string(id) + R"(,"jsonrpc":"2.0"})";
}

// Argument readers.
const json::value* arg(const json::object& args, const std::string& key) {
    const auto* v = args.if_contains(key);
    return v && !v->is_null() ? v : nullptr;
}

std::string requiredStringArg(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    if (!v || !v->is_string() || v->get_string().empty()) {
        throw Error(key + " is required");
    }
    return std::string(v->get_string());
}

std::optional<std::int64_t> optionalIntArg(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    if (!v) {
        return std::nullopt;
    }
    auto n = wholeNumber(v);
    if (!n) {
        throw Error(key + " must be an integer");
    }
    return n;
}

std::int64_t requiredIntArg(const json::object& args, const std::string& key) {
    auto n = optionalIntArg(args, key);
    if (!n) {
        throw Error(key + " is required");
    }
    return *n;
}

double requiredFloatArg(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    if (!v) {
        throw Error(key + " is required");
    }
    if (!v->is_number()) {
        throw Error(key + " must be a number");
    }
    return v->to_number<double>();
}

json::object optionalObjectArg(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    if (!v) {
        return {};
    }
    if (!v->is_object()) {
        throw Error(key + " must be an object");
    }
    return v->get_object();
}

// The text of an object argument that goes to the extension: "{}" when it is absent or null.
std::string objectArgText(const json::object& args, std::string_view argsText,
                          const std::string& key) {
    optionalObjectArg(args, key);
    if (!arg(args, key)) {
        return "{}";
    }
    return std::string(*wire::jsonMemberText(argsText, key));
}

json::array optionalArrayArg(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    if (!v) {
        return {};
    }
    if (!v->is_array()) {
        throw Error(key + " must be an array");
    }
    return v->get_array();
}

// The text of an array argument that goes to the extension: "[]" when it is absent or null.
std::string arrayArgText(const json::object& args, std::string_view argsText,
                         const std::string& key) {
    optionalArrayArg(args, key);
    if (!arg(args, key)) {
        return "[]";
    }
    return std::string(*wire::jsonMemberText(argsText, key));
}

std::vector<std::string> requiredStringArrayArg(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    if (!v) {
        throw Error(key + " is required");
    }
    if (!v->is_array()) {
        throw Error(key + " must be an array");
    }
    std::vector<std::string> out;
    for (const auto& e : v->get_array()) {
        if (!e.is_string() || e.get_string().empty()) {
            throw Error(key + " must contain only non-empty strings");
        }
        out.emplace_back(e.get_string());
    }
    if (out.empty()) {
        throw Error(key + " must contain at least one file");
    }
    return out;
}

std::string optionalText(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

bool optionalBool(const json::object& args, const std::string& key) {
    const auto* v = arg(args, key);
    return v && v->is_bool() && v->get_bool();
}

std::string shortestNumber(double d) {
    return wire::formatNumber(d);
}

// Schemas.
json::object tabProperty() {
    return {{"type", "integer"},
            {"description", "Optional Chrome tab id. Defaults to the current tab."}};
}
json::object refProperty(const char* description = "Element ref from snapshot, like e42.") {
    return {{"type", "string"}, {"description", description}};
}

json::object schema(json::object properties, std::vector<std::string> required = {},
                    bool hasProperties = true) {
    json::object s{{"type", "object"}};
    if (hasProperties) {
        s["properties"] = std::move(properties);
    }
    s["additionalProperties"] = false;
    if (!required.empty()) {
        json::array r;
        for (auto& k : required) {
            r.emplace_back(k);
        }
        s["required"] = std::move(r);
    }
    return s;
}

json::object tool(const char* name, const char* title, const char* description,
                  json::object schema) {
    json::object t;
    t["name"] = name;
    t["title"] = title;
    t["description"] = description;
    t["inputSchema"] = std::move(schema);
    return t;
}

json::object textContent(const std::string& text) {
    return {{"type", "text"}, {"text", text}};
}

} // namespace

json::array McpServer::tools() {
    auto str = [](const char* d) { return json::object{{"type", "string"}, {"description", d}}; };
    json::array t;
    t.push_back(tool("ping", "Ping Browser Backend",
                     "Check that the Torvane Browser browser backend is reachable.",
                     schema({}, {}, false)));
    t.push_back(tool("info", "Get Browser Backend Info",
                     "Return Torvane Browser browser backend metadata.", schema({}, {}, false)));
    t.push_back(tool("tabs", "List Session Tabs",
                     "List tabs currently managed by the active Torvane Browser session.",
                     schema({}, {}, false)));
    t.push_back(tool("user_tabs", "List User Tabs",
                     "List visible Chrome tabs from the user's current browser profile.",
                     schema({}, {}, false)));
    t.push_back(tool("history", "Search Chrome History", "Search the user's Chrome history.",
                     schema({{"query", str("Search query. Leave empty to list recent history.")},
                             {"limit",
                              {{"type", "integer"},
                               {"description", "Maximum result count."},
                               {"minimum", 1},
                               {"default", 100}}},
                             {"from", str("Optional ISO start date.")},
                             {"to", str("Optional ISO end date.")}})));
    t.push_back(tool("open_tab", "Open Browser Tab",
                     "Open a new managed browser tab and optionally navigate it to a URL.",
                     schema({{"url", str("Optional URL to navigate after creating the tab.")}})));
    t.push_back(
        tool("claim_tab", "Claim Existing Tab",
             "Claim an existing Chrome tab by id for the current browser session.",
             schema({{"tab_id", {{"type", "integer"}, {"description", "Chrome tab id to claim."}}}},
                    {"tab_id"})));
    t.push_back(
        tool("navigate", "Navigate Tab",
             "Navigate a managed tab. If tab_id is omitted, uses the current tab from a prior "
             "open_tab or claim_tab call.",
             schema({{"tab_id", tabProperty()}, {"url", str("URL to navigate to.")}}, {"url"})));
    t.push_back(tool("wait_load", "Wait For Page Load",
                     "Wait for a managed tab to reach a load state.",
                     schema({{"tab_id", tabProperty()},
                             {"state",
                              {{"type", "string"},
                               {"description", "Load state."},
                               {"enum", {"load", "domcontentloaded"}},
                               {"default", "load"}}}})));
    t.push_back(tool("page_info", "Read Page Info",
                     "Read title, URL, readyState, and body text from a managed tab.",
                     schema({{"tab_id", tabProperty()}})));
    t.push_back(tool(
        "cdp", "Run CDP Command", "Run a Chrome DevTools Protocol command against a managed tab.",
        schema({{"tab_id", tabProperty()},
                {"method", str("Chrome DevTools Protocol method, for example Runtime.evaluate.")},
                {"params",
                 {{"type", "object"},
                  {"description", "Chrome DevTools Protocol command parameters."},
                  {"default", json::object{}}}}},
               {"method"})));
    t.push_back(
        tool("move_mouse", "Move Browser Cursor",
             "Move the browser cursor overlay inside a managed tab.",
             schema({{"tab_id", tabProperty()},
                     {"x", {{"type", "number"}, {"description", "Viewport x coordinate."}}},
                     {"y", {{"type", "number"}, {"description", "Viewport y coordinate."}}}},
                    {"x", "y"})));
    t.push_back(tool(
        "upload_file", "Upload Files",
        "Upload local files in a managed tab through a file input, an element that opens a file "
        "chooser, or a drag-and-drop zone.",
        schema({{"tab_id", tabProperty()},
                {"selector", str("CSS selector for an <input type=\"file\">, a <label> for one, or "
                                 "an element that opens a file chooser when clicked (it will be "
                                 "clicked). With drop, the drop zone.")},
                {"files",
                 {{"type", "array"},
                  {"items", {{"type", "string"}}},
                  {"description", "Local file paths to upload."},
                  {"minItems", 1}}},
                {"drop",
                 {{"type", "boolean"},
                  {"description", "Drop the files onto the element instead of using a file input."},
                  {"default", false}}}},
               {"selector", "files"})));
    t.push_back(tool(
        "finalize_tabs", "Finalize Tabs",
        "Finalize managed browser tabs. Pass keep entries only for handoff or deliverable tabs.",
        schema({{"keep",
                 {{"type", "array"},
                  {"items", {{"type", "object"}}},
                  {"description",
                   "Tabs to keep, for example [{\"tabId\":123,\"status\":\"handoff\"}]."},
                  {"default", json::array{}}}}})));
    t.push_back(
        tool("name_session", "Name Browser Session",
             "Set the Chrome tab group title for the active browser session.",
             schema({{"name", str("Session group title, normally the short task.")}}, {"name"})));
    t.push_back(tool("turn_ended", "End Browser Turn",
                     "Tell Torvane Browser that the current browser-control turn has ended.",
                     schema({}, {}, false)));
    t.push_back(
        tool("call", "Call Browser RPC",
             "Send an unrestricted Torvane Browser JSON-RPC request to the browser backend.",
             schema({{"method", str("Torvane Browser backend method.")},
                     {"params",
                      {{"type", "object"},
                       {"description", "Backend method parameters."},
                       {"default", json::object{}}}}},
                    {"method"})));
    t.push_back(tool(
        "run_action_plan", "Run Action Plan",
        "Run a line-oriented Torvane Browser action plan using the same session and current tab.",
        schema({{"script", str("Line-oriented action plan script.")}}, {"script"})));
    t.push_back(tool("snapshot", "Read Page",
                     "Read a managed tab as an outline of its accessibility tree. Elements carry "
                     "refs, like e42, for click, fill, and the other page tools. Take a new "
                     "snapshot after the page changes.",
                     schema({{"tab_id", tabProperty()}})));
    t.push_back(tool("screenshot", "Take Screenshot",
                     "See a managed tab as an image. Use it when layout or visual details matter; "
                     "snapshot is cheaper for reading text and finding refs.",
                     schema({{"tab_id", tabProperty()},
                             {"full_page",
                              {{"type", "boolean"},
                               {"description", "Capture the whole page instead of the viewport."},
                               {"default", false}}}})));
    t.push_back(tool(
        "click", "Click Element",
        "Click an element in a managed tab with the mouse, as a person would. The element is "
        "scrolled into view first.",
        schema({{"tab_id", tabProperty()},
                {"ref", refProperty()},
                {"double_click",
                 {{"type", "boolean"},
                  {"description", "Double-click instead of clicking once."},
                  {"default", false}}},
                {"button",
                 {{"type", "string"}, {"enum", {"left", "right", "middle"}}, {"default", "left"}}}},
               {"ref"})));
    t.push_back(tool("hover", "Hover Element",
                     "Move the mouse over an element in a managed tab, for example to open a menu.",
                     schema({{"tab_id", tabProperty()}, {"ref", refProperty()}}, {"ref"})));
    t.push_back(tool("fill", "Fill Text Field",
                     "Replace the text in a text field, text area, or editable element in a "
                     "managed tab, as if typed.",
                     schema({{"tab_id", tabProperty()},
                             {"ref", refProperty()},
                             {"text", str("Text to enter. An empty string clears the field.")},
                             {"submit",
                              {{"type", "boolean"},
                               {"description", "Press Enter afterwards."},
                               {"default", false}}}},
                            {"ref", "text"})));
    t.push_back(
        tool("press_key", "Press Key",
             "Press a key or shortcut in a managed tab, like Enter, Escape, Tab, ArrowDown, or "
             "Shift+Tab.",
             schema({{"tab_id", tabProperty()},
                     {"key", str("Key name, optionally with modifiers, like Enter or Control+A.")},
                     {"ref", refProperty("Optional element ref from snapshot to focus first.")}},
                    {"key"})));
    t.push_back(tool("select_option", "Select Option",
                     "Choose options in a <select> element in a managed tab by value or visible "
                     "label. For other dropdowns, click the option.",
                     schema({{"tab_id", tabProperty()},
                             {"ref", refProperty()},
                             {"values",
                              {{"type", "array"},
                               {"items", {{"type", "string"}}},
                               {"description", "Option values or labels to select."},
                               {"minItems", 1}}}},
                            {"ref", "values"})));
    t.push_back(
        tool("scroll", "Scroll",
             "Scroll a managed tab, or the scrollable element with ref, with the mouse wheel. "
             "Clicking scrolls elements into view on its own.",
             schema({{"tab_id", tabProperty()},
                     {"direction", {{"type", "string"}, {"enum", {"up", "down", "left", "right"}}}},
                     {"ref", refProperty("Optional element ref from snapshot to scroll within.")},
                     {"amount",
                      {{"type", "number"}, {"description", "Screens to scroll."}, {"default", 1}}}},
                    {"direction"})));
    t.push_back(tool(
        "handle_dialog", "Handle Dialog",
        "Accept or dismiss the JavaScript alert, confirm, prompt, or leave-page dialog that paused "
        "a managed tab.",
        schema(
            {{"tab_id", tabProperty()},
             {"accept", {{"type", "boolean"}, {"description", "Accept (OK) or dismiss (Cancel)."}}},
             {"prompt_text", str("Text to enter in a prompt dialog before accepting.")}},
            {"accept"})));
    return t;
}

McpServer::McpServer(const std::string& socketPath, const std::string& socketDir, Duration timeout,
                     const std::string& sessionID, const std::string& browser,
                     const std::string& profile)
    : runner_(newActionRunner(socketPath, socketDir.empty() ? host::kDefaultSocketDir : socketDir,
                              timeout.count() == 0 ? std::chrono::seconds(10) : timeout,
                              sessionID.empty() ? "torvane-mcp" : sessionID, browser, profile)) {}

void McpServer::serve(std::istream& in, std::ostream& out) {
    std::string line;
    for (;;) {
        line.clear();
        bool any = false;
        char c;
        while (in.get(c)) {
            any = true;
            if (c == '\n') {
                break;
            }
            if (line.size() >= kMaxLine) {
                throw Error("bufio.Scanner: token too long");
            }
            line += c;
        }
        if (!any) {
            if (in.bad()) {
                throw Error("read standard input failed");
            }
            return;
        }
        const std::string trimmed = trimSpace(line);
        if (!trimmed.empty()) {
            for (const auto& r : handleLine(trimmed)) {
                out << r << '\n';
                out.flush();
                if (!out) {
                    throw Error("write standard output failed");
                }
            }
        }
        if (!in) {
            return;
        }
    }
}

std::vector<std::string> McpServer::handleLine(const std::string& line) {
    std::vector<std::string> out;
    if (line[0] == '[') {
        json::value batch;
        try {
            batch = wire::parseJson(line);
        } catch (const Error&) {
            return {errorResponse("null", -32700, "Parse error")};
        }
        if (!batch.is_array()) {
            return {errorResponse("null", -32700, "Parse error")};
        }
        const auto texts = wire::jsonElementTexts(line);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (auto r = handleMessage(batch.get_array()[i], texts[i])) {
                out.push_back(*r);
            }
        }
        return out;
    }
    json::value message;
    try {
        message = wire::parseJson(line);
    } catch (const Error&) {
        return {errorResponse("null", -32700, "Parse error")};
    }
    if (auto r = handleMessage(message, line)) {
        out.push_back(*r);
    }
    return out;
}

std::optional<std::string> McpServer::handleMessage(const json::value& message,
                                                    std::string_view text) {
    const auto* o = message.if_object();
    // A message whose text members have another type does not decode at all.
    auto notText = [&](const char* key) {
        const json::value* v = o ? o->if_contains(key) : nullptr;
        return v && !v->is_string() && !v->is_null();
    };
    const json::value* methodValue = o ? o->if_contains("method") : nullptr;
    if (!o || notText("method") || notText("jsonrpc")) {
        return errorResponse("null", -32700, "Parse error");
    }
    const json::value id = o->contains("id") ? o->at("id") : json::value(nullptr);
    const std::string idText(wire::jsonMemberText(text, "id").value_or("null"));
    const std::string method = methodValue && methodValue->is_string()
                                   ? std::string(methodValue->get_string())
                                   : std::string();
    if (method.empty()) {
        return errorResponse(idText, -32600, "Invalid request");
    }
    if (id.is_null()) {
        return std::nullopt;
    }
    const json::value* params = o->if_contains("params");
    if (method == "ping") {
        return response(idText, json::object{});
    }
    if (method == "initialize") {
        std::string version = "2025-06-18";
        if (params && params->is_object()) {
            const std::string asked = wire::textMember(*params, "protocolVersion");
            if (asked == "2024-11-05" || asked == "2025-03-26" || asked == "2025-06-18") {
                version = asked;
            }
        }
        return response(
            idText,
            json::object{{"protocolVersion", version},
                         {"capabilities", {{"tools", {{"listChanged", false}}}}},
                         {"serverInfo", {{"name", "torvane-browser"}, {"version", kVersion}}}});
    }
    if (method == "tools/list") {
        // Tools keep their member order (name, title, description, inputSchema).
        std::string list;
        for (const auto& t : tools()) {
            if (!list.empty()) {
                list += ',';
            }
            list += wire::encodeJson(t, wire::JsonStyle{0, 1});
        }
        return "{\"id\":" + idText + ",\"jsonrpc\":\"2.0\",\"result\":{\"tools\":[" + list + "]}}";
    }
    if (method == "tools/call") {
        try {
            return "{\"id\":" + idText + ",\"jsonrpc\":\"2.0\",\"result\":" +
                   callTool(params, wire::jsonMemberText(text, "params")) + "}";
        } catch (const Error& e) {
            return errorResponse(idText, -32602, e.what());
        }
    }
    return errorResponse(idText, -32601, "Method not found");
}

std::string McpServer::callTool(const json::value* params,
                                std::optional<std::string_view> paramsText) {
    if (!params || params->is_null()) {
        throw Error("tools/call requires params");
    }
    const auto* p = params->if_object();
    if (!p) {
        throw Error("invalid tools/call params: cannot decode JSON " + wire::jsonKindName(*params) +
                    " as an object");
    }
    std::string name;
    if (const auto* n = p->if_contains("name"); n && !n->is_null()) {
        if (!n->is_string()) {
            throw Error("invalid tools/call params: name must be a string");
        }
        name = std::string(n->get_string());
    }
    json::object args;
    std::string_view argsText = "{}";
    if (const auto* a = p->if_contains("arguments"); a && !a->is_null()) {
        if (!a->is_object()) {
            throw Error("invalid tools/call params: arguments must be an object");
        }
        args = a->get_object();
        argsText = *wire::jsonMemberText(*paramsText, "arguments");
    }
    if (name.empty()) {
        throw Error("tools/call requires name");
    }
    ToolValue tool;
    try {
        tool = runTool(name, args, argsText);
    } catch (const Error& e) {
        return wire::compactJson(
            json::object{{"content", json::array{textContent(e.what())}}, {"isError", true}});
    }
    if (tool.text) {
        return R"({"content":[{"text":)" + wire::quoteJsonString(*tool.text) +
               R"(,"type":"text"}],"isError":false,"structuredContent":)" + *tool.text + "}";
    }
    if (tool.isContent) {
        return wire::compactJson(json::object{{"content", tool.value}, {"isError", false}});
    }
    // The result's own keys are sorted (content, isError, structuredContent); the value keeps
    // the member order of the record it came from, in the text item as in structuredContent.
    const std::string encoded =
        wire::encodeJson(tool.value, wire::JsonStyle{0, tool.orderedLevels});
    return "{\"content\":" + wire::compactJson(json::array{textContent(encoded)}) +
           ",\"isError\":false,\"structuredContent\":" + encoded + "}";
}

McpServer::ToolValue McpServer::runTool(const std::string& name, const json::object& args,
                                        std::string_view argsText) {
    // The extension's replies pass on as it wrote them; params taken from the client's
    // arguments go to the extension as the client wrote them.
    auto backendText = [&](const std::string& method, std::string_view params) {
        auto reply = runner_.invokeText(method, params);
        checkedReply(reply.object);
        return ToolValue{std::move(reply.object), false, 0, wire::compactJsonText(reply.text)};
    };
    auto backendTool = [&](const std::string& method, const json::object& params) {
        return backendText(method, wire::compactJson(params));
    };
    auto actionTool = [&](const std::string& action, std::vector<std::string> actionArgs) {
        return ToolValue{runAction(runner_, action, actionArgs).response};
    };
    auto tabArgs = [&]() {
        std::vector<std::string> a;
        if (auto tab = optionalIntArg(args, "tab_id")) {
            a.push_back("--tab-id=" + std::to_string(*tab));
        }
        return a;
    };
    if (name == "ping") {
        return backendTool("ping", {});
    }
    if (name == "info") {
        return backendTool("getInfo", {});
    }
    if (name == "tabs") {
        return backendTool("getTabs", {});
    }
    if (name == "user_tabs") {
        return backendTool("getUserTabs", {});
    }
    if (name == "turn_ended") {
        return backendTool("turnEnded", {});
    }
    if (name == "history") {
        json::object params{{"query", optionalText(args, "query")}};
        params["limit"] = optionalIntArg(args, "limit").value_or(100);
        for (const char* key : {"from", "to"}) {
            const std::string v = optionalText(args, key);
            if (!v.empty()) {
                params[key] = v;
            }
        }
        return backendTool("getUserHistory", std::move(params));
    }
    if (name == "open_tab") {
        std::vector<std::string> a;
        const std::string url = optionalText(args, "url");
        if (!url.empty()) {
            a = {"--url", url};
        }
        return actionTool("open-tab", a);
    }
    if (name == "claim_tab") {
        const std::int64_t tab = requiredIntArg(args, "tab_id");
        auto result = backendTool("claimUserTab", {{"tabId", tab}});
        runner_.currentTabID = tab; // reached only when the claim succeeded
        return result;
    }
    if (name == "navigate") {
        auto a = tabArgs();
        a.push_back("--url");
        a.push_back(requiredStringArg(args, "url"));
        return actionTool("navigate", a);
    }
    if (name == "wait_load") {
        auto a = tabArgs();
        const std::string state = optionalText(args, "state");
        if (!state.empty()) {
            a.push_back("--state");
            a.push_back(state);
        }
        return actionTool("wait-load", a);
    }
    if (name == "page_info") {
        return actionTool("page-info", tabArgs());
    }
    if (name == "cdp") {
        // The action "cdp", with the command's params passed on as text.
        const auto tab = optionalIntArg(args, "tab_id");
        const std::string method = requiredStringArg(args, "method");
        const std::string params = objectArgText(args, argsText, "params");
        if (!tab && runner_.currentTabID <= 0) {
            throw Error("action requires --tab-id or a previous open-tab/claim-tab action");
        }
        const std::int64_t target = tab ? *tab : runner_.currentTabID;
        runner_.attach(target);
        return backendText("executeCdp", R"({"commandParams":)" + params + R"(,"method":)" +
                                             wire::quoteJsonString(method) +
                                             R"(,"target":{"tabId":)" + std::to_string(target) +
                                             "}}");
    }
    if (name == "move_mouse") {
        auto a = tabArgs();
        const double x = requiredFloatArg(args, "x");
        const double y = requiredFloatArg(args, "y");
        a.push_back(shortestNumber(x));
        a.push_back(shortestNumber(y));
        return actionTool("move-mouse", a);
    }
    if (name == "finalize_tabs") {
        return backendText("finalizeTabs",
                           R"({"keep":)" + arrayArgText(args, argsText, "keep") + "}");
    }
    if (name == "name_session") {
        return backendTool("nameSession", {{"name", requiredStringArg(args, "name")}});
    }
    if (name == "call") {
        const std::string method = requiredStringArg(args, "method");
        return backendText(method, objectArgText(args, argsText, "params"));
    }
    if (name == "run_action_plan") {
        const std::string script = requiredStringArg(args, "script");
        // The plan's output is a record (steps, currentTabId) of step records.
        return {runActionPlan(runner_, script).toJson(), false, 2};
    }
    static const std::set<std::string> pageTools{
        "snapshot",  "screenshot",    "click",  "hover",         "fill",
        "press_key", "select_option", "scroll", "handle_dialog", "upload_file"};
    if (!pageTools.count(name)) {
        throw Error("unknown tool: " + name);
    }
    std::int64_t tab = 0;
    if (name == "upload_file") {
        const std::string selector = requiredStringArg(args, "selector");
        const auto files = requiredStringArrayArg(args, "files");
        const bool drop = optionalBool(args, "drop");
        if (auto t = optionalIntArg(args, "tab_id")) {
            tab = *t;
        } else if (runner_.currentTabID > 0) {
            tab = runner_.currentTabID;
        } else {
            throw Error("action requires --tab-id or a previous open-tab/claim-tab action");
        }
        return {uploadFiles(runner_, tab, selector, files, drop), false};
    }
    if (auto t = optionalIntArg(args, "tab_id")) {
        tab = *t;
    } else if (runner_.currentTabID > 0) {
        tab = runner_.currentTabID;
    } else {
        throw Error("action requires --tab-id or a previous open-tab/claim-tab action");
    }
    if (name == "snapshot") {
        return {json::array{textContent(pageSnapshot(runner_, tab))}, true};
    }
    if (name == "screenshot") {
        const auto shot = pageScreenshot(runner_, tab, optionalBool(args, "full_page"));
        return {
            json::array{
                json::object{{"type", "image"}, {"data", shot.data}, {"mimeType", "image/jpeg"}},
                textContent(shot.note + "\nPage: " + shot.title + "\nURL: " + shot.url)},
            true};
    }
    if (name == "click") {
        const std::string ref = requiredStringArg(args, "ref");
        return {clickRef(runner_, tab, ref, optionalText(args, "button"),
                         optionalBool(args, "double_click")),
                false};
    }
    if (name == "hover") {
        return {hoverRef(runner_, tab, requiredStringArg(args, "ref")), false};
    }
    if (name == "fill") {
        const std::string ref = requiredStringArg(args, "ref");
        const auto* text = arg(args, "text");
        if (!text || !text->is_string()) {
            throw Error("text is required");
        }
        return {fillRef(runner_, tab, ref, std::string(text->get_string()),
                        optionalBool(args, "submit")),
                false};
    }
    if (name == "press_key") {
        const std::string key = requiredStringArg(args, "key");
        return {pressKeyOn(runner_, tab, optionalText(args, "ref"), key), false};
    }
    if (name == "select_option") {
        const std::string ref = requiredStringArg(args, "ref");
        return {selectOptions(runner_, tab, ref, requiredStringArrayArg(args, "values")), false};
    }
    if (name == "scroll") {
        double amount = 0;
        if (const auto* a = arg(args, "amount"); a && a->is_number()) {
            amount = a->to_number<double>();
        }
        const std::string direction = requiredStringArg(args, "direction");
        return {scrollPage(runner_, tab, optionalText(args, "ref"), direction, amount), false};
    }
    // handle_dialog
    const auto* accept = arg(args, "accept");
    if (!accept || !accept->is_bool()) {
        throw Error("accept is required");
    }
    return {handleDialog(runner_, tab, accept->get_bool(), optionalText(args, "prompt_text")),
            false};
}

} // namespace torvane::browser
