#pragma once
// Reading and writing values as JSON (Boost.JSON underneath).
//
// Every codable type T has a specialisation of Codec<T> with
//   static void write(const T& value, boost::json::value& out);
//   static T read(const boost::json::value& in, CodingPath& path);   // throws DecodingError
// Records and enumerations add theirs where they are declared; the two entry points
// below are what the rest of the app calls.

#include <boost/container/flat_map.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse_options.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/value.hpp>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace torvane::contracts {

// The keys and list positions from the root of the decoded value down to the one being read.
// While reading, a key step only views the key (of the record's member list, of the JSON being
// read, or a literal), which outlives the read; steps() makes owned copies for a failure to keep.
class CodingPath {
public:
    using Step = std::variant<std::string, std::size_t>;
    using StepView = std::variant<std::string_view, std::size_t>;

    CodingPath() { steps_.reserve(32); }

    void push(StepView step) { steps_.push_back(step); }
    void pop() { steps_.pop_back(); }
    std::size_t depth() const { return steps_.size(); }
    std::vector<Step> steps() const;
    // "chats[3].title"; empty for the root.
    std::string text() const;

private:
    std::vector<StepView> steps_;
};

// Keeps one step on the path for the scope of a nested read. The key must outlive the scope and
// any failure raised in it: a temporary string would leave the path viewing freed bytes, so one
// is refused where it is written.
class PathScope {
public:
    PathScope(CodingPath& path, CodingPath::StepView step)
        : path_(path) {
        path_.push(step);
    }
    template <class Text, class = std::enable_if_t<std::is_same_v<Text, std::string>>>
    PathScope(CodingPath& path, Text&& temporaryKey) = delete;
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

// How deep a decoded value may nest (objects and arrays counted alike). Deep enough for every
// real payload, a knowledge tree hundreds of pages deep included, and shallow enough that the
// recursive readers stay far inside a worker thread's stack.
inline constexpr std::size_t maxNestingDepth = 2000;

// Parser options that go with maxNestingDepth; whoever parses runtime text uses them.
boost::json::parse_options parseOptions();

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

// Compact JSON text of a value. The intermediate JSON lives in one scratch arena, which spares
// a heap allocation per node.
template <Codable T>
std::string encodeText(const T& value) {
    boost::json::monotonic_resource scratch;
    boost::json::value out(&scratch);
    Codec<T>::write(value, out);
    return boost::json::serialize(out);
}

// Parses the text (failing with dataCorrupted when it is not JSON, or nests deeper than
// maxNestingDepth) into a value that uses `storage`.
boost::json::value parseText(std::string_view text, boost::json::storage_ptr storage = {});

// Parses the text and decodes T from it; the parsed JSON lives in a scratch arena.
template <Codable T>
T decodeText(std::string_view text) {
    boost::json::monotonic_resource scratch;
    return decode<T>(parseText(text, &scratch));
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

// Unsigned 64-bit values (bit masks) stay exact too.
template <>
struct Codec<std::uint64_t> {
    static void write(std::uint64_t v, boost::json::value& out) { out = v; }
    static std::uint64_t read(const boost::json::value& in, CodingPath& path);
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

namespace detail {
// The contract's maps are keyed by text: std::map, or boost::container::flat_map (one sorted
// vector) where a record holds many small maps, which then cost one allocation each, not one per
// entry.
template <class Map>
struct IsTextKeyedMap : std::false_type {};
template <class T>
struct IsTextKeyedMap<std::map<std::string, T>> : std::true_type {};
template <class T>
struct IsTextKeyedMap<boost::container::flat_map<std::string, T>> : std::true_type {};
} // namespace detail

template <class Map>
concept TextKeyedMap = detail::IsTextKeyedMap<Map>::value;

template <TextKeyedMap Map>
struct Codec<Map, void> {
    using Mapped = typename Map::mapped_type;
    static void write(const Map& v, boost::json::value& out) {
        auto& obj = out.emplace_object();
        obj.reserve(v.size());
        for (const auto& [k, e] : v) {
            Codec<Mapped>::write(e, obj[k]);
        }
    }
    static Map read(const boost::json::value& in, CodingPath& path) {
        const auto* obj = in.if_object();
        if (!obj) {
            if (in.is_null()) {
                throw DecodingError::valueNotFound(path, "object");
            }
            throw DecodingError::typeMismatch(path, "object", in);
        }
        Map result;
        if constexpr (requires { result.reserve(obj->size()); }) {
            result.reserve(obj->size());
        }
        for (const auto& kv : *obj) {
            const std::string_view key = kv.key();
            PathScope scope(path, key);
            if (kv.value().is_null()) {
                throw DecodingError::valueNotFound(path, "value");
            }
            result.insert_or_assign(std::string(key), Codec<Mapped>::read(kv.value(), path));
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

// ---- points in time --------------------------------------------------------

// A point in time that travels as a JSON number: seconds (with fraction) since
// 2001-01-01 00:00:00 UTC. Most times of the contract are ISO-8601 text instead and stay
// std::string; only members typed Date use this form.
using Date = std::chrono::sys_time<std::chrono::nanoseconds>;

// 2001-01-01 00:00:00 UTC.
inline constexpr Date referenceDate{
    std::chrono::sys_days{std::chrono::year{2001} / std::chrono::January / 1}};

double secondsSinceReferenceDate(Date date);
// Fails with std::out_of_range for a value that is not finite or lies beyond Date's range.
Date dateFromSecondsSinceReferenceDate(double seconds);

template <>
struct Codec<Date> {
    static void write(Date v, boost::json::value& out);
    static Date read(const boost::json::value& in, CodingPath& path);
};

// ---- enumerations ----------------------------------------------------------

template <class E>
struct EnumEntry {
    E value;
    std::string_view string;
};

// Each enumeration of the contract specialises EnumTable with its name and one entry per
// value, in declared order; the same table serves writing and reading.
//   template <> struct EnumTable<ChatRole> {
//       static constexpr std::string_view name = "ChatRole";
//       static constexpr EnumEntry<ChatRole> entries[] = {{ChatRole::assistant, "assistant"}, ...};
//   };
template <class E>
struct EnumTable;

template <class E>
concept ContractEnum = std::is_enum_v<E> && requires {
    { EnumTable<E>::name } -> std::convertible_to<std::string_view>;
    EnumTable<E>::entries;
};

// The JSON string of a value.
template <ContractEnum E>
constexpr std::string_view jsonString(E value) {
    const auto& entries = EnumTable<E>::entries;
    const auto index = static_cast<std::size_t>(value);
    if (index < std::size(entries) && entries[index].value == value) {
        return entries[index].string; // tables follow declaration order
    }
    for (const auto& e : entries) {
        if (e.value == value) {
            return e.string;
        }
    }
    return {};
}

// The value whose JSON string is exactly `string` (letter case included), or none.
template <ContractEnum E>
constexpr std::optional<E> enumValue(std::string_view string) {
    for (const auto& e : EnumTable<E>::entries) {
        if (e.string == string) {
            return e.value;
        }
    }
    return std::nullopt;
}

// Every value, in declared order.
template <ContractEnum E>
std::vector<E> enumValues() {
    std::vector<E> values;
    for (const auto& e : EnumTable<E>::entries) {
        values.push_back(e.value);
    }
    return values;
}

namespace detail {
// A table lists every value once, in declared order, each with its own string.
template <ContractEnum E>
constexpr bool enumTableIsSound() {
    const auto& entries = EnumTable<E>::entries;
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        if (static_cast<std::size_t>(entries[i].value) != i || entries[i].string.empty()) {
            return false;
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (entries[j].string == entries[i].string) {
                return false;
            }
        }
    }
    return true;
}

[[noreturn]] void failEnumRead(const boost::json::value& in, CodingPath& path,
                               std::string_view enumName);
// Where an object was expected: null is a missing value, anything else the wrong type.
[[noreturn]] void failRecordRead(const boost::json::value& in, CodingPath& path);
} // namespace detail

template <class E>
requires ContractEnum<E>
struct Codec<E, void> {
    static_assert(detail::enumTableIsSound<E>(),
                  "an EnumTable lists each value once, in declared order, with its own string");
    static void write(E v, boost::json::value& out) { out = jsonString(v); }
    static E read(const boost::json::value& in, CodingPath& path) {
        if (const auto* s = in.if_string()) {
            if (auto v = enumValue<E>(std::string_view(s->data(), s->size()))) {
                return *v;
            }
        }
        detail::failEnumRead(in, path, EnumTable<E>::name);
    }
};

// ---- records ---------------------------------------------------------------

// A record declares its members once with TORVANE_DESCRIBE_RECORD (below): that list drives
// writing, strict reading and equality. The templates behind RecordCodec are defined in
// RecordCoding.h and instantiated in each record family's .cpp, so a record header stays cheap
// to include.
template <class T>
struct RecordCodec {
    static void write(const T& value, boost::json::value& out);
    static T read(const boost::json::value& in, CodingPath& path);
};

// The JSON key of a member: its name, without the trailing underscore that keeps a name such
// as `auto_` clear of a C++ keyword. A record whose key differs from its member's name
// specialises RecordKeys in its own header, right after TORVANE_DESCRIBE_RECORD: every file
// that may instantiate its codec must see the same keys, or the program holds two codecs under
// one name and the linker keeps either.
template <class T>
struct RecordKeys {
    static constexpr std::string_view key(std::string_view member) {
        if (!member.empty() && member.back() == '_') {
            member.remove_suffix(1);
        }
        return member;
    }
};

} // namespace torvane::contracts

#include <boost/describe/class.hpp>

// Names the members of a record, in declared order, and makes the record codable. Use it
// right after the struct, in the struct's namespace (torvane::contracts).
#define TORVANE_DESCRIBE_RECORD(Record, Members)                                                   \
    BOOST_DESCRIBE_STRUCT(Record, (), Members)                                                     \
    template <>                                                                                    \
    struct Codec<Record> : RecordCodec<Record> {};

// Declares the Codec of a record whose coding a .cpp defines with TORVANE_DEFINE_RECORD_CODEC
// (RecordCoding.h): records of other areas that travel as JSON. Use inside namespace
// torvane::contracts.
#define TORVANE_DECLARE_RECORD_CODEC(Record)                                                       \
    template <>                                                                                    \
    struct Codec<Record> {                                                                         \
        static void write(const Record& value, boost::json::value& out);                           \
        static Record read(const boost::json::value& in, CodingPath& path);                        \
    };

namespace torvane::contracts {} // namespace torvane::contracts
