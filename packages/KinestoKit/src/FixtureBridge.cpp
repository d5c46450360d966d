#include "KinestoKit/FixtureBridge.h"

#include <boost/json.hpp>
#include <boost/mp11.hpp>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <type_traits>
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

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
void write(const T& v, json::value& out) {
    if constexpr (std::is_same_v<T, bool>) {
        out = v;
    } else if constexpr (std::is_integral_v<T>) {
        out = std::int64_t(v);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!std::isfinite(v)) {
            fail("fixture state: a number that is not finite cannot be written");
        }
        out = double(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = json::string(v);
    } else if constexpr (IsVector<T>::value) {
        json::array a;
        for (auto& e : v) {
            json::value item;
            write(e, item);
            a.push_back(std::move(item));
        }
        out = std::move(a);
    } else {
        json::object o;
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto d) {
                const auto& m = v.*d.pointer;
                using M = std::decay_t<decltype(m)>;
                if constexpr (IsOptional<M>::value) {
                    if (m) {
                        write(*m, o[d.name]);
                    }
                } else {
                    write(m, o[d.name]);
                }
            });
        out = std::move(o);
    }
}

template <class T>
T read(const json::value& in, const std::string& path) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_bool()) {
            fail("fixture state: " + path + " must be a Boolean");
        }
        return in.as_bool();
    } else if constexpr (std::is_integral_v<T>) {
        long long n;
        if (in.is_int64()) {
            n = in.as_int64();
        } else if (in.is_uint64() && in.as_uint64() <= std::uint64_t(INT64_MAX)) {
            n = (long long)in.as_uint64();
        } else if (in.is_double() && std::trunc(in.as_double()) == in.as_double() &&
                   std::fabs(in.as_double()) < 9e15) {
            n = (long long)in.as_double();
        } else {
            fail("fixture state: " + path + " must be an integer");
        }
        if (n < (long long)std::numeric_limits<T>::min() ||
            n > (long long)std::numeric_limits<T>::max()) {
            fail("fixture state: " + path + " is out of range");
        }
        return T(n);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (in.is_int64()) {
            return T(in.as_int64());
        }
        if (in.is_uint64()) {
            return T(in.as_uint64());
        }
        if (in.is_double()) {
            return T(in.as_double());
        }
        fail("fixture state: " + path + " must be a number");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!in.is_string()) {
            fail("fixture state: " + path + " must be a string");
        }
        return std::string(in.as_string());
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) {
            fail("fixture state: " + path + " must be a list");
        }
        T out;
        auto& a = in.as_array();
        for (std::size_t i = 0; i < a.size(); ++i) {
            out.push_back(read<typename T::value_type>(a[i], path + "[" + std::to_string(i) + "]"));
        }
        return out;
    } else {
        if (!in.is_object()) {
            fail("fixture state: " + path + " must be an object");
        }
        auto& o = in.as_object();
        T out{};
        boost::mp11::mp_for_each<boost::describe::describe_members<T, boost::describe::mod_public>>(
            [&](auto d) {
                auto& m = out.*d.pointer;
                using M = std::decay_t<decltype(m)>;
                std::string memberPath = path.empty() ? d.name : path + "." + d.name;
                auto* v = o.if_contains(d.name);
                if constexpr (IsOptional<M>::value) {
                    if (v && !v->is_null()) {
                        m = read<typename M::value_type>(*v, memberPath);
                    }
                } else {
                    if (!v) {
                        fail("fixture state: missing " + memberPath);
                    }
                    m = read<M>(*v, memberPath);
                }
            });
        return out;
    }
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
    return read<FixtureAppState>(v, "");
}

json::value encodeState(const FixtureAppState& s) {
    json::value out;
    write(s, out);
    return out;
}

json::value encodeCommand(const FixtureCommand& c) {
    json::value out;
    write(c, out);
    return out;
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
