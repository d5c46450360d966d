#include "cmd/torvane-browser/BackendClient.h"

#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/ExtensionStorage.h"
#include "internal/host/ActiveSocketRecord.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::browser {

namespace fs = std::filesystem;
using wire::Error;

namespace {

using std::chrono::milliseconds;

Duration minDuration(Duration a, Duration b) {
    return a < b ? a : b;
}

wire::Clock::time_point deadlineAfter(Duration timeout) {
    return wire::Clock::now() + timeout;
}

const json::object* metadataOf(const json::object& reply) {
    const auto* result = reply.if_contains("result");
    if (!result || !result->is_object()) {
        return nullptr;
    }
    const auto* metadata = result->get_object().if_contains("metadata");
    return metadata && metadata->is_object() ? &metadata->get_object() : nullptr;
}

std::string textOf(const json::object* o, std::string_view key) {
    if (!o) {
        return {};
    }
    const auto* v = o->if_contains(key);
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

bool equalFold(const std::string& a, const std::string& b) {
    return toLowerAscii(a) == toLowerAscii(b);
}

Error joinedError(const std::string& prefix, const std::vector<std::string>& causes,
                  std::error_code code = {}, wire::ErrorKind kind = wire::ErrorKind::Other) {
    return Error(prefix + ": " + wire::joinErrors(causes), kind, code);
}

} // namespace

std::int64_t unixNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string ConnectedProfileInfo::label() const {
    std::string name = BrowserName.empty() ? Browser : BrowserName;
    if (!BrowserInstance.empty()) {
        name += "/" + BrowserInstance;
    }
    if (!DisplayName.empty() && !Directory.empty()) {
        return trimSpace(name + " " + Directory + " (" + DisplayName + ")");
    }
    if (!Directory.empty()) {
        return trimSpace(name + " " + Directory);
    }
    if (!DisplayName.empty()) {
        return trimSpace(name + " " + DisplayName);
    }
    if (!name.empty()) {
        return name;
    }
    if (!InstanceID.empty()) {
        return "instance " + InstanceID;
    }
    return "unknown";
}

void applySessionDefaults(json::object& params, const std::string& sessionID) {
    const std::string session = sessionID.empty() ? "torvane-cli" : sessionID;
    if (!params.contains("session_id")) {
        params["session_id"] = session;
    }
    if (!params.contains("turn_id")) {
        params["turn_id"] = session + "-" + std::to_string(unixNanos());
    }
}

json::object readResponseForID(wire::Conn& conn, const std::string& id) {
    return readReplyForID(conn, id).object;
}

BackendReply readReplyForID(wire::Conn& conn, const std::string& id) {
    for (;;) {
        std::string text = conn.readFrame(wire::kMaxFrameSize);
        json::object frame = wire::parseJsonObject(text);
        const auto* got = frame.if_contains("id");
        if (got && got->is_string() && got->get_string() == id) {
            return {std::move(text), std::move(frame)};
        }
    }
}

std::optional<Error> responseError(const json::object& reply) {
    const auto* error = reply.if_contains("error");
    if (!error || error->is_null()) {
        return std::nullopt;
    }
    if (const auto* o = error->if_object()) {
        if (const auto* m = o->if_contains("message");
            m && m->is_string() && !m->get_string().empty()) {
            return Error(std::string(m->get_string()));
        }
    }
    return Error("browser backend returned an error: " + wire::defaultText(*error));
}

BackendReply exchangeWithProfile(const std::string& socketPath, const std::string& socketDir,
                                 const std::string& browser, const std::string& profile,
                                 const std::string& method, std::string_view paramsText,
                                 Duration timeout) {
    auto conn = dialBrowserSocketForProfile(socketPath, socketDir, browser, profile, timeout);
    conn->setDeadline(deadlineAfter(timeout));
    // The members in the order the encoder sorts them into.
    conn->writeFrame(R"({"id":"cli-1","jsonrpc":"2.0","method":)" + wire::quoteJsonString(method) +
                     R"(,"params":)" + std::string(paramsText) + "}");
    return readReplyForID(*conn, "cli-1");
}

json::object invokeWithProfile(const std::string& socketPath, const std::string& socketDir,
                               const std::string& browser, const std::string& profile,
                               const std::string& method, json::object params, Duration timeout) {
    applySessionDefaults(params, "torvane-cli");
    return exchangeWithProfile(socketPath, socketDir, browser, profile, method,
                               wire::compactJson(params), timeout)
        .object;
}

json::object invokeWithOptions(const SocketOptions& options, const std::string& method,
                               json::object params) {
    applySessionDefaults(params, options.sessionID);
    return invokeWithProfile(options.socketPath, options.socketDir, options.browser,
                             options.profile, method, std::move(params), options.timeout);
}

void attachTab(const SocketOptions& options, std::int64_t tabID) {
    json::object params;
    params["tabId"] = tabID;
    const auto reply = invokeWithOptions(options, "attach", std::move(params));
    if (auto error = responseError(reply)) {
        throw *error;
    }
}

std::unique_ptr<wire::Conn> dialBrowserSocketForProfile(const std::string& socketPath,
                                                        const std::string& socketDir,
                                                        const std::string& browser,
                                                        const std::string& profile,
                                                        Duration timeout) {
    if (trimSpace(browser).empty() && trimSpace(profile).empty()) {
        return dialBrowserSocket(socketPath, socketDir, timeout);
    }
    if (!socketPath.empty()) {
        auto conn = wire::Conn::dial(socketPath, timeout);
        ProfileMatch match;
        try {
            match = verifySocketMatchesProfile(*conn, browser, profile, timeout);
        } catch (const Error& e) {
            conn->close();
            throw e.wrap("could not verify profile of socket " + socketPath);
        }
        if (!match.matches) {
            conn->close();
            throw Error("socket " + socketPath + " belongs to " + match.profile.label() +
                        "; adjust --browser/--profile or omit --socket to auto-route");
        }
        return conn;
    }
    return pickSocketForProfile(socketDir, browser, profile, timeout).conn;
}

std::unique_ptr<wire::Conn> dialBrowserSocket(const std::string& socketPath,
                                              const std::string& socketDir, Duration timeout) {
    if (!socketPath.empty()) {
        return wire::Conn::dial(socketPath, timeout);
    }
    host::checkPrivateFolder(host::socketDirOrDefault(socketDir));
    host::ActiveSocketRecord record;
    try {
        record = host::readActiveSocketRecord(socketDir);
    } catch (const Error& recordError) {
        try {
            return scanSocketDir(socketDir, "", timeout);
        } catch (const Error& scanError) {
            throw joinedError("socket not provided and active socket registry is unavailable; no "
                              "connectable socket found by scanning",
                              {recordError.what(), scanError.what()}, scanError.code(),
                              scanError.kind());
        }
    }
    try {
        return wire::Conn::dial(record.socketPath, timeout);
    } catch (const Error& dialError) {
        if (!isStaleSocketError(dialError)) {
            throw dialError.wrap("connect to active socket " + wire::quote(record.socketPath));
        }
        try {
            host::removeActiveSocketRecord(socketDir, record.socketPath);
        } catch (const Error&) {
        }
        removeSocketPathIfInDir(socketDir, record.socketPath);
        try {
            return scanSocketDir(socketDir, record.socketPath, timeout);
        } catch (const Error& scanError) {
            throw joinedError("active socket registry points to unavailable socket " +
                                  wire::quote(record.socketPath) +
                                  "; removed stale registry entry; no connectable socket found "
                                  "by scanning",
                              {dialError.what(), scanError.what()}, dialError.code(),
                              scanError.kind());
        }
    }
}

std::vector<SocketCandidate> listSocketCandidates(const std::string& socketDir) {
    const std::string dir = host::socketDirOrDefault(socketDir);
    host::checkPrivateFolder(dir);
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        const std::error_code ec(errno, std::generic_category());
        if (ec == std::errc::no_such_file_or_directory) {
            return {};
        }
        throw wire::systemError("open " + dir, ec);
    }
    std::vector<SocketCandidate> out;
    while (dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < 5 || name.substr(name.size() - 5) != ".sock") {
            continue;
        }
        const std::string path = (fs::path(dir) / name).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            continue;
        }
        const auto mtime = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(st.st_mtim.tv_sec) +
                std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
        out.push_back({path, mtime});
    }
    ::closedir(d);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        if (a.modTime != b.modTime) {
            return a.modTime > b.modTime;
        }
        return a.path > b.path;
    });
    return out;
}

std::unique_ptr<wire::Conn> scanSocketDir(const std::string& socketDir, const std::string& skip,
                                          Duration timeout) {
    const std::string dir = host::socketDirOrDefault(socketDir);
    const auto candidates = listSocketCandidates(socketDir);
    if (candidates.empty()) {
        throw Error("no socket files in " + wire::quote(dir), wire::ErrorKind::NotConnected);
    }
    const Duration perSocket = minDuration(timeout, milliseconds(500));
    std::vector<std::string> failures;
    std::optional<Error> lastStale;
    for (const auto& c : candidates) {
        if (c.path == skip) {
            continue;
        }
        try {
            auto conn = wire::Conn::dial(c.path, perSocket);
            repairActiveSocketRecord(socketDir, c.path, c.modTime);
            cleanupStaleSocketCandidates(socketDir, candidates, c.path, perSocket);
            return conn;
        } catch (const Error& e) {
            if (isStaleSocketError(e)) {
                removeSocketPathIfInDir(socketDir, c.path);
                lastStale = e;
            } else {
                failures.push_back(e.wrap("connect to socket " + wire::quote(c.path)).what());
            }
        }
    }
    if (!failures.empty()) {
        throw Error(wire::joinErrors(failures));
    }
    // Only sockets nobody listens on: no host is running.
    if (lastStale) {
        throw Error(lastStale->what(), wire::ErrorKind::NotConnected, lastStale->code());
    }
    throw Error("no socket files in " + wire::quote(dir) + " after filtering",
                wire::ErrorKind::NotConnected);
}

void cleanupStaleSocketCandidates(const std::string& socketDir,
                                  const std::vector<SocketCandidate>& candidates,
                                  const std::string& keep, Duration timeout) {
    const Duration perSocket = minDuration(timeout, milliseconds(100));
    for (const auto& c : candidates) {
        if (c.path == keep) {
            continue;
        }
        try {
            wire::Conn::dial(c.path, perSocket)->close();
        } catch (const Error& e) {
            if (isStaleSocketError(e)) {
                removeSocketPathIfInDir(socketDir, c.path);
            }
        }
    }
}

void repairActiveSocketRecord(const std::string& socketDir, const std::string& socketPath,
                              std::chrono::system_clock::time_point modTime) {
    try {
        host::writeActiveSocketRecord(
            socketDir,
            host::ActiveSocketRecord{
                socketPath, 0, std::chrono::time_point_cast<std::chrono::nanoseconds>(modTime)});
    } catch (const std::exception&) {
    }
}

bool isStaleSocketError(const Error& error) {
    return error.code() == std::errc::no_such_file_or_directory ||
           error.code() == std::errc::connection_refused;
}

void removeSocketPathIfInDir(const std::string& socketDir, const std::string& socketPath) {
    std::error_code ec;
    const fs::path dir = fs::absolute(host::socketDirOrDefault(socketDir), ec).lexically_normal();
    if (ec) {
        return;
    }
    const fs::path path = fs::absolute(socketPath, ec).lexically_normal();
    if (ec) {
        return;
    }
    const fs::path rel = path.lexically_relative(dir);
    const std::string r = rel.string();
    if (r.empty() || r == "." || r == ".." || r.rfind("../", 0) == 0 || rel.has_parent_path() ||
        r.size() < 5 || r.substr(r.size() - 5) != ".sock") {
        return;
    }
    // Only socket files are ever removed, never a file that merely has the suffix.
    host::removeSocketFile(path.string());
}

json::object getInfoOverConn(wire::Conn& conn, Duration timeout) {
    struct ClearDeadline {
        wire::Conn& c;
        ~ClearDeadline() { c.setDeadline(std::nullopt); }
    } clear{conn};
    conn.setDeadline(deadlineAfter(timeout));
    json::object params;
    applySessionDefaults(params, "torvane-cli");
    const std::string id = "cli-profile-" + std::to_string(unixNanos());
    json::object request;
    request["jsonrpc"] = "2.0";
    request["id"] = id;
    request["method"] = "getInfo";
    request["params"] = std::move(params);
    conn.writeJSON(request);
    return readResponseForID(conn, id);
}

ConnectedProfileInfo connectedProfileFromInfo(const std::string& socketPath,
                                              const json::object& reply) {
    ConnectedProfileInfo info;
    info.SocketPath = socketPath;
    const auto* metadata = metadataOf(reply);
    info.ExtensionID = textOf(metadata, "extensionId");
    info.InstanceID = textOf(metadata, "extensionInstanceId");
    info.LastUsed = textOf(metadata, "lastFocusedAt");
    if (auto resolved = resolveProfileForInstanceID(info.ExtensionID, info.InstanceID)) {
        info.Browser = resolved->browserID;
        info.BrowserName = resolved->browserName;
        info.BrowserInstance = resolved->instance;
        info.Directory = resolved->directory;
        info.DisplayName = resolved->displayName;
        info.Target =
            browserProfileTarget(resolved->browserID, resolved->instance, resolved->directory);
    }
    return info;
}

bool browserSelectorMatches(const std::string& selector, const ConnectedProfileInfo& p) {
    const std::string s = trimSpace(selector);
    if (s.empty()) {
        return true;
    }
    for (const auto* field : {&p.Browser, &p.BrowserName, &p.BrowserInstance, &p.Target}) {
        if (!field->empty() && equalFold(s, *field)) {
            return true;
        }
    }
    return p.Browser.empty() && p.Target.empty() && equalFold(s, "chrome");
}

bool profileSelectorMatches(const std::string& selector, const ConnectedProfileInfo& p) {
    const std::string s = trimSpace(selector);
    if (s.empty()) {
        return true;
    }
    for (const auto* field : {&p.Directory, &p.DisplayName, &p.InstanceID}) {
        if (!field->empty() && equalFold(s, *field)) {
            return true;
        }
    }
    return false;
}

std::string profileMatchHint(const std::vector<ConnectedProfileInfo>& profiles) {
    if (profiles.empty()) {
        return "no Chrome host was reachable; open Chrome on the desired profile and retry";
    }
    std::string out = "currently connected: ";
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += profiles[i].label();
    }
    return out;
}

ProfileMatch verifySocketMatchesProfile(wire::Conn& conn, const std::string& browser,
                                        const std::string& profile, Duration timeout) {
    const auto reply = getInfoOverConn(conn, timeout);
    ProfileMatch match;
    match.profile = connectedProfileFromInfo("", reply);
    match.matches = browserSelectorMatches(browser, match.profile) &&
                    profileSelectorMatches(profile, match.profile);
    return match;
}

PickedSocket pickSocketForProfile(const std::string& socketDir, const std::string& browser,
                                  const std::string& profile, Duration timeout) {
    const auto candidates = listSocketCandidates(socketDir);
    if (candidates.empty()) {
        throw Error("no Torvane Browser socket found; open Chrome with the desired profile "
                    "(`torvane-browser profiles` lists installed profiles)");
    }
    const Duration perSocket = minDuration(timeout, milliseconds(800));
    PickedSocket picked;
    std::vector<std::string> failures;
    for (const auto& c : candidates) {
        std::unique_ptr<wire::Conn> conn;
        try {
            conn = wire::Conn::dial(c.path, perSocket);
        } catch (const Error& e) {
            if (isStaleSocketError(e)) {
                removeSocketPathIfInDir(socketDir, c.path);
            } else {
                failures.push_back(e.wrap("connect to socket " + wire::quote(c.path)).what());
            }
            continue;
        }
        json::object reply;
        try {
            reply = getInfoOverConn(*conn, perSocket);
        } catch (const Error&) {
            conn->close();
            continue;
        }
        auto info = connectedProfileFromInfo(c.path, reply);
        picked.seen.push_back(info);
        if (browserSelectorMatches(browser, info) && profileSelectorMatches(profile, info)) {
            repairActiveSocketRecord(socketDir, c.path, c.modTime);
            picked.conn = std::move(conn);
            picked.chosen = info;
            return picked;
        }
        conn->close();
    }
    if (!failures.empty()) {
        throw Error(wire::joinErrors(failures));
    }
    throw Error("no running Torvane Browser host matched --browser " + wire::quote(browser) +
                " --profile " + wire::quote(profile) + "; " + profileMatchHint(picked.seen));
}

std::optional<Duration> parseDuration(const std::string& text) {
    std::string s = text;
    if (s.empty()) {
        return std::nullopt;
    }
    bool negative = false;
    if (s[0] == '-' || s[0] == '+') {
        negative = s[0] == '-';
        s = s.substr(1);
    }
    if (s == "0") {
        return Duration(0);
    }
    if (s.empty()) {
        return std::nullopt;
    }
    long double total = 0;
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.')) {
            ++i;
        }
        if (i == start) {
            return std::nullopt;
        }
        const std::string number = s.substr(start, i - start);
        if (number == "." || std::count(number.begin(), number.end(), '.') > 1) {
            return std::nullopt;
        }
        const std::size_t unitStart = i;
        while (i < s.size() && !std::isdigit(static_cast<unsigned char>(s[i])) && s[i] != '.') {
            ++i;
        }
        const std::string unit = s.substr(unitStart, i - unitStart);
        long double scale = 0;
        if (unit == "ns") {
            scale = 1;
        } else if (unit == "us" || unit == "\xC2\xB5s" || unit == "\xCE\xBCs") {
            scale = 1e3;
        } else if (unit == "ms") {
            scale = 1e6;
        } else if (unit == "s") {
            scale = 1e9;
        } else if (unit == "m") {
            scale = 60e9;
        } else if (unit == "h") {
            scale = 3600e9;
        } else {
            return std::nullopt;
        }
        total += std::stold(number) * scale;
    }
    if (total > 9.2e18L) {
        return std::nullopt;
    }
    const auto ns = static_cast<std::int64_t>(std::llround(total));
    return Duration(negative ? -ns : ns);
}

namespace {

// "." and the digits of `fraction` (of `digits` places) without trailing zeros; empty for 0.
std::string fractionText(std::uint64_t fraction, int digits) {
    if (fraction == 0) {
        return {};
    }
    std::string text = std::to_string(fraction);
    text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
    while (text.back() == '0') {
        text.pop_back();
    }
    return "." + text;
}

} // namespace

std::string durationText(Duration duration) {
    const std::int64_t n = duration.count();
    const std::string sign = n < 0 ? "-" : "";
    const std::uint64_t u =
        n < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    if (u == 0) {
        return "0s";
    }
    if (u < 1000) {
        return sign + std::to_string(u) + "ns";
    }
    if (u < 1000000) {
        return sign + std::to_string(u / 1000) + fractionText(u % 1000, 3) + "\u00b5s";
    }
    if (u < 1000000000) {
        return sign + std::to_string(u / 1000000) + fractionText(u % 1000000, 6) + "ms";
    }
    const std::uint64_t seconds = u / 1000000000;
    std::string out = std::to_string(seconds % 60) + fractionText(u % 1000000000, 9) + "s";
    const std::uint64_t minutes = seconds / 60;
    if (minutes > 0) {
        out = std::to_string(minutes % 60) + "m" + out;
        if (minutes / 60 > 0) {
            out = std::to_string(minutes / 60) + "h" + out;
        }
    }
    return sign + out;
}

void addSocketFlags(CLI::App& command, SocketOptions& options,
                    const std::string& defaultSessionID) {
    options.socketDir = host::kDefaultSocketDir;
    options.timeout = std::chrono::seconds(10);
    options.sessionID = defaultSessionID;
    command.add_option("--socket", options.socketPath, "torvane-browser Unix socket path");
    command
        .add_option("--socket-dir", options.socketDir,
                    "directory containing active socket registry")
        ->capture_default_str();
    command
        .add_option_function<std::string>(
            "--timeout",
            [&options](const std::string& text) {
                auto d = parseDuration(text);
                if (!d) {
                    throw CLI::ValidationError("--timeout",
                                               "invalid duration " + wire::quote(text));
                }
                options.timeout = *d;
            },
            "request timeout")
        ->default_str("10s");
    command
        .add_option("--session-id", options.sessionID,
                    "browser session id used for tab grouping and cleanup")
        ->capture_default_str();
    command.add_option(
        "--browser", options.browser,
        "browser selector (chrome, chrome-beta, chromium, bitbrowser, or display name)");
    command.add_option("--profile", options.profile,
                       "profile selector (directory such as Default or \"Profile 1\", or display "
                       "name)");
}

void writeJSONTo(std::ostream& out, const json::value& value, int orderedLevels) {
    out << wire::indentedJson(value, orderedLevels);
    out.flush();
}

} // namespace torvane::browser
