#include "internal/wire/Json.h"

#include "internal/wire/Error.h"

#include <algorithm>
#include <array>
#include <boost/json/basic_parser_impl.hpp>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace torvane::wire {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Decodes one UTF-8 sequence at s[i]; returns the code point and its width, or -1 with width 1
// when the bytes are not valid UTF-8 (overlong forms, surrogates and values above U+10FFFF
// included).
std::pair<long, size_t> decodeRune(std::string_view s, size_t i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        return {b0, 1};
    }
    size_t need = 0;
    long cp = 0;
    long min = 0;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return {-1, 1};
    }
    if (i + need >= s.size()) {
        return {-1, 1};
    }
    for (size_t k = 1; k <= need; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            return {-1, 1};
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return {-1, 1};
    }
    return {cp, need + 1};
}

void appendUnicodeEscape(std::string& out, unsigned cp) {
    out += "\\u";
    out += kHex[(cp >> 12) & 0xF];
    out += kHex[(cp >> 8) & 0xF];
    out += kHex[(cp >> 4) & 0xF];
    out += kHex[cp & 0xF];
}

void appendString(std::string& out, std::string_view s) {
    out.reserve(out.size() + s.size() + 2);
    out += '"';
    size_t start = 0;
    size_t i = 0;
    auto flush = [&](size_t upTo) { out.append(s.data() + start, upTo - start); };
    // Bytes that need a closer look: escapes and the start of multi-byte sequences.
    static const auto special = [] {
        std::array<bool, 256> t{};
        for (int c = 0; c < 256; ++c) {
            t[c] =
                c < 0x20 || c >= 0x80 || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&';
        }
        return t;
    }();
    const std::size_t n = s.size();
    while (i < n) {
        while (i < n && !special[static_cast<unsigned char>(s[i])]) {
            ++i;
        }
        if (i == n) {
            break;
        }
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            flush(i);
            switch (b) {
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
                appendUnicodeEscape(out, b);
            }
            ++i;
            start = i;
            continue;
        }
        auto [cp, width] = decodeRune(s, i);
        if (cp < 0) {
            flush(i);
            out += "\\ufffd";
            i += width;
            start = i;
            continue;
        }
        if (cp == 0x2028 || cp == 0x2029) {
            flush(i);
            appendUnicodeEscape(out, static_cast<unsigned>(cp));
            i += width;
            start = i;
            continue;
        }
        i += width;
    }
    flush(s.size());
    out += '"';
}

double toDouble(const json::value& v) {
    switch (v.kind()) {
    case json::kind::int64:
        return static_cast<double>(v.get_int64());
    case json::kind::uint64:
        return static_cast<double>(v.get_uint64());
    default:
        return v.get_double();
    }
}

// How a number that JSON cannot hold is named in texts.
std::string nonFiniteText(double d) {
    if (std::isnan(d)) {
        return "NaN";
    }
    return d < 0 ? "-Inf" : "+Inf";
}

void newline(std::string& out, const JsonStyle& style, int depth) {
    out += '\n';
    out.append(static_cast<size_t>(style.indent * depth), ' ');
}

void appendValue(std::string& out, const json::value& v, const JsonStyle& style, int depth,
                 int objectLevel) {
    switch (v.kind()) {
    case json::kind::null:
        out += "null";
        return;
    case json::kind::bool_:
        out += v.get_bool() ? "true" : "false";
        return;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
        out += formatNumber(toDouble(v));
        return;
    case json::kind::string:
        appendString(out, v.get_string());
        return;
    case json::kind::array: {
        const auto& a = v.get_array();
        if (a.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const auto& e : a) {
            if (!first) {
                out += ',';
            }
            first = false;
            if (style.indent > 0) {
                newline(out, style, depth + 1);
            }
            appendValue(out, e, style, depth + 1, objectLevel);
        }
        if (style.indent > 0) {
            newline(out, style, depth);
        }
        out += ']';
        return;
    }
    case json::kind::object: {
        const auto& o = v.get_object();
        if (o.empty()) {
            out += "{}";
            return;
        }
        std::vector<const json::key_value_pair*> members;
        members.reserve(o.size());
        for (const auto& kv : o) {
            members.push_back(&kv);
        }
        if (objectLevel >= style.orderedLevels) {
            std::stable_sort(members.begin(), members.end(),
                             [](auto* a, auto* b) { return a->key() < b->key(); });
        }
        out += '{';
        bool first = true;
        for (const auto* kv : members) {
            if (!first) {
                out += ',';
            }
            first = false;
            if (style.indent > 0) {
                newline(out, style, depth + 1);
            }
            appendString(out, kv->key());
            out += style.indent > 0 ? ": " : ":";
            appendValue(out, kv->value(), style, depth + 1, objectLevel + 1);
        }
        if (style.indent > 0) {
            newline(out, style, depth);
        }
        out += '}';
        return;
    }
    }
}

// Shortest round-trip digits of `number` in the given form.
std::string shortest(double number, std::chars_format form) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, number, form);
    return std::string(buf, res.ptr);
}

void appendDefault(std::string& out, const json::value& v) {
    switch (v.kind()) {
    case json::kind::null:
        out += "<nil>";
        return;
    case json::kind::bool_:
        out += v.get_bool() ? "true" : "false";
        return;
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_: {
        const double d = toDouble(v);
        if (!std::isfinite(d)) {
            out += nonFiniteText(d);
            return;
        }
        if (d == 0) {
            out += std::signbit(d) ? "-0" : "0";
            return;
        }
        std::string sci = shortest(d, std::chars_format::scientific);
        // The exponent of the shortest digits decides, as the general form does.
        const auto e = sci.find('e');
        const int realExp = std::stoi(sci.substr(e + 1));
        if (realExp < -4 || realExp >= 6) {
            out += sci;
        } else {
            out += shortest(d, std::chars_format::fixed);
        }
        return;
    }
    case json::kind::string:
        out += v.get_string();
        return;
    case json::kind::array: {
        out += '[';
        bool first = true;
        for (const auto& e : v.get_array()) {
            if (!first) {
                out += ' ';
            }
            first = false;
            appendDefault(out, e);
        }
        out += ']';
        return;
    }
    case json::kind::object: {
        std::vector<const json::key_value_pair*> members;
        for (const auto& kv : v.get_object()) {
            members.push_back(&kv);
        }
        std::stable_sort(members.begin(), members.end(),
                         [](auto* a, auto* b) { return a->key() < b->key(); });
        out += "map[";
        bool first = true;
        for (const auto* kv : members) {
            if (!first) {
                out += ' ';
            }
            first = false;
            out += kv->key();
            out += ':';
            appendDefault(out, kv->value());
        }
        out += ']';
        return;
    }
    }
}

// Builds the decoded value, as the library's own parser does, with two differences that keep
// every number the program reads writable again: "-0" stays a negative zero (a double) rather
// than becoming the integer 0, and a number beyond a double's range is a decoding error rather
// than an infinity, which no JSON text can hold.
struct ValueBuilder {
    static constexpr std::size_t max_object_size = json::object::max_size();
    static constexpr std::size_t max_array_size = json::array::max_size();
    static constexpr std::size_t max_key_size = json::string::max_size();
    static constexpr std::size_t max_string_size = json::string::max_size();
    using error_code = boost::system::error_code;

    json::value_stack stack;
    std::string numberText; // the parts of a number split across writes
    std::optional<std::string> outOfRange;

    bool on_document_begin(error_code&) { return true; }
    bool on_document_end(error_code&) { return true; }
    bool on_object_begin(error_code&) { return true; }
    bool on_object_end(std::size_t n, error_code&) {
        stack.push_object(n);
        return true;
    }
    bool on_array_begin(error_code&) { return true; }
    bool on_array_end(std::size_t n, error_code&) {
        stack.push_array(n);
        return true;
    }
    bool on_key_part(json::string_view s, std::size_t, error_code&) {
        stack.push_chars(s);
        return true;
    }
    bool on_key(json::string_view s, std::size_t, error_code&) {
        stack.push_key(s);
        return true;
    }
    bool on_string_part(json::string_view s, std::size_t, error_code&) {
        stack.push_chars(s);
        return true;
    }
    bool on_string(json::string_view s, std::size_t, error_code&) {
        stack.push_string(s);
        return true;
    }
    bool on_number_part(json::string_view s, error_code&) {
        numberText.append(s.data(), s.size());
        return true;
    }
    bool on_int64(std::int64_t i, json::string_view s, error_code&) {
        const bool negative = numberText.empty() ? s.starts_with('-') : numberText[0] == '-';
        numberText.clear();
        if (i == 0 && negative) {
            stack.push_double(-0.0);
        } else {
            stack.push_int64(i);
        }
        return true;
    }
    bool on_uint64(std::uint64_t u, json::string_view, error_code&) {
        numberText.clear();
        stack.push_uint64(u);
        return true;
    }
    bool on_double(double d, json::string_view s, error_code& ec) {
        if (!std::isfinite(d)) {
            numberText.append(s.data(), s.size());
            outOfRange = std::move(numberText);
            ec = boost::system::errc::make_error_code(boost::system::errc::result_out_of_range);
            return false;
        }
        numberText.clear();
        stack.push_double(d);
        return true;
    }
    bool on_bool(bool b, error_code&) {
        stack.push_bool(b);
        return true;
    }
    bool on_null(error_code&) {
        stack.push_null();
        return true;
    }
    bool on_comment_part(json::string_view, error_code&) { return true; }
    bool on_comment(json::string_view, error_code&) { return true; }
};

} // namespace

std::string formatNumber(double number) {
    if (!std::isfinite(number)) {
        throw Error("cannot write the number " + nonFiniteText(number) + " as JSON");
    }
    const double a = std::fabs(number);
    if (a != 0 && (a < 1e-6 || a >= 1e21)) {
        std::string s = shortest(number, std::chars_format::scientific);
        // Exponents are written without a leading zero: 1e-07 becomes 1e-7.
        const size_t n = s.size();
        if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') {
            s.erase(n - 2, 1);
        }
        return s;
    }
    return shortest(number, std::chars_format::fixed);
}

std::string encodeJson(const json::value& value, const JsonStyle& style) {
    std::string out;
    appendValue(out, value, style, 0, 0);
    return out;
}

std::string indentedJson(const json::value& value, int orderedLevels) {
    std::string out = encodeJson(value, JsonStyle{2, orderedLevels});
    out += '\n';
    return out;
}

std::string quoteJsonString(std::string_view text) {
    std::string out;
    appendString(out, text);
    return out;
}

std::string quote(std::string_view s) {
    std::string out = "\"";
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b >= 0x80) {
            auto [cp, width] = decodeRune(s, i);
            if (cp < 0) {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out.append(s.substr(i, width));
            }
            i += width;
            continue;
        }
        switch (b) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\a':
            out += "\\a";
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
        case '\v':
            out += "\\v";
            break;
        default:
            if (b < 0x20 || b == 0x7F) {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 0xF];
            } else {
                out += static_cast<char>(b);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

std::string defaultText(const json::value& value) {
    std::string out;
    appendDefault(out, value);
    return out;
}

json::value parseJson(std::string_view text) {
    json::basic_parser<ValueBuilder> parser{json::parse_options{}};
    parser.handler().stack.reset();
    boost::system::error_code ec;
    const std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
    if (parser.handler().outOfRange) {
        std::string token = parser.handler().outOfRange->substr(0, 32);
        if (parser.handler().outOfRange->size() > token.size()) {
            token += "...";
        }
        throw Error("invalid JSON: number " + token + " is out of range");
    }
    if (!ec && used < text.size()) {
        ec = json::error::extra_data;
    }
    if (ec) {
        if (ec == json::error::incomplete || text.find_first_not_of(" \t\r\n") == text.npos) {
            throw Error("unexpected end of JSON input");
        }
        throw Error("invalid JSON: " + ec.message());
    }
    return parser.handler().stack.release();
}

json::object parseJsonObject(std::string_view text) {
    json::value v = parseJson(text);
    if (!v.is_object()) {
        throw Error("cannot decode JSON " + jsonKindName(v) + " as an object");
    }
    return std::move(v.get_object());
}

std::string jsonKindName(const json::value& value) {
    switch (value.kind()) {
    case json::kind::null:
        return "null";
    case json::kind::bool_:
        return "bool";
    case json::kind::int64:
    case json::kind::uint64:
    case json::kind::double_:
        return "number";
    case json::kind::string:
        return "string";
    case json::kind::array:
        return "array";
    case json::kind::object:
        return "object";
    }
    return "value";
}

std::string textMember(const json::value& value, std::string_view key) {
    if (const auto* o = value.if_object()) {
        if (const auto* m = o->if_contains(key)) {
            if (const auto* s = m->if_string()) {
                return std::string(*s);
            }
        }
    }
    return {};
}

} // namespace torvane::wire
