#pragma once
// JSON text as the command line and the MCP server read it: UTF-8, with a top level that is
// an object or an array.

#include <boost/json/value.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace kinesto::JSONText {

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// beyond Unicode).
bool isUTF8(std::string_view text);

// Whether every number in the value is finite: a number too large for a double (1e400) reads
// as an infinity, which JSON text cannot hold.
bool hasOnlyFiniteNumbers(const boost::json::value& value);

// The parsed value, or the parser's text of why the text is not an object or an array.
std::variant<boost::json::value, std::string> parseObjectOrArray(std::string_view text);

} // namespace kinesto::JSONText
