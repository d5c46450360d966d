#pragma once
// The untyped JSON value that carries parameters and results over the runtime link.

#include "Torvane/contracts/JsonCoding.h"

#include <boost/json.hpp>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace torvane::runtime {

// An immutable JSON value: a boolean, a number, a string, an array, an object or null.
//
// Copies share the tree; nothing in it changes after it is built, so values cross threads
// freely. Numbers keep the form the reader produced: a whole number within 64 bits stays an
// exact integer (a request id, a revision or a byte count read back unchanged), any other
// number is a double. Equality compares numbers by value across those forms (1 equals 1.0).
class JSONValue {
public:
    enum class Kind { boolean, number, string, array, object, null };

    JSONValue() noexcept; // null
    JSONValue(std::nullptr_t) noexcept;
    JSONValue(bool value);
    JSONValue(double value); // must be finite
    JSONValue(std::int64_t value);
    JSONValue(int value);
    JSONValue(const std::string& value);
    JSONValue(const char* value);

    static JSONValue array(const std::vector<JSONValue>& elements);
    static JSONValue object(const std::map<std::string, JSONValue>& members);

    // Reads one JSON value. Fails with contracts::DecodingError when no case fits, as for a
    // number beyond the range of a double anywhere in the tree.
    static JSONValue fromJSON(boost::json::value value);
    // The same, for a value whose numbers the caller has already checked (a member of a line
    // that was checked whole); the value keeps its storage.
    static JSONValue fromCheckedJSON(boost::json::value value);
    // Parses JSON text (the same rules).
    static JSONValue parse(std::string_view text);

    Kind kind() const;
    bool isNull() const { return kind() == Kind::null; }

    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    // The number as an exact integer, when it is a whole number within 64 bits.
    std::optional<std::int64_t> integerValue() const;
    std::optional<std::string_view> stringValue() const;

    // Arrays and objects: the element count (0 for other kinds).
    std::size_t size() const;
    // The element at a position of an array, sharing this tree.
    std::optional<JSONValue> at(std::size_t index) const;
    // The member of an object under a key, sharing this tree.
    std::optional<JSONValue> member(std::string_view key) const;
    std::vector<std::string> keys() const;

    // The value as Boost.JSON holds it.
    const boost::json::value& json() const { return *value_; }
    // Compact JSON text.
    std::string text() const;

    // Turns a codable record into a value; fails with contracts::EncodingError for what JSON
    // cannot hold (a number that is not finite).
    template <contracts::Codable T>
    static JSONValue encode(const T& record) {
        return fromJSON(contracts::encode(record));
    }

    // Reads a codable type from this value; fails with contracts::DecodingError when the value
    // does not have the type's shape.
    template <contracts::Codable T>
    T decode() const {
        if constexpr (std::is_same_v<T, JSONValue>) {
            return *this; // shares the tree instead of copying it
        } else if constexpr (std::is_same_v<T, std::optional<JSONValue>>) {
            return isNull() ? std::nullopt : std::optional<JSONValue>(*this);
        } else {
            return contracts::decode<T>(*value_);
        }
    }

    friend bool operator==(const JSONValue& a, const JSONValue& b);
    friend bool operator!=(const JSONValue& a, const JSONValue& b) { return !(a == b); }

private:
    explicit JSONValue(std::shared_ptr<const boost::json::value> value) noexcept
        : value_(std::move(value)) {}
    JSONValue view(const boost::json::value& inner) const {
        return JSONValue(std::shared_ptr<const boost::json::value>(value_, &inner));
    }

    std::shared_ptr<const boost::json::value> value_;
};

// Throws contracts::DecodingError when a number in the tree is not finite (the reader of
// Boost.JSON turns an out-of-range number into an infinity instead of refusing it).
void requireFiniteNumbers(const boost::json::value& value);

// Appends the compact JSON text of `value`, the very text boost::json::serialize gives, with
// long strings copied in runs rather than a character at a time: a line that carries a
// recording or an image in Base64 is written several times faster.
void appendJSONText(std::string& out, const boost::json::value& value);
void appendJSONText(std::string& out, std::string_view string);
// The length of that text when no string needs an escape (at least it otherwise), for one
// allocation of the whole line.
std::size_t jsonTextSize(const boost::json::value& value);

} // namespace torvane::runtime

namespace torvane::contracts {

template <>
struct Codec<runtime::JSONValue> {
    static void write(const runtime::JSONValue& v, boost::json::value& out) { out = v.json(); }
    static runtime::JSONValue read(const boost::json::value& in, CodingPath& path);
};

} // namespace torvane::contracts
