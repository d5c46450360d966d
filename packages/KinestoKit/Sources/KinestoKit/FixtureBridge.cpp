#include "packages/KinestoKit/Sources/KinestoKit/FixtureBridge.h"

#include <boost/json.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace json = boost::json;

namespace kinesto {

FixtureRect FixtureRect::fromRect(double x, double y, double width, double height) {
    // The origin as given; the size as a length, never negative.
    return {x, y, std::fabs(width), std::fabs(height)};
}

namespace FixtureBridge {

namespace {

[[noreturn]] void fail(const std::string& text) {
    throw FixtureBridgeError(text);
}

const json::value& member(const json::object& o, std::string_view key, const std::string& path) {
    auto* v = o.if_contains(key);
    if (!v) {
        fail("fixture state: missing \"" + std::string(key) + "\" in " + path);
    }
    return *v;
}

double readDouble(const json::value& v, const std::string& path) {
    if (v.is_int64()) {
        return double(v.as_int64());
    }
    if (v.is_uint64()) {
        return double(v.as_uint64());
    }
    if (v.is_double()) {
        return v.as_double();
    }
    fail("fixture state: " + path + " must be a number");
}

long long readInt(const json::value& v, const std::string& path, long long lo, long long hi) {
    long long n;
    if (v.is_int64()) {
        n = v.as_int64();
    } else if (v.is_uint64() && v.as_uint64() <= std::uint64_t(hi)) {
        n = (long long)v.as_uint64();
    } else if (v.is_double() && std::trunc(v.as_double()) == v.as_double() &&
               std::fabs(v.as_double()) < 9e15) {
        n = (long long)v.as_double();
    } else {
        fail("fixture state: " + path + " must be an integer");
    }
    if (n < lo || n > hi) {
        fail("fixture state: " + path + " is out of range");
    }
    return n;
}

std::string readString(const json::value& v, const std::string& path) {
    if (!v.is_string()) {
        fail("fixture state: " + path + " must be a string");
    }
    return std::string(v.as_string());
}

template <class T, class F>
std::optional<T> optional(const json::object& o, std::string_view key, F read) {
    auto* v = o.if_contains(key);
    if (!v || v->is_null()) {
        return std::nullopt;
    }
    return read(*v, std::string(key));
}

const json::object& object(const json::value& v, const std::string& path) {
    if (!v.is_object()) {
        fail("fixture state: " + path + " must be an object");
    }
    return v.as_object();
}

FixtureRect readRect(const json::value& v, const std::string& path) {
    auto& o = object(v, path);
    return {readDouble(member(o, "x", path), path + ".x"),
            readDouble(member(o, "y", path), path + ".y"),
            readDouble(member(o, "width", path), path + ".width"),
            readDouble(member(o, "height", path), path + ".height")};
}

json::value writeRect(const FixtureRect& r) {
    for (double v : {r.x, r.y, r.width, r.height}) {
        if (!std::isfinite(v)) {
            fail("fixture state: a rectangle holds a number that is not finite");
        }
    }
    return json::object{{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

// The folder must be a real directory of ours that nobody else can reach.
void checkPrivate(const std::filesystem::path& directory) {
    struct stat st {};
    if (::lstat(directory.c_str(), &st) != 0) {
        fail("fixture state folder " + directory.string() +
             " cannot be read: " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        fail("fixture state folder " + directory.string() + " is not private to this user");
    }
}

} // namespace

std::filesystem::path stateDirectory() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::filesystem::path base;
    if (runtime && *runtime) {
        base = runtime;
    } else {
        std::error_code ec;
        base = std::filesystem::temp_directory_path(ec);
        if (ec) {
            base = "/tmp";
        }
    }
    return base / "kinesto-fixture";
}

std::filesystem::path stateFileURL(const std::filesystem::path& directory) {
    return directory / "state.json";
}

FixtureAppState decodeState(const json::value& v) {
    auto& o = object(v, "state");
    FixtureAppState s;
    s.processIdentifier = optional<std::int32_t>(o, "processIdentifier", [](auto& x, auto p) {
        return std::int32_t(readInt(x, p, INT32_MIN, INT32_MAX));
    });
    s.windowTitle = readString(member(o, "windowTitle", "state"), "windowTitle");
    s.windowBounds = readRect(member(o, "windowBounds", "state"), "windowBounds");
    s.focusedIdentifier = optional<std::string>(o, "focusedIdentifier", readString);
    auto& elements = member(o, "elements", "state");
    if (!elements.is_array()) {
        fail("fixture state: elements must be a list");
    }
    for (std::size_t i = 0; i < elements.as_array().size(); ++i) {
        std::string path = "elements[" + std::to_string(i) + "]";
        auto& eo = object(elements.as_array()[i], path);
        FixtureElementState e;
        e.identifier = readString(member(eo, "identifier", path), path + ".identifier");
        e.index = int(readInt(member(eo, "index", path), path + ".index", INT32_MIN, INT32_MAX));
        e.role = readString(member(eo, "role", path), path + ".role");
        e.title = optional<std::string>(eo, "title", readString);
        e.value = optional<std::string>(eo, "value", readString);
        auto& actions = member(eo, "actions", path);
        if (!actions.is_array()) {
            fail("fixture state: " + path + ".actions must be a list");
        }
        for (auto& a : actions.as_array()) {
            e.actions.push_back(readString(a, path + ".actions"));
        }
        e.frame = readRect(member(eo, "frame", path), path + ".frame");
        s.elements.push_back(std::move(e));
    }
    auto readBool = [](const json::value& x, const std::string& p) {
        if (!x.is_bool()) {
            fail("fixture state: " + p + " must be a Boolean");
        }
        return x.as_bool();
    };
    auto readCount = [](const json::value& x, const std::string& p) {
        return int(readInt(x, p, INT32_MIN, INT32_MAX));
    };
    s.isActive = optional<bool>(o, "isActive", readBool);
    s.isKeyWindow = optional<bool>(o, "isKeyWindow", readBool);
    s.activationLossCount = optional<int>(o, "activationLossCount", readCount);
    s.keyWindowLossCount = optional<int>(o, "keyWindowLossCount", readCount);
    s.selectedText = optional<std::string>(o, "selectedText", readString);
    return s;
}

json::value encodeState(const FixtureAppState& s) {
    json::object o;
    if (s.processIdentifier) {
        o["processIdentifier"] = *s.processIdentifier;
    }
    o["windowTitle"] = s.windowTitle;
    o["windowBounds"] = writeRect(s.windowBounds);
    if (s.focusedIdentifier) {
        o["focusedIdentifier"] = *s.focusedIdentifier;
    }
    json::array elements;
    for (auto& e : s.elements) {
        json::object eo{{"identifier", e.identifier}, {"index", e.index}, {"role", e.role}};
        if (e.title) {
            eo["title"] = *e.title;
        }
        if (e.value) {
            eo["value"] = *e.value;
        }
        json::array actions;
        for (auto& a : e.actions) {
            actions.push_back(json::string(a));
        }
        eo["actions"] = actions;
        eo["frame"] = writeRect(e.frame);
        elements.push_back(eo);
    }
    o["elements"] = elements;
    if (s.isActive) {
        o["isActive"] = *s.isActive;
    }
    if (s.isKeyWindow) {
        o["isKeyWindow"] = *s.isKeyWindow;
    }
    if (s.activationLossCount) {
        o["activationLossCount"] = *s.activationLossCount;
    }
    if (s.keyWindowLossCount) {
        o["keyWindowLossCount"] = *s.keyWindowLossCount;
    }
    if (s.selectedText) {
        o["selectedText"] = *s.selectedText;
    }
    return o;
}

json::value encodeCommand(const FixtureCommand& c) {
    json::object o{{"kind", c.kind}, {"identifier", c.identifier}};
    auto put = [&](const char* key, const auto& v) {
        if (v) {
            o[key] = *v;
        }
    };
    put("value", c.value);
    put("x", c.x);
    put("y", c.y);
    put("toX", c.toX);
    put("toY", c.toY);
    put("direction", c.direction);
    put("pages", c.pages);
    put("selection", c.selection);
    put("prefix", c.prefix);
    put("suffix", c.suffix);
    return o;
}

std::optional<FixtureAppState> readState(const std::filesystem::path& directory,
                                         torvane::platform::Clock& clock) {
    auto file = stateFileURL(directory);
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) {
        return std::nullopt;
    }
    checkPrivate(directory);
    std::string lastError;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) {
            clock.sleep(0.05);
        }
        int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            lastError =
                "fixture state " + file.string() + " cannot be opened: " + std::strerror(errno);
            continue;
        }
        std::string text;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            text.append(buffer, std::size_t(n));
        }
        int readErrno = n < 0 ? errno : 0;
        ::close(fd);
        if (readErrno) {
            lastError =
                "fixture state " + file.string() + " cannot be read: " + std::strerror(readErrno);
            continue;
        }
        boost::system::error_code ec;
        auto value = json::parse(text, ec);
        if (ec) {
            lastError = "fixture state " + file.string() + " is not JSON: " + ec.message();
            continue;
        }
        try {
            return decodeState(value);
        } catch (const FixtureBridgeError& e) {
            lastError = e.what();
        }
    }
    throw FixtureBridgeError(lastError);
}

void writeState(const FixtureAppState& state, const std::filesystem::path& directory) {
    // Encoded first: nothing is written when the state cannot be encoded.
    std::string text = json::serialize(encodeState(state));
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("fixture state folder " + directory.string() +
             " cannot be made: " + std::strerror(errno));
    }
    checkPrivate(directory);
    std::string temp = (directory / ".state.json.XXXXXX").string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        fail("fixture state cannot be written: " + std::string(std::strerror(errno)));
    }
    std::size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            int e = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            fail("fixture state cannot be written: " + std::string(std::strerror(e)));
        }
        written += std::size_t(n);
    }
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed || ::rename(temp.c_str(), stateFileURL(directory).c_str()) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        fail("fixture state cannot be written: " + std::string(std::strerror(e)));
    }
}

} // namespace FixtureBridge

} // namespace kinesto
