#pragma once

// A test peer standing where the browser extension stands: it answers the relay's requests
// ("createTab", "attach", "executeCdp", "moveMouse", "getInfo", ...) by driving a headless
// Chromium over its DevTools pipe, and forwards the tabs' DevTools events as "onCDPEvent".

#include "tests/internal/host/Child.h"
#include "tests/internal/host/RunningRelay.h"

#include <cstring>
#include <map>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

namespace torvane::testing {

// Headless Chromium, quiet on the network, with a fresh profile and its DevTools on
// descriptors 3 (commands in) and 4 (replies and events out).
inline std::vector<std::string> pipeChromiumArguments(const std::string& profile) {
    return {"/usr/bin/chromium",
            "--headless",
            "--no-sandbox",
            "--disable-gpu",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--user-data-dir=" + profile,
            "--remote-debugging-pipe",
            "about:blank"};
}

class ChromiumPeer {
public:
    explicit ChromiumPeer(RunningRelay& relay)
        : relay_(relay) {
        // The browser reads commands on descriptor 3 and writes replies and events on 4.
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        const int in = ::fcntl(toBrowser_.read, F_DUPFD_CLOEXEC, 10);
        const int out = ::fcntl(fromBrowser_.write, F_DUPFD_CLOEXEC, 10);
        std::vector<std::string> args = pipeChromiumArguments(profile_.path);
        std::vector<char*> argv;
        for (auto& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        pid_ = spawnTiedToTest(argv[0], argv.data(), environ,
                               {{devnull, 1}, {devnull, 2}, {in, 3}, {out, 4}});
        ::close(devnull);
        ::close(in);
        ::close(out);
        toBrowser_.closeRead();
        fromBrowser_.closeWrite();
        thread_ = std::thread([this] { loop(); });
    }

    ~ChromiumPeer() {
        stop_ = true;
        relay_.relay_->stop();
        if (thread_.joinable()) {
            thread_.join();
        }
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

    bool started() const { return pid_ > 0; }
    // Answers DOM.setFileInputFiles the way an extension without file access does.
    std::atomic<bool> refuseFilePaths{false};
    // Requests the peer saw, by method (for assertions about what reached the extension).
    std::vector<json::object> seen(const std::string& method) {
        std::lock_guard lock(mutex_);
        std::vector<json::object> out;
        for (const auto& r : requests_) {
            if (r.at("method").as_string() == method) {
                out.push_back(r);
            }
        }
        return out;
    }

private:
    struct Pending {
        json::value relayID;
        std::string kind; // "createTab", "attach", "cdp"
        std::int64_t tab = 0;
        // Like the extension, a command with "timeoutMs" is answered with an error when the
        // browser has not answered in time.
        std::optional<std::chrono::steady_clock::time_point> deadline;
    };

    void sendBrowser(const std::string& method, json::object params, Pending pending,
                     const std::string& session = "") {
        json::object msg{{"id", ++browserID_}, {"method", method}, {"params", std::move(params)}};
        if (!session.empty()) {
            msg["sessionId"] = session;
        }
        pending_[browserID_] = std::move(pending);
        std::string text = wire::compactJson(msg);
        text.push_back('\0');
        writeAll(toBrowser_.write, text);
    }

    void reply(const json::value& id, json::value result) {
        relay_.extensionSends(
            wire::compactJson(json::object{{"jsonrpc", "2.0"}, {"id", id}, {"result", result}}));
    }
    void replyError(const json::value& id, const std::string& message) {
        relay_.extensionSends(wire::compactJson(json::object{
            {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", -32000}, {"message", message}}}}));
    }

    static void writeAll(int fd, const std::string& data) {
        std::size_t off = 0;
        while (off < data.size()) {
            const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
            if (n <= 0) {
                return;
            }
            off += static_cast<std::size_t>(n);
        }
    }

    void fromRelay(const json::object& request) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
        }
        const auto* id = request.if_contains("id");
        if (!id) {
            return;
        }
        const std::string method(request.at("method").as_string());
        const json::object params = request.contains("params") && request.at("params").is_object()
                                        ? request.at("params").as_object()
                                        : json::object{};
        const auto tab = wholeTab(params.if_contains("tabId"));
        if (method == "createTab") {
            sendBrowser("Target.createTarget", {{"url", "about:blank"}},
                        {*id, "createTab", 0, std::nullopt});
        } else if (method == "attach") {
            if (!tab || !targets_.count(*tab)) {
                replyError(*id, "No tab with given id");
            } else if (sessions_.count(*tab)) {
                reply(*id, json::object{{"attached", true}});
            } else {
                sendBrowser("Target.attachToTarget",
                            {{"targetId", targets_[*tab]}, {"flatten", true}},
                            {*id, "attach", *tab, std::nullopt});
            }
        } else if (method == "executeCdp") {
            const auto* target = params.if_contains("target");
            const auto t = target && target->is_object()
                               ? wholeTab(target->as_object().if_contains("tabId"))
                               : std::nullopt;
            if (!t || !sessions_.count(*t)) {
                replyError(*id, "Debugger is not attached to the tab");
                return;
            }
            if (refuseFilePaths && params.at("method").as_string() == "DOM.setFileInputFiles") {
                replyError(*id, "Not allowed");
                return;
            }
            const auto* cp = params.if_contains("commandParams");
            Pending p{*id, "cdp", *t, std::nullopt};
            if (const auto ms = wholeTab(params.if_contains("timeoutMs")); ms && *ms > 0) {
                p.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(*ms);
            }
            sendBrowser(std::string(params.at("method").as_string()),
                        cp && cp->is_object() ? cp->as_object() : json::object{}, std::move(p),
                        sessions_[*t]);
        } else if (method == "getInfo") {
            reply(*id,
                  json::object{
                      {"version", "0.1.76"},
                      {"metadata", {{"extensionId", "peer"}, {"extensionInstanceId", "peer-1"}}}});
        } else if (method == "claimUserTab") {
            if (tab && targets_.count(*tab)) {
                reply(*id, json::object{{"claimed", *tab}});
            } else {
                replyError(*id, "No tab with given id");
            }
        } else {
            reply(*id, json::object{});
        }
    }

    static std::optional<std::int64_t> wholeTab(const json::value* v) {
        if (!v || !v->is_number()) {
            return std::nullopt;
        }
        const double d = v->to_number<double>();
        if (d != static_cast<double>(static_cast<std::int64_t>(d))) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(d);
    }

    void fromBrowser(const json::object& msg) {
        if (const auto* id = msg.if_contains("id")) {
            auto it = pending_.find(id->to_number<std::int64_t>());
            if (it == pending_.end()) {
                return;
            }
            Pending p = std::move(it->second);
            pending_.erase(it);
            if (const auto* error = msg.if_contains("error")) {
                replyError(p.relayID, wire::textMember(*error, "message"));
                return;
            }
            const json::value result = msg.contains("result") ? msg.at("result") : json::object{};
            if (p.kind == "createTab") {
                const std::int64_t tab = ++nextTab_;
                targets_[tab] = wire::textMember(result, "targetId");
                reply(p.relayID, json::object{{"id", tab}, {"url", "about:blank"}});
            } else if (p.kind == "attach") {
                sessions_[p.tab] = wire::textMember(result, "sessionId");
                reply(p.relayID, json::object{{"attached", true}});
            } else {
                reply(p.relayID, result);
            }
            return;
        }
        const std::string session = wire::textMember(msg, "sessionId");
        for (const auto& [tab, s] : sessions_) {
            if (s == session && !session.empty()) {
                relay_.extensionSends(wire::compactJson(json::object{
                    {"method", "onCDPEvent"},
                    {"params",
                     {{"source", {{"tabId", tab}}},
                      {"method", msg.at("method")},
                      {"params", msg.contains("params") ? msg.at("params") : json::object{}}}}}));
            }
        }
    }

    void loop() {
        std::string relayBuf, browserBuf;
        char chunk[65536];
        while (!stop_) {
            pollfd fds[2] = {{relay_.extensionIn.fd, POLLIN, 0}, {fromBrowser_.read, POLLIN, 0}};
            const int ready = ::poll(fds, 2, 50);
            const auto now = std::chrono::steady_clock::now();
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->second.deadline && *it->second.deadline <= now) {
                    replyError(it->second.relayID, "timed out waiting for the page");
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
            if (ready <= 0) {
                continue;
            }
            if (fds[0].revents) {
                const ssize_t n = ::read(fds[0].fd, chunk, sizeof chunk);
                if (n <= 0) {
                    return;
                }
                relayBuf.append(chunk, static_cast<std::size_t>(n));
                while (relayBuf.size() >= 4) {
                    const auto len =
                        wire::decodeLength(reinterpret_cast<const unsigned char*>(relayBuf.data()));
                    if (relayBuf.size() < 4 + len) {
                        break;
                    }
                    const std::string payload = relayBuf.substr(4, len);
                    relayBuf.erase(0, 4 + len);
                    try {
                        fromRelay(wire::parseJsonObject(payload));
                    } catch (const std::exception&) {
                    }
                }
            }
            if (fds[1].revents) {
                const ssize_t n = ::read(fds[1].fd, chunk, sizeof chunk);
                if (n <= 0) {
                    return;
                }
                browserBuf.append(chunk, static_cast<std::size_t>(n));
                std::size_t end;
                while ((end = browserBuf.find('\0')) != std::string::npos) {
                    const std::string text = browserBuf.substr(0, end);
                    browserBuf.erase(0, end + 1);
                    try {
                        fromBrowser(wire::parseJsonObject(text));
                    } catch (const std::exception&) {
                    }
                }
            }
        }
    }

    RunningRelay& relay_;
    TempDir profile_;
    Pipe toBrowser_;
    Pipe fromBrowser_;
    pid_t pid_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::int64_t browserID_ = 0;
    std::int64_t nextTab_ = 0;
    std::map<std::int64_t, Pending> pending_;
    std::map<std::int64_t, std::string> targets_;
    std::map<std::int64_t, std::string> sessions_;
    std::mutex mutex_;
    std::vector<json::object> requests_;
};

} // namespace torvane::testing
