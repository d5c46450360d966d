#include "cmd/torvane-browser/PageSession.h"

#include "internal/wire/JsonMembers.h"

#include <cmath>
#include <thread>

namespace torvane::browser {

using wire::Error;
using wire::ErrorKind;

namespace {

const json::object* objectAt(const json::object& o, std::string_view key) {
    const auto* v = o.if_contains(key);
    return v ? v->if_object() : nullptr;
}

} // namespace

std::optional<std::int64_t> wholeNumber(const json::value* v) {
    if (!v) {
        return std::nullopt;
    }
    if (v->is_int64()) {
        return v->get_int64();
    }
    if (v->is_uint64() && v->get_uint64() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(v->get_uint64());
    }
    if (v->is_double()) {
        const double d = v->get_double();
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18) {
            return static_cast<std::int64_t>(d);
        }
    }
    return std::nullopt;
}

ActionRunner newActionRunner(const std::string& socketPath, const std::string& socketDir,
                             Duration timeout, const std::string& sessionID,
                             const std::string& browser, const std::string& profile) {
    ActionRunner r;
    r.options = SocketOptions{socketPath, socketDir, timeout, sessionID, browser, profile};
    r.sessionID = sessionID.empty() ? "torvane-cli" : sessionID;
    r.turnID = r.sessionID + "-" + std::to_string(unixNanos());
    r.now = [] { return std::chrono::steady_clock::now(); };
    r.sleep = [](Duration d) { std::this_thread::sleep_for(d); };
    return r;
}

json::object ActionRunner::invoke(const std::string& method, std::optional<json::object> params) {
    json::object p = params ? std::move(*params) : json::object{};
    p["session_id"] = sessionID;
    p["turn_id"] = turnID;
    return invokeWithProfile(options.socketPath, options.socketDir, options.browser,
                             options.profile, method, std::move(p), options.timeout);
}

BackendReply ActionRunner::invokeText(const std::string& method, std::string_view paramsText) {
    std::string params =
        wire::withJsonMember(paramsText, "session_id", wire::quoteJsonString(sessionID));
    params = wire::withJsonMember(params, "turn_id", wire::quoteJsonString(turnID));
    return exchangeWithProfile(options.socketPath, options.socketDir, options.browser,
                               options.profile, method, params, options.timeout);
}

void ActionRunner::attach(std::int64_t tabID) {
    const auto reply = invoke("attach", json::object{{"tabId", tabID}});
    if (auto error = responseError(reply)) {
        throw *error;
    }
}

CdpSession::CdpSession(ActionRunner& r, std::int64_t tab, std::unique_ptr<wire::Conn> conn)
    : runner(r)
    , tabID(tab)
    , conn_(std::move(conn)) {}

std::unique_ptr<CdpSession> CdpSession::open(ActionRunner& runner, std::int64_t tabID) {
    const auto& o = runner.options;
    auto conn =
        dialBrowserSocketForProfile(o.socketPath, o.socketDir, o.browser, o.profile, o.timeout);
    return std::unique_ptr<CdpSession>(new CdpSession(runner, tabID, std::move(conn)));
}

void CdpSession::close() {
    if (conn_) {
        conn_->close();
    }
}

std::string CdpSession::write(const std::string& method, const json::object& params,
                              Duration timeout) {
    if (stopOnDialog && dialog) {
        throw dialogOpened();
    }
    const std::string id = "cdp-" + std::to_string(++nextID_);
    json::object p;
    p["target"] = json::object{{"tabId", tabID}};
    p["method"] = method;
    p["commandParams"] = params;
    p["session_id"] = runner.sessionID;
    p["turn_id"] = runner.turnID;
    if (timeout.count() > 0) {
        p["timeoutMs"] = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    }
    json::object frame;
    frame["jsonrpc"] = "2.0";
    frame["id"] = id;
    frame["method"] = "executeCdp";
    frame["params"] = std::move(p);
    conn_->setDeadline(wire::Clock::now() + runner.options.timeout);
    conn_->writeJSON(frame);
    return id;
}

json::object CdpSession::read() {
    json::object frame = wire::parseJsonObject(conn_->readFrame(wire::kMaxFrameSize));
    const auto* method = frame.if_contains("method");
    if (method && method->is_string() && method->get_string() == "onCDPEvent") {
        const auto* params = objectAt(frame, "params");
        const auto* source = params ? objectAt(*params, "source") : nullptr;
        const auto tab = source ? wholeNumber(source->if_contains("tabId")) : std::nullopt;
        if (tab && *tab == tabID) {
            const std::string event = wire::textMember(*params, "method");
            const auto* eventParams = objectAt(*params, "params");
            const json::object p = eventParams ? *eventParams : json::object{};
            if (event == "Page.fileChooserOpened") {
                fileChooser = p;
            } else if (event == "Page.javascriptDialogOpening") {
                dialog = p;
            }
        }
    }
    return frame;
}

std::optional<json::object> CdpSession::send(const std::string& method, const json::object& params,
                                             Duration timeout) {
    const std::string id = write(method, params, timeout);
    for (;;) {
        json::object frame = read();
        const auto* got = frame.if_contains("id");
        if (got && got->is_string() && got->get_string() == id) {
            if (auto error = responseError(frame)) {
                throw error->wrap(method);
            }
            if (auto* result = frame.if_contains("result"); result && result->is_object()) {
                return std::move(result->get_object());
            }
            return std::nullopt;
        }
        if (stopOnDialog && dialog) {
            throw dialogOpened();
        }
    }
}

wire::Error CdpSession::dialogOpened() {
    runner.dialogs[tabID] = dialog.value_or(json::object{});
    return describeDialog(runner.dialogs[tabID]);
}

wire::Error describeDialog(const json::object& params) {
    std::string kind = wire::textMember(params, "type");
    if (kind == "beforeunload") {
        kind = "leave-page";
    }
    std::string text = "the page opened a " + kind + " dialog";
    const std::string message = wire::textMember(params, "message");
    if (!message.empty()) {
        text += ": " + wire::quote(message);
    }
    text += ". The page is paused until you call handle_dialog to accept or dismiss it";
    return Error(text, ErrorKind::DialogOpen);
}

json::object remoteObject(const std::optional<json::object>& result) {
    if (!result) {
        return {};
    }
    if (const auto* details = objectAt(*result, "exceptionDetails")) {
        std::string description;
        if (const auto* exception = objectAt(*details, "exception")) {
            description = wire::textMember(*exception, "description");
        }
        if (!description.empty()) {
            std::string first = description.substr(0, description.find('\n'));
            if (first.rfind("Error: ", 0) == 0) {
                first = first.substr(7);
            }
            throw Error(first);
        }
        throw Error("page threw an exception: " + wire::textMember(*details, "text"));
    }
    if (const auto* r = objectAt(*result, "result")) {
        return *r;
    }
    return {};
}

std::unique_ptr<CdpSession> openPage(ActionRunner& runner, std::int64_t tabID) {
    runner.attach(tabID);
    auto session = CdpSession::open(runner, tabID);
    session->stopOnDialog = true;
    std::optional<json::object> probe;
    try {
        probe = session->send(
            "Runtime.evaluate",
            json::object{{"expression", "document.visibilityState"}, {"returnByValue", true}},
            std::chrono::seconds(2));
    } catch (const Error& e) {
        session->close();
        if (auto it = runner.dialogs.find(tabID); it != runner.dialogs.end()) {
            throw describeDialog(it->second);
        }
        if (e.is(ErrorKind::DialogOpen)) {
            throw;
        }
        throw Error("the page is not responding; if it opened a JavaScript dialog, call "
                    "handle_dialog (" +
                        std::string(e.what()) + ")",
                    e.kind(), e.code());
    }
    runner.dialogs.erase(tabID);
    try {
        const auto object = remoteObject(probe);
        if (wire::textMember(object, "value") == "visible") {
            session->visible = true;
        }
    } catch (const Error&) {
    }
    session->send("Page.enable", {});
    return session;
}

CdpSession::Document CdpSession::waitForDocument() {
    const auto deadline = runner.now() + std::chrono::seconds(3);
    json::object value;
    for (;;) {
        const auto object = remoteObject(
            send("Runtime.evaluate",
                 json::object{{"expression",
                               "({ title: document.title, url: location.href, readyState: "
                               "document.readyState, devicePixelRatio: window.devicePixelRatio })"},
                              {"returnByValue", true}}));
        const auto* v = object.if_contains("value");
        value = v && v->is_object() ? v->get_object() : json::object{};
        if (wire::textMember(value, "readyState") == "loading" && runner.now() < deadline) {
            runner.sleep(std::chrono::milliseconds(100));
            continue;
        }
        break;
    }
    Document doc;
    doc.title = wire::textMember(value, "title");
    doc.url = wire::textMember(value, "url");
    if (const auto* dpr = value.if_contains("devicePixelRatio"); dpr && dpr->is_number()) {
        const double d = dpr->to_number<double>();
        if (d > 0) {
            doc.devicePixelRatio = d;
        }
    }
    return doc;
}

json::object CdpSession::callFunction(const std::string& objectID, const std::string& declaration,
                                      const json::array& args, const json::object& extra) {
    json::object params;
    params["objectId"] = objectID;
    params["functionDeclaration"] = declaration;
    json::array arguments;
    for (const auto& a : args) {
        arguments.push_back(json::object{{"value", a}});
    }
    params["arguments"] = std::move(arguments);
    for (const auto& kv : extra) {
        params[kv.key()] = kv.value();
    }
    return remoteObject(send("Runtime.callFunctionOn", params));
}

std::string CdpSession::querySelector(const std::string& selector) {
    const auto object = remoteObject(
        send("Runtime.evaluate",
             json::object{{"expression", "document.querySelector(" +
                                             wire::compactJson(json::string(selector)) + ")"}}));
    const std::string id = wire::textMember(object, "objectId");
    if (id.empty()) {
        throw Error("no element matches selector " + wire::quote(selector));
    }
    return id;
}

json::object CdpSession::waitForFileChooser(Duration duration) {
    conn_->setDeadline(wire::Clock::now() + duration);
    while (!fileChooser) {
        read();
    }
    return *fileChooser;
}

} // namespace torvane::browser
