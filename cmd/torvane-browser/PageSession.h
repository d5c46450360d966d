#pragma once

#include "cmd/torvane-browser/BackendClient.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The layer through which every page operation reaches a tab: the runner's state across
// operations (connection settings, session and turn ids, current tab, dialogs seen per tab), its
// one-shot backend calls, and the CDP session (one connection to the host per operation) with
// the JavaScript dialog guard.
namespace torvane::browser {

struct ActionRunner {
    SocketOptions options;
    std::string sessionID;
    std::string turnID;
    std::int64_t currentTabID = 0;
    std::map<std::int64_t, json::object> dialogs;
    // The clock that deadlines of polling waits are measured on, and waiting between polls;
    // tests may replace both.
    std::function<std::chrono::steady_clock::time_point()> now;
    std::function<void(Duration)> sleep;

    // One backend request with the runner's session and turn ids; only transport failures
    // throw, the reply is returned whole.
    json::object invoke(const std::string& method, std::optional<json::object> params = {});
    // The same with params given as the text of a JSON object, which goes to the extension
    // byte for byte but for the two ids the runner sets.
    BackendReply invokeText(const std::string& method, std::string_view paramsText);
    // Asks the backend to attach its debugger to the tab; an error reply throws.
    void attach(std::int64_t tabID);
};

ActionRunner newActionRunner(const std::string& socketPath, const std::string& socketDir,
                             Duration timeout, const std::string& sessionID,
                             const std::string& browser, const std::string& profile);

// A whole JSON number as an integer; nullopt for anything else (7.5 included).
std::optional<std::int64_t> wholeNumber(const json::value* value);

class CdpSession {
public:
    static std::unique_ptr<CdpSession> open(ActionRunner& runner, std::int64_t tabID);
    ~CdpSession() { close(); }

    void close();
    std::string write(const std::string& method, const json::object& params, Duration timeout);
    json::object read();
    // Sends one CDP command and waits for its reply; the result object, or nullopt when the
    // result is not an object.
    std::optional<json::object> send(const std::string& method, const json::object& params = {},
                                     Duration timeout = Duration(0));
    wire::Error dialogOpened();

    struct Document {
        std::string title;
        std::string url;
        double devicePixelRatio = 1;
    };
    Document waitForDocument();
    json::object callFunction(const std::string& objectID, const std::string& declaration,
                              const json::array& args, const json::object& extra = {});
    std::string querySelector(const std::string& selector);
    json::object waitForFileChooser(Duration duration);

    ActionRunner& runner;
    std::int64_t tabID;
    bool stopOnDialog = false;
    bool visible = false;
    std::optional<json::object> fileChooser;
    std::optional<json::object> dialog;

private:
    CdpSession(ActionRunner& runner, std::int64_t tabID, std::unique_ptr<wire::Conn> conn);
    std::unique_ptr<wire::Conn> conn_;
    std::int64_t nextID_ = 0;
};

wire::Error describeDialog(const json::object& params);
// Attaches, opens a guarded session, probes the page and enables the Page domain.
std::unique_ptr<CdpSession> openPage(ActionRunner& runner, std::int64_t tabID);
// The remote object of an evaluation result, or the page's exception as an error.
json::object remoteObject(const std::optional<json::object>& result);

} // namespace torvane::browser
