#pragma once
// The `call` command's runner: one tool call, or a JSON list of calls run in one service so
// that later calls reuse the app state and element indexes of earlier ones. Its readers take
// a single call's JSON arguments and a sequence's JSON list of calls, inline or from a file,
// and refuse them before any tool runs when malformed; its output is indented JSON.

#include "KinestoKit/program/KinestoCLI.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kinesto {

class ComputerUseService;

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

    // Indented JSON, "/" not escaped. Throws ComputerUseError::message when the text would
    // not be UTF-8.
    std::string jsonText() const;
};

// Runs the invocation through one dispatcher on the service. A single call answers the
// result's JSON form; a sequence answers {"tool", "result"} per call that ran, stops after
// the first error result, and calls `sleepHandler` with the pause between successful calls
// (never after the last one, never for a pause of 0). A failing tool is a result, not a
// failure; malformed input throws KinestoCLIError before any tool runs.
KinestoCallOutput runKinestoCall(const KinestoCallInvocation& invocation,
                                 ComputerUseService& service,
                                 const std::function<void(double seconds)>& sleepHandler);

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
