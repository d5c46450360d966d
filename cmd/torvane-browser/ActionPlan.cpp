#include "cmd/torvane-browser/ActionPlan.h"

#include "cmd/torvane-browser/AXOutline.h"
#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/PageActions.h"
#include "cmd/torvane-browser/Upload.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace torvane::browser {

using wire::Error;

namespace {

std::optional<std::int64_t> parseInt(const std::string& text) {
    std::int64_t n = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') {
        ++first;
    }
    auto [ptr, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || ptr != last || first == last) {
        return std::nullopt;
    }
    return n;
}

// A decimal number; a leading "+" is allowed, as for integers.
std::optional<double> parseFloat(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+' && last - first > 1 && first[1] != '-') {
        ++first;
    }
    double d = 0;
    auto [ptr, ec] = std::from_chars(first, last, d);
    if (ec != std::errc() || ptr != last || first == last) {
        return std::nullopt;
    }
    return d;
}

bool hasFlag(const std::vector<std::string>& args, const std::string& flag) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if ((args[i] == flag && i + 1 < args.size()) || args[i].rfind(flag + "=", 0) == 0) {
            return true;
        }
    }
    return false;
}

// The flag as an integer; nullopt when absent. A value that is not an integer is an error
// rather than silently ignored.
std::optional<std::int64_t> intFlag(const std::vector<std::string>& args, const std::string& flag) {
    if (!hasFlag(args, flag)) {
        return std::nullopt;
    }
    const std::string value = stringFlag(args, flag);
    auto n = parseInt(value);
    if (!n) {
        throw Error(flag + " must be an integer, not " + wire::quote(value));
    }
    return n;
}

std::string firstStringArg(const std::vector<std::string>& args, const std::string& flag) {
    std::string v = stringFlag(args, flag);
    if (!v.empty()) {
        return v;
    }
    auto pos = positionalArgs(args);
    return pos.empty() ? std::string() : pos[0];
}

std::string stringFlagOrPositional(const std::vector<std::string>& args, const std::string& flag,
                                   std::size_t index) {
    std::string v = stringFlag(args, flag);
    if (!v.empty()) {
        return v;
    }
    auto pos = positionalArgs(args);
    return index < pos.size() ? pos[index] : std::string();
}

std::int64_t firstIntArg(const std::vector<std::string>& args, const std::string& flag) {
    if (auto n = intFlag(args, flag)) {
        return *n;
    }
    auto pos = positionalArgs(args);
    if (pos.empty()) {
        throw Error("missing integer argument");
    }
    auto n = parseInt(pos[0]);
    if (!n) {
        throw Error("strconv.ParseInt: parsing " + wire::quote(pos[0]) + ": invalid syntax");
    }
    return *n;
}

std::vector<std::string> removeSwitch(std::vector<std::string> args, const std::string& word,
                                      bool& present) {
    present = false;
    std::vector<std::string> out;
    for (auto& a : args) {
        if (a == word) {
            present = true;
        } else {
            out.push_back(std::move(a));
        }
    }
    return out;
}

json::object parseObjectParam(const std::string& text, const std::string& prefix) {
    try {
        json::value v = wire::parseJson(text);
        if (v.is_null()) {
            return {};
        }
        if (!v.is_object()) {
            throw Error("cannot decode JSON " + wire::jsonKindName(v) + " as an object");
        }
        return v.get_object();
    } catch (const Error& e) {
        throw e.wrap(prefix);
    }
}

json::object executeCdp(ActionRunner& runner, std::int64_t tab, const std::string& method,
                        json::object params) {
    return runner.invoke("executeCdp", json::object{{"target", {{"tabId", tab}}},
                                                    {"method", method},
                                                    {"commandParams", std::move(params)}});
}

ActionResult backend(ActionRunner& runner, const std::string& method, json::object params = {}) {
    const auto reply = runner.invoke(method, std::move(params));
    checkedReply(reply);
    return {reply, runner.currentTabID};
}

ActionResult runOpenTabAction(ActionRunner& runner, const std::vector<std::string>& args) {
    const std::string url = firstStringArg(args, "--url");
    const auto reply = checkedReply(runner.invoke("createTab", {}));
    const auto* result = reply.if_contains("result");
    const auto id = result && result->is_object()
                        ? wholeNumber(result->get_object().if_contains("id"))
                        : std::nullopt;
    if (!id) {
        throw Error("createTab response did not include numeric tab id");
    }
    runner.currentTabID = *id;
    json::object out{{"tab", *result}};
    if (!url.empty()) {
        runner.attach(*id);
        const auto nav = checkedReply(executeCdp(runner, *id, "Page.navigate", {{"url", url}}));
        out["navigate"] = nav.contains("result") ? nav.at("result") : json::value(nullptr);
    }
    return {json::object{{"result", out}}, *id};
}

ActionResult runWaitLoadAction(ActionRunner& runner, const std::vector<std::string>& args) {
    const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
    std::string state = firstStringArg(args, "--state");
    if (state.empty()) {
        state = "load";
    }
    if (state != "load" && state != "domcontentloaded") {
        throw Error("unsupported load state " + wire::quote(state));
    }
    runner.attach(tab);
    checkedReply(executeCdp(runner, tab, "Page.enable", {}));
    const auto deadline = runner.now() + runner.options.timeout;
    std::string value;
    for (;;) {
        const auto reply = checkedReply(
            executeCdp(runner, tab, "Runtime.evaluate",
                       {{"expression", "document.readyState"}, {"returnByValue", true}}));
        value.clear();
        if (const auto* r = reply.if_contains("result"); r && r->is_object()) {
            if (const auto* inner = r->get_object().if_contains("result"); inner) {
                value = wire::textMember(*inner, "value");
            }
        }
        if (value == "complete" || (value == "interactive" && state == "domcontentloaded")) {
            break;
        }
        if (runner.now() > deadline) {
            throw Error("timed out waiting for " + state + " in tab " + std::to_string(tab));
        }
        runner.sleep(std::chrono::milliseconds(100));
    }
    return {json::object{{"result", {{"readyState", value}}}}, tab};
}

ActionResult runPageAction(ActionRunner& runner, const std::string& action,
                           std::vector<std::string> args) {
    bool doubleClick = false, submit = false, fullPage = false;
    args = removeSwitch(std::move(args), "--double", doubleClick);
    args = removeSwitch(std::move(args), "--submit", submit);
    args = removeSwitch(std::move(args), "--full-page", fullPage);
    const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
    const auto pos = positionalArgs(args);
    auto require = [&](std::size_t count, const char* words) {
        if (pos.size() < count) {
            throw Error(action + " requires " + words);
        }
    };
    json::value response;
    if (action == "snapshot") {
        response = json::object{{"result", {{"snapshot", pageSnapshot(runner, tab)}}}};
    } else if (action == "screenshot") {
        response =
            screenshotResponse(pageScreenshot(runner, tab, fullPage), stringFlag(args, "--output"));
    } else if (action == "click") {
        require(1, "a ref");
        response = clickRef(runner, tab, pos[0], stringFlag(args, "--button"), doubleClick);
    } else if (action == "hover") {
        require(1, "a ref");
        response = hoverRef(runner, tab, pos[0]);
    } else if (action == "fill") {
        require(2, "a ref and text");
        response = fillRef(runner, tab, pos[0], pos[1], submit);
    } else if (action == "press-key") {
        require(1, "a key");
        response = pressKeyOn(runner, tab, stringFlag(args, "--ref"), pos[0]);
    } else if (action == "select-option") {
        require(2, "a ref and at least one value");
        response = selectOptions(runner, tab, pos[0], {pos.begin() + 1, pos.end()});
    } else if (action == "scroll") {
        double amount = 1;
        if (hasFlag(args, "--amount")) {
            const std::string a = stringFlag(args, "--amount");
            auto n = parseFloat(a);
            if (!n) {
                throw Error("scroll --amount must be a number: strconv.ParseFloat: parsing " +
                            wire::quote(a) + ": invalid syntax");
            }
            amount = *n;
        }
        require(1, "a direction");
        response = scrollPage(runner, tab, stringFlag(args, "--ref"), pos[0], amount);
    } else if (action == "handle-dialog") {
        require(1, "accept or dismiss");
        if (pos[0] != "accept" && pos[0] != "dismiss") {
            throw Error("handle-dialog requires accept or dismiss");
        }
        response = handleDialog(runner, tab, pos[0] == "accept", stringFlag(args, "--prompt-text"));
    }
    return {response, tab};
}

} // namespace

const json::object& checkedReply(const json::object& reply) {
    if (auto error = responseError(reply)) {
        throw *error;
    }
    return reply;
}

std::string stringFlag(const std::vector<std::string>& args, const std::string& flag) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == flag && i + 1 < args.size()) {
            return args[i + 1];
        }
        if (args[i].rfind(flag + "=", 0) == 0) {
            return args[i].substr(flag.size() + 1);
        }
    }
    return {};
}

std::vector<std::string> positionalArgs(const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            if (args[i].find('=') == std::string::npos) {
                ++i;
            }
            continue;
        }
        out.push_back(args[i]);
    }
    return out;
}

std::int64_t tabIDArgOrCurrent(const std::vector<std::string>& args, std::int64_t current) {
    if (auto tab = intFlag(args, "--tab-id")) {
        return *tab;
    }
    if (current > 0) {
        return current;
    }
    throw Error("action requires --tab-id or a previous open-tab/claim-tab action");
}

std::vector<std::string> splitActionFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    char quote = 0;
    bool escape = false;
    for (std::size_t i = 0; i < line.size();) {
        // Whole UTF-8 sequences move as one character.
        std::size_t w = 1;
        const auto b = static_cast<unsigned char>(line[i]);
        if (b >= 0xF0) {
            w = 4;
        } else if (b >= 0xE0) {
            w = 3;
        } else if (b >= 0xC0) {
            w = 2;
        }
        w = std::min(w, line.size() - i);
        const std::string ch = line.substr(i, w);
        i += w;
        if (escape) {
            field += ch;
            escape = false;
            continue;
        }
        if (ch == "\\") {
            escape = true;
            continue;
        }
        if (quote) {
            if (ch[0] == quote && w == 1) {
                quote = 0;
            } else {
                field += ch;
            }
            continue;
        }
        if (ch == "\"" || ch == "'") {
            quote = ch[0];
            continue;
        }
        if (ch == "#" && field.empty()) {
            break;
        }
        if (ch == " " || ch == "\t") {
            if (!field.empty()) {
                fields.push_back(std::move(field));
                field.clear();
            }
            continue;
        }
        field += ch;
    }
    if (escape) {
        throw Error("unterminated escape");
    }
    if (quote) {
        throw Error("unterminated quote");
    }
    if (!field.empty()) {
        fields.push_back(std::move(field));
    }
    return fields;
}

std::vector<ActionLine> parseActionScript(const std::string& script) {
    std::vector<ActionLine> lines;
    int number = 0;
    std::size_t start = 0;
    while (start <= script.size()) {
        const auto end = script.find('\n', start);
        const std::string raw =
            script.substr(start, end == std::string::npos ? std::string::npos : end - start);
        ++number;
        const std::string line = trimSpace(raw);
        if (!line.empty() && line[0] != '#') {
            std::vector<std::string> fields;
            try {
                fields = splitActionFields(line);
            } catch (const Error& e) {
                throw e.wrap("line " + std::to_string(number));
            }
            if (!fields.empty()) {
                lines.push_back({number, std::move(fields)});
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

ActionResult runAction(ActionRunner& runner, const std::string& action,
                       const std::vector<std::string>& args) {
    if (action == "ping" || action == "info" || action == "tabs" || action == "user-tabs" ||
        action == "turn-ended") {
        static const std::map<std::string, std::string> methods{{"ping", "ping"},
                                                                {"info", "getInfo"},
                                                                {"tabs", "getTabs"},
                                                                {"user-tabs", "getUserTabs"},
                                                                {"turn-ended", "turnEnded"}};
        return backend(runner, methods.at(action));
    }
    if (action == "history") {
        json::object params{{"query", firstStringArg(args, "--query")}};
        params["limit"] = intFlag(args, "--limit").value_or(100);
        for (const char* key : {"from", "to"}) {
            const std::string v = stringFlag(args, std::string("--") + key);
            if (!v.empty()) {
                params[key] = v;
            }
        }
        return backend(runner, "getUserHistory", std::move(params));
    }
    if (action == "call") {
        const std::string method = stringFlagOrPositional(args, "--method", 0);
        if (method.empty()) {
            throw Error("call requires a method");
        }
        std::string text = stringFlagOrPositional(args, "--params", 1);
        if (text.empty()) {
            text = "{}";
        }
        return backend(runner, method, parseObjectParam(text, "call params must be a JSON object"));
    }
    if (action == "open-tab") {
        return runOpenTabAction(runner, args);
    }
    if (action == "claim-tab") {
        std::int64_t tab = 0;
        try {
            tab = firstIntArg(args, "--tab-id");
        } catch (const Error& e) {
            throw e.wrap("claim-tab requires tab id");
        }
        const auto reply = runner.invoke("claimUserTab", json::object{{"tabId", tab}});
        // Only a successful claim makes the tab current.
        checkedReply(reply);
        runner.currentTabID = tab;
        return {reply, tab};
    }
    if (action == "navigate") {
        const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
        const std::string url = firstStringArg(args, "--url");
        if (url.empty()) {
            throw Error("navigate requires a URL");
        }
        runner.attach(tab);
        return {checkedReply(executeCdp(runner, tab, "Page.navigate", {{"url", url}})),
                runner.currentTabID};
    }
    if (action == "wait-load") {
        return runWaitLoadAction(runner, args);
    }
    if (action == "page-info") {
        const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
        runner.attach(tab);
        return {checkedReply(executeCdp(
                    runner, tab, "Runtime.evaluate",
                    {{"expression", "({ title: document.title ?? \"\", url: location.href, "
                                    "readyState: document.readyState, text: "
                                    "document.body?.innerText ?? \"\" })"},
                     {"returnByValue", true}})),
                tab};
    }
    if (action == "cdp") {
        const std::string method = stringFlagOrPositional(args, "--method", 0);
        if (method.empty()) {
            throw Error("cdp requires a method");
        }
        std::string text = stringFlagOrPositional(args, "--params", 1);
        if (text.empty()) {
            text = "{}";
        }
        auto params = parseObjectParam(text, "cdp params must be a JSON object");
        const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
        runner.attach(tab);
        return {checkedReply(executeCdp(runner, tab, method, std::move(params))),
                runner.currentTabID};
    }
    if (action == "move-mouse") {
        const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
        const auto pos = positionalArgs(args);
        if (pos.size() < 2) {
            throw Error("move-mouse requires x and y");
        }
        const auto x = parseFloat(pos[0]);
        if (!x) {
            throw Error("move-mouse x must be numeric: strconv.ParseFloat: parsing " +
                        wire::quote(pos[0]) + ": invalid syntax");
        }
        const auto y = parseFloat(pos[1]);
        if (!y) {
            throw Error("move-mouse y must be numeric: strconv.ParseFloat: parsing " +
                        wire::quote(pos[1]) + ": invalid syntax");
        }
        return backend(runner, "moveMouse",
                       {{"tabId", tab}, {"x", *x}, {"y", *y}, {"waitForArrival", true}});
    }
    if (action == "wait-file-chooser") {
        const std::int64_t tab = tabIDArgOrCurrent(args, runner.currentTabID);
        return backend(runner, "waitForFileChooser",
                       {{"tabId", tab},
                        {"timeoutMs", std::chrono::duration_cast<std::chrono::milliseconds>(
                                          runner.options.timeout)
                                          .count()}});
    }
    if (action == "set-file-chooser-files") {
        auto pos = positionalArgs(args);
        std::string id = stringFlag(args, "--file-chooser-id");
        if (id.empty() && !pos.empty()) {
            id = pos[0];
            pos.erase(pos.begin());
        }
        if (id.empty()) {
            throw Error("set-file-chooser-files requires file chooser id");
        }
        if (pos.empty()) {
            throw Error("set-file-chooser-files requires at least one file");
        }
        json::array files;
        for (auto& p : pos) {
            files.emplace_back(p);
        }
        return backend(runner, "setFileChooserFiles",
                       {{"fileChooserId", id}, {"files", std::move(files)}});
    }
    if (action == "finalize-tabs") {
        std::string text = firstStringArg(args, "--keep");
        if (text.empty()) {
            text = "[]";
        }
        json::value keep;
        try {
            keep = wire::parseJson(text);
            if (!keep.is_array()) {
                throw Error("cannot decode JSON " + wire::jsonKindName(keep) + " as an array");
            }
        } catch (const Error& e) {
            throw e.wrap("finalize-tabs keep must be a JSON array");
        }
        return backend(runner, "finalizeTabs", {{"keep", keep}});
    }
    if (action == "name-session") {
        if (args.empty()) {
            throw Error("name-session requires a name");
        }
        std::string name;
        for (const auto& a : args) {
            name += (name.empty() ? "" : " ") + a;
        }
        return backend(runner, "nameSession", {{"name", name}});
    }
    if (action == "upload-file") {
        bool drop = false;
        const auto rest = removeSwitch(args, "--drop", drop);
        const std::int64_t tab = tabIDArgOrCurrent(rest, runner.currentTabID);
        const auto pos = positionalArgs(rest);
        if (pos.size() < 2) {
            throw Error("upload-file requires a selector and at least one file");
        }
        return {uploadFiles(runner, tab, pos[0], {pos.begin() + 1, pos.end()}, drop), tab};
    }
    static const std::set<std::string> pageActions{"snapshot",      "screenshot", "click",
                                                   "hover",         "fill",       "press-key",
                                                   "select-option", "scroll",     "handle-dialog"};
    if (pageActions.count(action)) {
        return runPageAction(runner, action, args);
    }
    throw Error("unsupported action " + wire::quote(action));
}

ActionRunOutput runActionPlan(ActionRunner& runner, const std::string& script) {
    const auto lines = parseActionScript(script);
    ActionRunOutput out;
    for (const auto& line : lines) {
        const std::vector<std::string> args(line.fields.begin() + 1, line.fields.end());
        try {
            auto result = runAction(runner, line.fields[0], args);
            out.steps.push_back({line.number, line.fields[0], result.tabID, result.response});
        } catch (const Error& e) {
            throw e.wrap("line " + std::to_string(line.number));
        }
    }
    out.currentTabID = runner.currentTabID;
    return out;
}

json::object ActionRunOutput::toJson() const {
    json::array list;
    for (const auto& s : steps) {
        json::object step{{"line", s.line}, {"action", s.action}};
        if (s.tabID != 0) {
            step["tabId"] = s.tabID;
        }
        step["response"] = s.response;
        list.push_back(std::move(step));
    }
    json::object o{{"steps", std::move(list)}};
    if (currentTabID != 0) {
        o["currentTabId"] = currentTabID;
    }
    return o;
}

} // namespace torvane::browser
