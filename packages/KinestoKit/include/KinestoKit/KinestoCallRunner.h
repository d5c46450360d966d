#pragma once
// The readers behind the `call` command: a single call's JSON arguments and a sequence's JSON
// list of calls, inline or from a file, refused before any tool runs when malformed; and the
// output of a run as indented JSON.

#include "KinestoKit/KinestoCLI.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

// One call of a sequence.
struct KinestoCallSpec {
    std::string tool;
    boost::json::object arguments;
    friend bool operator==(const KinestoCallSpec&, const KinestoCallSpec&) = default;
};

struct KinestoCallOutput {
    // An object for a single call, a list for a sequence.
    boost::json::value jsonObject;
    bool hasToolError = false;

    // Indented JSON, "/" not escaped.
    std::string jsonText() const;
};

// No source gives an empty object. Throws KinestoCLIError (with the help of "call").
boost::json::object readKinestoToolArguments(const std::optional<std::string>& json,
                                             const std::optional<std::string>& file);
// Every element is checked before the list is given back. Throws KinestoCLIError.
std::vector<KinestoCallSpec> readKinestoCallSequence(const std::optional<std::string>& json,
                                                     const std::optional<std::string>& file);
// The inline text or the file's text; none without either. Throws KinestoCLIError.
std::optional<std::string> readKinestoJSONSource(const std::optional<std::string>& json,
                                                 const std::optional<std::string>& file);
// UTF-8 JSON whose top level is an object or a list. Throws KinestoCLIError.
boost::json::value decodeKinestoJSONObject(const std::string& text);

// Indented, multi-line JSON with two blanks per level and "/" as it is.
std::string prettyJSON(const boost::json::value& value);

} // namespace kinesto
