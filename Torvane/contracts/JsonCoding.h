#pragma once
// Reading and writing values as JSON (Boost.JSON underneath).
//
// Every codable type T has a specialisation of Codec<T> with
//   static void write(const T& value, boost::json::value& out);
//   static T read(const boost::json::value& in, CodingPath& path);   // throws DecodingError
// Records and enumerations add theirs where they are declared; the two entry points
// below are what the rest of the app calls.

#include <boost/json.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torvane::contracts {

// The keys and list positions from the root of the decoded value down to the failing one.
class CodingPath {
public:
    using Step = std::variant<std::string, std::size_t>;

    void push(Step step) { steps_.push_back(std::move(step)); }
    void pop() { steps_.pop_back(); }
    const std::vector<Step>& steps() const { return steps_; }
    // "chats[3].title"; empty for the root.
    std::string text() const;

private:
    std::vector<Step> steps_;
};

// Keeps one step on the path for the scope of a nested read.
class PathScope {
public:
    PathScope(CodingPath& path, CodingPath::Step step)
        : path_(path) {
        path_.push(std::move(step));
    }
    ~PathScope() { path_.pop(); }
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

private:
    CodingPath& path_;
};

class DecodingError : public std::exception {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    DecodingError(Kind kind, std::vector<CodingPath::Step> path, std::string description);

    Kind kind() const { return kind_; }
    const std::vector<CodingPath::Step>& codingPath() const { return path_; }
    std::string pathText() const;
    const std::string& description() const { return description_; }
    // The kind, the path and the description in one readable line.
    const char* what() const noexcept override { return message_.c_str(); }

    static DecodingError keyNotFound(const CodingPath& path, std::string_view key);
    static DecodingError valueNotFound(const CodingPath& path, std::string_view expected);
    static DecodingError typeMismatch(const CodingPath& path, std::string_view expected,
                                      const boost::json::value& found);
    static DecodingError dataCorrupted(const CodingPath& path, std::string description);

private:
    Kind kind_;
    std::vector<CodingPath::Step> path_;
    std::string description_;
    std::string message_;
};

// A failure to write (a number that is not finite).
class EncodingError : public std::exception {
public:
    explicit EncodingError(std::string message)
        : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

template <class T, class Enable = void>
struct Codec; // no default: a type is codable only when it says how

template <class T>
concept Codable = requires(const T& v, boost::json::value& out, const boost::json::value& in,
                           CodingPath& path) {
    Codec<T>::write(v, out);
    { Codec<T>::read(in, path) } -> std::same_as<T>;
};

// Entry points.
template <Codable T>
boost::json::value encode(const T& value) {
    boost::json::value out;
    Codec<T>::write(value, out);
    return out;
}

template <Codable T>
T decode(const boost::json::value& in) {
    CodingPath path;
    return Codec<T>::read(in, path);
}

// Compact JSON text of a value.
template <Codable T>
std::string encodeText(const T& value) {
    return boost::json::serialize(encode(value));
}

// Parses the text (failing with dataCorrupted when it is not JSON) and decodes T from it.
boost::json::value parseText(std::string_view text);
template <Codable T>
T decodeText(std::string_view text) {
    return decode<T>(parseText(text));
}

// ---- built-in kinds --------------------------------------------------------

template <>
struct Codec<bool> {
    static void write(bool v, boost::json::value& out) { out = v; }
    static bool read(const boost::json::value& in, CodingPath& path);
};

// Integers stay exact: 64-bit values are never passed through a double.
template <>
struct Codec<std::int64_t> {
    static void write(std::int64_t v, boost::json::value& out) { out = v; }
    static std::int64_t read(const boost::json::value& in, CodingPath& path);
};

template <>
struct Codec<int> {
    static void write(int v, boost::json::value& out) { out = static_cast<std::int64_t>(v); }
    static int read(const boost::json::value& in, CodingPath& path);
};

template <>
struct Codec<double> {
    static void write(double v, boost::json::value& out);
    static double read(const boost::json::value& in, CodingPath& path);
};

// Text is UTF-8.
template <>
struct Codec<std::string> {
    static void write(const std::string& v, boost::json::value& out) { out = v; }
    static std::string read(const boost::json::value& in, CodingPath& path);
};

// An absent optional is left out by the record that holds it; on its own it writes null.
template <class T>
struct Codec<std::optional<T>> {
    static void write(const std::optional<T>& v, boost::json::value& out) {
        if (v) {
            Codec<T>::write(*v, out);
        } else {
            out = nullptr;
        }
    }
    static std::optional<T> read(const boost::json::value& in, CodingPath& path) {
        if (in.is_null()) {
            return std::nullopt;
        }
        return Codec<T>::read(in, path);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static void write(const std::vector<T>& v, boost::json::value& out) {
        auto& arr = out.emplace_array();
        arr.reserve(v.size());
        for (const auto& e : v) {
            Codec<T>::write(e, arr.emplace_back(nullptr));
        }
    }
    static std::vector<T> read(const boost::json::value& in, CodingPath& path) {
        const auto* arr = in.if_array();
        if (!arr) {
            if (in.is_null()) {
                throw DecodingError::valueNotFound(path, "array");
            }
            throw DecodingError::typeMismatch(path, "array", in);
        }
        std::vector<T> result;
        result.reserve(arr->size());
        for (std::size_t i = 0; i < arr->size(); ++i) {
            PathScope scope(path, i);
            const auto& e = (*arr)[i];
            if (e.is_null()) {
                throw DecodingError::valueNotFound(path, "element");
            }
            result.push_back(Codec<T>::read(e, path));
        }
        return result;
    }
};

template <class T>
struct Codec<std::map<std::string, T>> {
    static void write(const std::map<std::string, T>& v, boost::json::value& out) {
        auto& obj = out.emplace_object();
        for (const auto& [k, e] : v) {
            Codec<T>::write(e, obj[k]);
        }
    }
    static std::map<std::string, T> read(const boost::json::value& in, CodingPath& path) {
        const auto* obj = in.if_object();
        if (!obj) {
            if (in.is_null()) {
                throw DecodingError::valueNotFound(path, "object");
            }
            throw DecodingError::typeMismatch(path, "object", in);
        }
        std::map<std::string, T> result;
        for (const auto& kv : *obj) {
            std::string key(kv.key());
            PathScope scope(path, key);
            if (kv.value().is_null()) {
                throw DecodingError::valueNotFound(path, "value");
            }
            result.insert_or_assign(std::move(key), Codec<T>::read(kv.value(), path));
        }
        return result;
    }
};

// The value itself, for holders of untyped JSON.
template <>
struct Codec<boost::json::value> {
    static void write(const boost::json::value& v, boost::json::value& out) { out = v; }
    static boost::json::value read(const boost::json::value& in, CodingPath&) { return in; }
};

} // namespace torvane::contracts
