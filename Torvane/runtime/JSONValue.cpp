#include "JSONValue.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace torvane::runtime {

namespace {

const std::shared_ptr<const boost::json::value>& nullValue() {
    static const auto shared = std::make_shared<const boost::json::value>(nullptr);
    return shared;
}

void checkFinite(const boost::json::value& v, contracts::CodingPath& path) {
    switch (v.kind()) {
    case boost::json::kind::double_:
        if (!std::isfinite(v.get_double())) {
            throw contracts::DecodingError::dataCorrupted(
                path, "A number is beyond the range of a double.");
        }
        return;
    case boost::json::kind::array: {
        const auto& arr = v.get_array();
        for (std::size_t i = 0; i < arr.size(); ++i) {
            if (arr[i].is_structured() || arr[i].is_double()) {
                contracts::PathScope scope(path, i);
                checkFinite(arr[i], path);
            }
        }
        return;
    }
    case boost::json::kind::object:
        for (const auto& kv : v.get_object()) {
            if (kv.value().is_structured() || kv.value().is_double()) {
                contracts::PathScope scope(path, kv.key());
                checkFinite(kv.value(), path);
            }
        }
        return;
    default:
        return;
    }
}

bool numbersEqual(const boost::json::value& a, const boost::json::value& b) {
    // Two integers compare exactly; any other pair by IEEE equality of the doubles.
    if (a.is_int64() && b.is_int64()) {
        return a.get_int64() == b.get_int64();
    }
    if (a.is_uint64() && b.is_uint64()) {
        return a.get_uint64() == b.get_uint64();
    }
    if (a.is_int64() && b.is_uint64()) {
        return a.get_int64() >= 0 && static_cast<std::uint64_t>(a.get_int64()) == b.get_uint64();
    }
    if (a.is_uint64() && b.is_int64()) {
        return numbersEqual(b, a);
    }
    return a.to_number<double>() == b.to_number<double>();
}

bool valuesEqual(const boost::json::value& a, const boost::json::value& b) {
    if (a.is_number() && b.is_number()) {
        return numbersEqual(a, b);
    }
    if (a.kind() != b.kind()) {
        return false;
    }
    switch (a.kind()) {
    case boost::json::kind::null:
        return true;
    case boost::json::kind::bool_:
        return a.get_bool() == b.get_bool();
    case boost::json::kind::string:
        return a.get_string() == b.get_string();
    case boost::json::kind::array: {
        const auto& x = a.get_array();
        const auto& y = b.get_array();
        if (x.size() != y.size()) {
            return false;
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (!valuesEqual(x[i], y[i])) {
                return false;
            }
        }
        return true;
    }
    case boost::json::kind::object: {
        const auto& x = a.get_object();
        const auto& y = b.get_object();
        if (x.size() != y.size()) {
            return false;
        }
        for (const auto& kv : x) {
            const auto* other = y.if_contains(kv.key());
            if (!other || !valuesEqual(kv.value(), *other)) {
                return false;
            }
        }
        return true;
    }
    default:
        return false; // numbers are handled above
    }
}

} // namespace

void requireFiniteNumbers(const boost::json::value& value) {
    contracts::CodingPath path;
    checkFinite(value, path);
}

JSONValue::JSONValue() noexcept
    : value_(nullValue()) {}
JSONValue::JSONValue(std::nullptr_t) noexcept
    : value_(nullValue()) {}
JSONValue::JSONValue(bool value)
    : value_(std::make_shared<const boost::json::value>(value)) {}
JSONValue::JSONValue(double value) {
    boost::json::value v;
    contracts::Codec<double>::write(value, v);
    value_ = std::make_shared<const boost::json::value>(std::move(v));
}
JSONValue::JSONValue(std::int64_t value)
    : value_(std::make_shared<const boost::json::value>(value)) {}
JSONValue::JSONValue(int value)
    : value_(std::make_shared<const boost::json::value>(static_cast<std::int64_t>(value))) {}
JSONValue::JSONValue(const std::string& value)
    : value_(std::make_shared<const boost::json::value>(boost::json::string(value))) {}
JSONValue::JSONValue(const char* value)
    : JSONValue(std::string(value)) {}

JSONValue JSONValue::array(const std::vector<JSONValue>& elements) {
    boost::json::array arr;
    arr.reserve(elements.size());
    for (const auto& e : elements) {
        arr.push_back(e.json());
    }
    return JSONValue(std::make_shared<const boost::json::value>(std::move(arr)));
}

JSONValue JSONValue::object(const std::map<std::string, JSONValue>& members) {
    boost::json::object obj;
    obj.reserve(members.size());
    for (const auto& [k, v] : members) {
        obj[k] = v.json();
    }
    return JSONValue(std::make_shared<const boost::json::value>(std::move(obj)));
}

JSONValue JSONValue::fromJSON(boost::json::value value) {
    requireFiniteNumbers(value);
    return fromCheckedJSON(std::move(value));
}

JSONValue JSONValue::fromCheckedJSON(boost::json::value value) {
    if (value.is_null()) {
        return JSONValue();
    }
    return JSONValue(std::make_shared<const boost::json::value>(std::move(value)));
}

JSONValue JSONValue::parse(std::string_view text) {
    return fromJSON(contracts::parseText(text));
}

JSONValue::Kind JSONValue::kind() const {
    switch (value_->kind()) {
    case boost::json::kind::bool_:
        return Kind::boolean;
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_:
        return Kind::number;
    case boost::json::kind::string:
        return Kind::string;
    case boost::json::kind::array:
        return Kind::array;
    case boost::json::kind::object:
        return Kind::object;
    case boost::json::kind::null:
        break;
    }
    return Kind::null;
}

std::optional<bool> JSONValue::boolValue() const {
    if (const auto* b = value_->if_bool()) {
        return *b;
    }
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const {
    if (value_->is_number()) {
        return value_->to_number<double>();
    }
    return std::nullopt;
}

std::optional<std::int64_t> JSONValue::integerValue() const {
    if (!value_->is_number()) {
        return std::nullopt;
    }
    try {
        contracts::CodingPath path;
        return contracts::Codec<std::int64_t>::read(*value_, path);
    } catch (const contracts::DecodingError&) {
        return std::nullopt;
    }
}

std::optional<std::string_view> JSONValue::stringValue() const {
    if (const auto* s = value_->if_string()) {
        return std::string_view(s->data(), s->size());
    }
    return std::nullopt;
}

std::size_t JSONValue::size() const {
    if (const auto* a = value_->if_array()) {
        return a->size();
    }
    if (const auto* o = value_->if_object()) {
        return o->size();
    }
    return 0;
}

std::optional<JSONValue> JSONValue::at(std::size_t index) const {
    const auto* a = value_->if_array();
    if (!a || index >= a->size()) {
        return std::nullopt;
    }
    return view((*a)[index]);
}

std::optional<JSONValue> JSONValue::member(std::string_view key) const {
    const auto* o = value_->if_object();
    if (!o) {
        return std::nullopt;
    }
    const auto* v = o->if_contains(key);
    if (!v) {
        return std::nullopt;
    }
    return view(*v);
}

std::vector<std::string> JSONValue::keys() const {
    std::vector<std::string> out;
    if (const auto* o = value_->if_object()) {
        out.reserve(o->size());
        for (const auto& kv : *o) {
            out.emplace_back(kv.key());
        }
    }
    return out;
}

std::string JSONValue::text() const {
    std::string out;
    out.reserve(jsonTextSize(*value_));
    appendJSONText(out, *value_);
    return out;
}

std::size_t jsonTextSize(const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::string:
        return value.get_string().size() + 2;
    case boost::json::kind::array: {
        std::size_t size = 2;
        for (const auto& element : value.get_array()) {
            size += jsonTextSize(element) + 1;
        }
        return size;
    }
    case boost::json::kind::object: {
        std::size_t size = 2;
        for (const auto& member : value.get_object()) {
            size += member.key().size() + 4 + jsonTextSize(member.value());
        }
        return size;
    }
    default:
        // The longest number Boost writes ("-1.2345678901234567E-308").
        return 24;
    }
}

namespace {

// Whether any of the eight bytes needs an escape: below 0x20, a quote or a backslash.
bool needsEscape(std::uint64_t w) {
    constexpr std::uint64_t ones = 0x0101010101010101ull;
    constexpr std::uint64_t high = 0x8080808080808080ull;
    const auto zeroByte = [&](std::uint64_t x) { return (x - ones) & ~x & high; };
    const std::uint64_t below = (w - ones * 0x20) & ~w & high;
    return (below | zeroByte(w ^ (ones * 0x22)) | zeroByte(w ^ (ones * 0x5c))) != 0;
}

bool plain(unsigned char c) {
    return c >= 0x20 && c != '"' && c != '\\';
}

} // namespace

void appendJSONText(std::string& out, std::string_view string) {
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    const char* p = string.data();
    const std::size_t n = string.size();
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i;
        while (j + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + j, 8);
            if (needsEscape(w)) {
                break;
            }
            j += 8;
        }
        while (j < n && plain(static_cast<unsigned char>(p[j]))) {
            ++j;
        }
        out.append(p + i, j - i);
        if (j == n) {
            break;
        }
        const auto c = static_cast<unsigned char>(p[j]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\u00";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        i = j + 1;
    }
    out.push_back('"');
}

void appendJSONText(std::string& out, const boost::json::value& value) {
    switch (value.kind()) {
    case boost::json::kind::null:
        out += "null";
        return;
    case boost::json::kind::bool_:
        out += value.get_bool() ? "true" : "false";
        return;
    case boost::json::kind::int64:
    case boost::json::kind::uint64: {
        char digits[24];
        const auto end =
            value.is_int64()
                ? std::to_chars(digits, digits + sizeof digits, value.get_int64()).ptr
                : std::to_chars(digits, digits + sizeof digits, value.get_uint64()).ptr;
        out.append(digits, end);
        return;
    }
    case boost::json::kind::double_:
        // Boost's own form of a double ("2.5E0").
        out += boost::json::serialize(value);
        return;
    case boost::json::kind::string:
        appendJSONText(out, std::string_view(value.get_string()));
        return;
    case boost::json::kind::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& element : value.get_array()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            appendJSONText(out, element);
        }
        out.push_back(']');
        return;
    }
    case boost::json::kind::object: {
        out.push_back('{');
        bool first = true;
        for (const auto& member : value.get_object()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            appendJSONText(out, std::string_view(member.key()));
            out.push_back(':');
            appendJSONText(out, member.value());
        }
        out.push_back('}');
        return;
    }
    }
}

bool operator==(const JSONValue& a, const JSONValue& b) {
    return a.value_ == b.value_ || valuesEqual(*a.value_, *b.value_);
}

} // namespace torvane::runtime

namespace torvane::contracts {

runtime::JSONValue Codec<runtime::JSONValue>::read(const boost::json::value& in, CodingPath& path) {
    try {
        return runtime::JSONValue::fromJSON(in);
    } catch (const DecodingError& e) {
        // Report the failure below the member being read.
        auto steps = path.steps();
        steps.insert(steps.end(), e.codingPath().begin(), e.codingPath().end());
        throw DecodingError(e.kind(), std::move(steps), e.description());
    }
}

} // namespace torvane::contracts
