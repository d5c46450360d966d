#include "Torvane/insitu/reading/InSituDebug.h"

#include "Torvane/capture/RunningApps.h"
#include "Torvane/core/AppConfiguration.h"
#include "Torvane/insitu/reading/InSituCharacters.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "Torvane/insitu/reading/InSituText.h"
#include "platform/accessibility/SecureText.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/WindowServer.h"
#include "platform/xdg/PrivateFolder.h"

#include <QTimeZone>
#include <algorithm>
#include <boost/json.hpp>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane::insitu::InSituDebug {

namespace ax = platform::ax;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

struct Settings {
    bool developerMode = false;
    std::optional<fs::path> directory;
    std::optional<InSituDesktop> desktop;
};

Settings& settings() {
    static Settings s;
    return s;
}

// ---- printing ----

bool printNumber(double v, std::string& out) {
    if (!std::isfinite(v)) {
        return false;
    }
    if (v == std::trunc(v) && std::abs(v) < 1e15) {
        out += std::to_string(std::int64_t(v));
        return true;
    }
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, v);
    if (error != std::errc()) {
        return false;
    }
    out.append(buffer, end);
    return true;
}

bool printValue(const json::value& v, bool pretty, int depth, std::string& out) {
    auto newline = [&](int d) {
        if (pretty) {
            out += '\n';
            out.append(std::size_t(d) * 2, ' ');
        }
    };
    switch (v.kind()) {
    case json::kind::null:
        out += "null";
        return true;
    case json::kind::bool_:
        out += v.get_bool() ? "true" : "false";
        return true;
    case json::kind::int64:
        out += std::to_string(v.get_int64());
        return true;
    case json::kind::uint64:
        out += std::to_string(v.get_uint64());
        return true;
    case json::kind::double_:
        return printNumber(v.get_double(), out);
    case json::kind::string:
        out += json::serialize(json::value(v.get_string()));
        return true;
    case json::kind::array: {
        const auto& a = v.get_array();
        if (a.empty()) {
            out += "[]";
            return true;
        }
        out += '[';
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i) {
                out += ',';
            }
            newline(depth + 1);
            if (!printValue(a[i], pretty, depth + 1, out)) {
                return false;
            }
        }
        newline(depth);
        out += ']';
        return true;
    }
    case json::kind::object: {
        const auto& o = v.get_object();
        if (o.empty()) {
            out += "{}";
            return true;
        }
        std::vector<const json::key_value_pair*> entries;
        for (const auto& kv : o) {
            entries.push_back(&kv);
        }
        std::sort(entries.begin(), entries.end(),
                  [](auto* a, auto* b) { return a->key() < b->key(); });
        out += '{';
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i) {
                out += ',';
            }
            newline(depth + 1);
            out += json::serialize(json::value(entries[i]->key()));
            out += pretty ? ": " : ":";
            if (!printValue(entries[i]->value(), pretty, depth + 1, out)) {
                return false;
            }
        }
        newline(depth);
        out += '}';
        return true;
    }
    }
    return false;
}

// ---- files ----

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const auto n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

std::optional<fs::path> folder(const fs::path& at) {
    try {
        return platform::xdg::privateFolderAt(at);
    } catch (const platform::xdg::PrivateFolderError&) {
        return std::nullopt;
    }
}

// A new file of the folder named `stem` + ".json", or `stem` + "-2.json" and on while the name
// is taken, so that two dumps of one millisecond keep both.
std::optional<std::pair<std::string, int>> createDump(const fs::path& dir,
                                                      const std::string& stem) {
    for (int n = 1; n <= 100; ++n) {
        const auto name = n == 1 ? stem + ".json" : stem + "-" + std::to_string(n) + ".json";
        try {
            return std::pair{name, platform::xdg::createPrivateFile(dir / name)};
        } catch (const platform::xdg::PrivateFolderError&) {
            struct stat st {};
            if (::lstat((dir / name).c_str(), &st) != 0) {
                return std::nullopt; // not a name that is taken
            }
        }
    }
    return std::nullopt;
}

void prune(const fs::path& dir, std::size_t keep) {
    std::error_code error;
    std::vector<std::string> dumps;
    for (const auto& entry : fs::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".json") {
            dumps.push_back(entry.path().filename().string());
        }
    }
    std::sort(dumps.rbegin(), dumps.rend());
    for (std::size_t i = keep; i < dumps.size(); ++i) {
        fs::remove(dir / dumps[i], error);
    }
}

// The log's second half from its first whole line, written to a new file that replaces it, so
// that no old byte stays behind.
void halve(const fs::path& dir, const fs::path& log) {
    const int in = ::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return;
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        const auto n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        data.append(buffer, std::size_t(n));
    }
    ::close(in);
    const auto line = data.find('\n', data.size() / 2);
    if (line == std::string::npos) {
        return;
    }
    std::random_device random;
    const auto temporary = dir / ("ambient.jsonl." + std::to_string(random()) + ".tmp");
    int out = -1;
    try {
        out = platform::xdg::createPrivateFile(temporary);
    } catch (const platform::xdg::PrivateFolderError&) {
        return;
    }
    const bool written = writeAll(out, data.substr(line + 1));
    ::close(out);
    std::error_code error;
    if (!written) {
        fs::remove(temporary, error);
        return;
    }
    fs::rename(temporary, log, error);
    if (error) {
        fs::remove(temporary, error);
    }
}

// ---- describing ----

double oneDecimal(double v) {
    return std::round(v * 10) / 10;
}

// The element as the GUI thread's connection knows it.
ax::Element here(const ax::Element& e) {
    const auto& d = settings().desktop;
    if (d && d->capture.accessibility) {
        return platform::onConnection(e, *d->capture.accessibility);
    }
    return e;
}

std::optional<std::string> stringOf(const ax::Element& e, std::string_view name) {
    if (!e.backend()) {
        return std::nullopt;
    }
    auto answer = e.backend()->copyAttributeValue(e, name);
    if (auto* s = answer.isOk() ? std::get_if<std::string>(&*answer.value) : nullptr) {
        return *s;
    }
    return std::nullopt;
}

std::optional<ax::Rect> bounds(const ax::Element& e, const ax::Range& range) {
    if (!e.backend()) {
        return std::nullopt;
    }
    auto answer = e.backend()->copyParameterizedAttributeValue(e, "AXBoundsForRange", range);
    if (auto* r = answer.isOk() ? std::get_if<ax::Rect>(&*answer.value) : nullptr) {
        return *r;
    }
    return std::nullopt;
}

json::object node(const ax::Element& e) {
    json::object o;
    o["role"] = stringOf(e, "AXRole").value_or("?");
    o["subrole"] = stringOf(e, "AXSubrole").value_or("");
    o["frame"] = rect(InSituText::readFrame(e).frame);
    return o;
}

json::array screens() {
    json::array out;
    const auto& d = settings().desktop;
    if (!d || !d->screens) {
        return out;
    }
    for (const auto& s : d->screens->screens()) {
        json::object o;
        o["frame"] = rect(s.frame);
        o["scale"] = d->capture.windows ? d->capture.windows->backingScaleFactor(s.frame) : 1.0;
        out.push_back(std::move(o));
    }
    return out;
}

} // namespace

void setDeveloperMode(bool on) {
    settings().developerMode = on;
}

bool developerMode() {
    return settings().developerMode;
}

void setDirectory(fs::path folder) {
    settings().directory = std::move(folder);
}

fs::path directory() {
    if (settings().directory) {
        return *settings().directory;
    }
    static const fs::path standard =
        fs::path(identity::AppConfiguration::defaultApplicationSupportDirectory().toStdString()) /
        "Torvane" / "in-situ-debug";
    return standard;
}

void setDesktop(InSituDesktop desktop) {
    settings().desktop = std::move(desktop);
}

std::string localDateTime(bool file, std::int64_t msecsSinceEpoch, int offset) {
    constexpr std::int64_t day = 86'400'000;
    const std::int64_t local = msecsSinceEpoch + std::int64_t(offset) * 1000;
    // Floored: a moment before the epoch is in a day before it.
    const std::int64_t days = local / day - (local % day < 0 ? 1 : 0);
    const std::int64_t inDay = local - days * day;
    // The toolkit's own calendar turns the day into its date.
    int year = 0, month = 0, dayOfMonth = 0;
    QDate::fromJulianDay(days + 2440588).getDate(&year, &month, &dayOfMonth);
    if (year < 1 || year > 9999) {
        // Years of other than four digits are written as the toolkit writes them.
        return QDateTime::fromMSecsSinceEpoch(local, QTimeZone::utc())
            .toString(file ? QStringLiteral("yyyy-MM-dd'T'HHmmss.zzz")
                           : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))
            .toStdString();
    }
    // Written by hand: the format's parse, once a moment, costs more than the rest of the stamp.
    std::string out;
    out.reserve(23);
    const auto digits = [&out](std::int64_t value, int count) {
        char buffer[4];
        for (int i = count - 1; i >= 0; --i) {
            buffer[i] = char('0' + value % 10);
            value /= 10;
        }
        out.append(buffer, std::size_t(count));
    };
    digits(year, 4);
    out += '-';
    digits(month, 2);
    out += '-';
    digits(dayOfMonth, 2);
    out += 'T';
    digits(inDay / 3'600'000, 2);
    if (!file) {
        out += ':';
    }
    digits(inDay / 60'000 % 60, 2);
    if (!file) {
        out += ':';
    }
    digits(inDay / 1000 % 60, 2);
    out += '.';
    digits(inDay % 1000, 3);
    return out;
}

std::string stamp(bool file, const QDateTime& moment) {
    // A turn into local time asks the C library for the zone again, which reads its file each time.
    const auto local = moment.timeSpec() == Qt::TimeZone ? moment : moment.toLocalTime();
    const int offset = local.offsetFromUtc();
    auto out = localDateTime(file, local.toMSecsSinceEpoch(), offset);
    if (file) {
        return out;
    }
    appendOffset(out, offset, false);
    return out;
}

void appendOffset(std::string& out, int offset, bool colon) {
    const int minutes = std::abs(offset) / 60;
    out += offset < 0 ? '-' : '+';
    out += char('0' + minutes / 60 / 10 % 10);
    out += char('0' + minutes / 60 % 10);
    if (colon) {
        out += ':';
    }
    out += char('0' + minutes % 60 / 10);
    out += char('0' + minutes % 10);
}

std::optional<std::string> print(const json::value& value, bool pretty) {
    std::string out;
    if (!printValue(value, pretty, 0, out)) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> save(const std::string& kind, const std::string& summary,
                                json::object more) {
    if (!developerMode() || kind.empty() || kind.find('/') != std::string::npos) {
        return std::nullopt;
    }
    const auto now = QDateTime::currentDateTime();
    more["kind"] = kind;
    more["summary"] = summary;
    more["time"] = stamp(false, now);
    more["screens"] = screens();
    const auto text = print(more, true);
    if (!text) {
        return std::nullopt;
    }
    return writeNew(directory(), stamp(true, now) + "-" + kind, *text, std::size_t(kept));
}

std::optional<std::string> writeNew(const fs::path& at, const std::string& stem,
                                    const std::string& text, std::size_t keep) {
    if (!developerMode()) {
        return std::nullopt;
    }
    const auto dir = folder(at);
    if (!dir) {
        return std::nullopt;
    }
    auto file = createDump(*dir, stem);
    if (!file) {
        return std::nullopt;
    }
    const bool written = writeAll(file->second, text);
    ::close(file->second);
    if (!written) {
        return std::nullopt;
    }
    prune(*dir, keep);
    return file->first;
}

void note(const std::string& what, json::object more) {
    if (!developerMode()) {
        return;
    }
    more["time"] = stamp(false);
    more["what"] = what;
    auto line = print(more, false);
    if (!line) {
        return;
    }
    *line += '\n';
    const auto dir = folder(directory());
    if (!dir) {
        return;
    }
    const auto log = *dir / "ambient.jsonl";
    const int fd = ::open(log.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            return; // there, but not to be opened: the line is dropped and the log kept
        }
        try {
            const int created = platform::xdg::createPrivateFile(log);
            writeAll(created, *line);
            ::close(created);
        } catch (const platform::xdg::PrivateFolderError&) {
        }
        return;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return;
    }
    const auto before = std::uintmax_t(st.st_size);
    writeAll(fd, *line);
    ::close(fd);
    if (before > ambientLimit) {
        halve(*dir, log);
    }
}

json::value rect(const std::optional<ax::Rect>& r) {
    if (!r) {
        return nullptr;
    }
    return json::array{oneDecimal(r->x), oneDecimal(r->y), oneDecimal(r->width),
                       oneDecimal(r->height)};
}

json::value rects(const std::vector<ax::Rect>& list) {
    json::array out;
    for (const auto& r : list) {
        out.push_back(rect(r));
    }
    return out;
}

json::object element(const ax::Element& element, const std::optional<ax::Range>& range) {
    const auto e = here(element);
    auto o = node(e);
    const bool secure = ax::isSecureTextField(stringOf(e, "AXRole"), stringOf(e, "AXSubrole"));
    const auto value = secure ? std::nullopt : stringOf(e, "AXValue");
    const auto text = QString::fromStdString(value.value_or(""));
    o["text"] = characters::prefix(text, 400).toStdString();
    o["length"] = std::int64_t(text.size());
    if (range && !secure) {
        o["range"] = json::array{range->location, range->length};
        o["rangeBounds"] = rect(bounds(e, *range));
        o["firstCharacter"] = rect(bounds(e, {range->location, 1}));
        o["lastCharacter"] = rect(bounds(e, {range->location + range->length - 1, 1}));
    }
    return o;
}

json::value ancestry(const std::vector<ax::Element>& list) {
    json::array out;
    for (std::size_t i = 0; i < std::min<std::size_t>(40, list.size()); ++i) {
        out.push_back(node(here(list[i])));
    }
    return out;
}

json::object window(const std::optional<InSituWindow>& w) {
    json::object o;
    if (!w) {
        return o;
    }
    const auto& d = settings().desktop;
    std::optional<capture::RunningApp> app;
    if (d) {
        app = capture::runningApplication(w->pid, d->capture);
    }
    o["app"] = app && !app->name.empty() ? app->name : std::string("?");
    o["bundle"] = app && app->bundleIdentifier ? *app->bundleIdentifier : std::string("?");
    o["chromium"] = InSituText::isChromium(w->pid);
    o["id"] = w->id ? json::value(std::uint64_t(*w->id)) : json::value(nullptr);
    o["frameWhenMarked"] = rect(w->frame);
    o["frameNow"] = rect(InSituText::readFrame(here(w->element)).frame);
    json::array listed;
    if (d && d->capture.windows) {
        const auto list = d->capture.windows->windowList(
            platform::windows::onScreenOnly | platform::windows::excludeDesktopElements, 0);
        for (const auto& entry : list.value_or(std::vector<platform::windows::WindowInfo>{})) {
            if (entry.ownerPID != w->pid) {
                continue;
            }
            json::object e;
            e["id"] = std::uint64_t(entry.number.value_or(0));
            e["layer"] = entry.layer.value_or(0);
            e["title"] = entry.name.value_or("");
            e["bounds"] = rect(entry.bounds);
            listed.push_back(std::move(e));
        }
    }
    o["windowServer"] = std::move(listed);
    return o;
}

} // namespace torvane::insitu::InSituDebug
