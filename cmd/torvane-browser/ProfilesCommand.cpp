#include "cmd/torvane-browser/ProfilesCommand.h"

#include <map>
#include <set>

namespace torvane::browser {

using wire::Error;

ProbeResult probeConnectedProfiles(const std::string& socketDir) {
    ProbeResult out;
    std::vector<SocketCandidate> candidates;
    try {
        candidates = listSocketCandidates(socketDir);
    } catch (const Error&) {
        return out;
    }
    for (const auto& c : candidates) {
        std::unique_ptr<wire::Conn> conn;
        try {
            conn = wire::Conn::dial(c.path, std::chrono::milliseconds(800));
        } catch (const Error&) {
            continue;
        }
        try {
            const auto reply = getInfoOverConn(*conn, std::chrono::milliseconds(800));
            conn->close();
            out.connected.push_back(connectedProfileFromInfo(c.path, reply));
        } catch (const Error& e) {
            conn->close();
            if (e.is(wire::ErrorKind::Timeout)) {
                out.silent.push_back(c.path);
            }
        }
    }
    return out;
}

namespace {

void writeUnlistedHosts(std::ostream& out, const ProbeResult& probe,
                        const std::set<std::string>& listed) {
    for (const auto& h : probe.connected) {
        if (h.InstanceID.empty() || (!h.Target.empty() && listed.count(h.Target))) {
            continue;
        }
        if (!h.Target.empty()) {
            out << "(connected host for an unlisted profile: " << h.label()
                << " socket=" << h.SocketPath << " instance=" << h.InstanceID << ")\n";
        } else {
            out << "(unresolved host: socket=" << h.SocketPath << " instance=" << h.InstanceID
                << ")\n";
        }
    }
    for (const auto& s : probe.silent) {
        out << "(host not answering: socket=" << s << ")\n";
    }
}

std::string pad(const std::string& s, std::size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

} // namespace

void renderProfilesList(std::ostream& out, const std::vector<InstalledChromeProfile>& profiles,
                        const ProbeResult& probe, bool connected, bool asJson) {
    std::map<std::string, const ConnectedProfileInfo*> byTarget;
    for (const auto& h : probe.connected) {
        if (!h.Target.empty()) {
            byTarget[h.Target] = &h;
        }
    }
    std::set<std::string> listed;
    for (const auto& p : profiles) {
        listed.insert(p.Target);
    }
    if (asJson) {
        json::array rows;
        for (const auto& p : profiles) {
            json::object row = p.toJson();
            if (connected) {
                if (auto it = byTarget.find(p.Target); it != byTarget.end()) {
                    row["connected"] = true;
                    if (!it->second->SocketPath.empty()) {
                        row["socketPath"] = it->second->SocketPath;
                    }
                    if (!it->second->InstanceID.empty()) {
                        row["instanceId"] = it->second->InstanceID;
                    }
                    if (!it->second->LastUsed.empty()) {
                        row["lastUsed"] = it->second->LastUsed;
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        if (connected) {
            for (const auto& h : probe.connected) {
                if (h.InstanceID.empty() || (!h.Target.empty() && listed.count(h.Target))) {
                    continue;
                }
                InstalledChromeProfile p;
                p.Browser = h.Browser;
                p.BrowserName = h.BrowserName;
                if (p.Browser.empty()) {
                    if (!profiles.empty()) {
                        p.Browser = "unknown";
                    } else {
                        p.Browser = "chrome";
                        p.BrowserName = "Google Chrome";
                    }
                }
                p.BrowserInstance = h.BrowserInstance;
                p.Target = h.Target;
                p.Directory = h.Directory;
                p.DisplayName = h.DisplayName;
                p.ExtensionID = h.ExtensionID;
                json::object row = p.toJson();
                row["connected"] = true;
                if (!h.SocketPath.empty()) {
                    row["socketPath"] = h.SocketPath;
                }
                row["instanceId"] = h.InstanceID;
                if (!h.LastUsed.empty()) {
                    row["lastUsed"] = h.LastUsed;
                }
                rows.push_back(std::move(row));
            }
            for (const auto& s : probe.silent) {
                rows.push_back(json::object{{"socketPath", s}, {"answering", false}});
            }
        }
        writeJSONTo(out, rows, 2);
        return;
    }
    if (profiles.empty()) {
        out << "No browser profiles with the Torvane Browser extension were detected.\n";
        out << "Install the extension in at least one browser profile or run `torvane-browser "
               "setup`.\n";
        if (connected) {
            writeUnlistedHosts(out, probe, listed);
        }
        return;
    }
    std::size_t w1 = 7, w2 = 9, w3 = 12;
    for (const auto& p : profiles) {
        w1 = std::max(w1, p.browserLabel().size());
        w2 = std::max(w2, p.Directory.size());
        w3 =
            std::max(w3, (p.DisplayName.empty() ? std::string("(unnamed)") : p.DisplayName).size());
    }
    if (connected) {
        out << pad("BROWSER", w1) << "  " << pad("DIRECTORY", w2) << "  " << pad("DISPLAY NAME", w3)
            << "  " << pad("VERSION", 7) << "  CONNECTED\n";
    } else {
        out << pad("BROWSER", w1) << "  " << pad("DIRECTORY", w2) << "  " << pad("DISPLAY NAME", w3)
            << "  VERSION\n";
    }
    for (const auto& p : profiles) {
        const std::string name = p.DisplayName.empty() ? "(unnamed)" : p.DisplayName;
        out << pad(p.browserLabel(), w1) << "  " << pad(p.Directory, w2) << "  " << pad(name, w3)
            << "  ";
        if (connected) {
            out << pad(p.Version, 7) << "  " << (byTarget.count(p.Target) ? "yes" : "-") << "\n";
        } else {
            out << p.Version << "\n";
        }
    }
    if (connected) {
        writeUnlistedHosts(out, probe, listed);
    }
}

} // namespace torvane::browser
