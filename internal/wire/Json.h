#pragma once

#include <boost/json.hpp>
#include <string>
#include <string_view>

namespace torvane::wire {

namespace json = boost::json;

// How a value is written. Every JSON text the program writes goes through encodeJson, so the
// form (key order, escaping, number form) is the same everywhere:
// - strings escape '"', '\\', control characters, U+2028 and U+2029, and also '<', '>' and '&'
//   (as \u003c, \u003e, \u0026); invalid UTF-8 becomes U+FFFD;
// - numbers are written through double precision in the shortest form that reads back the
//   same, in plain decimal from 1e-6 up to below 1e21 and with an exponent outside that range;
//   a number that JSON cannot hold (an infinity, NaN) is never written: encoding throws Error;
// - object keys come out sorted by bytes (decoded maps), except in the outermost
//   `orderedLevels` levels of objects, which keep their insertion order (records whose fields
//   have a fixed order);
// - `indent` > 0 writes one member per line indented by that many blanks per level, with
//   ": " after keys; 0 writes the compact form.
struct JsonStyle {
    int indent = 0;
    int orderedLevels = 0;
};

std::string encodeJson(const json::value& value, const JsonStyle& style = {});

// The compact form with sorted keys (the form of every frame).
inline std::string compactJson(const json::value& value) {
    return encodeJson(value, {});
}

// Indented by two blanks per level and followed by a newline (the form of the program's
// printed output and of its files).
std::string indentedJson(const json::value& value, int orderedLevels = 0);

// One number in the form described above; throws Error for an infinity or NaN.
std::string formatNumber(double number);

// The text of a JSON string literal of `text`, quotes included.
std::string quoteJsonString(std::string_view text);

// A text in double quotes with backslash escapes, as shown in messages ("%q").
std::string quote(std::string_view text);

// The default printed form of a decoded value ("%v"): texts bare, numbers in the shortest
// general form (+Inf, -Inf and NaN for numbers JSON cannot hold), objects as map[key:value ...]
// with sorted keys, arrays as [a b], null as <nil>.
std::string defaultText(const json::value& value);

// Decodes one JSON document; a syntax error becomes an Error with the decoder's message. A
// number beyond a double's range (1e400) is an error too, so that every value read can be
// written again; "-0" keeps its sign.
json::value parseJson(std::string_view text);

// Decodes one JSON document that must be an object.
json::object parseJsonObject(std::string_view text);

// The JSON type name used in messages ("object", "array", "string", "number", "bool", "null").
std::string jsonKindName(const json::value& value);

// Reads an optional text member; a missing or non-text value is empty.
std::string textMember(const json::value& value, std::string_view key);

} // namespace torvane::wire
