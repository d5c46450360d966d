#pragma once
// The one entry through which a tool call reaches the computer-use service: it reads and
// checks the named tool's JSON arguments, applies their defaults, calls the service, and
// answers the service's result. `callTool` passes failures on; `callToolAsResult` never fails
// and answers an error result instead. On every way out of a call that names an app, the
// app's attention request is withdrawn.
//
// Like its service, a dispatcher serves one call at a time.

#include "KinestoKit/service/ComputerUseService.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kinesto {

class ComputerUseToolDispatcher {
public:
    using Arguments = boost::json::object;

    explicit ComputerUseToolDispatcher(ComputerUseService& service);

    ComputerUseService& service() const { return service_; }

    // Throws ComputerUseError, or the error of a layer below the service.
    ToolCallResult callTool(const std::string& name, const Arguments& arguments);
    ToolCallResult callToolAsResult(const std::string& name, const Arguments& arguments);

    // ---- The argument readers. A failed reader reaches no app.

    static std::optional<bool> optionalBool(std::string_view key, const Arguments& arguments);
    // A text that is not empty.
    static std::string requireString(std::string_view key, const Arguments& arguments);
    static std::optional<std::string> optionalString(std::string_view key,
                                                     const Arguments& arguments);
    // Any JSON number; a Boolean reads as 1 or 0.
    static std::optional<double> optionalDouble(std::string_view key, const Arguments& arguments);
    static double requireDouble(std::string_view key, const Arguments& arguments);
    static std::optional<long long> optionalPositiveInt(std::string_view key,
                                                        const Arguments& arguments);
    // "max" in any letter case, or a positive whole number.
    static std::optional<SnapshotTextLimit> optionalTextLimit(std::string_view key,
                                                              const Arguments& arguments);
    static std::optional<std::string> optionalElementIndex(std::string_view key,
                                                           const Arguments& arguments);
    static std::string requireElementIndex(std::string_view key, const Arguments& arguments);
    static TextSelectionMode parseSelectionMode(const std::optional<std::string>& text);
    // A non-empty text as it is, or the decimal digits of a whole number; none otherwise.
    static std::optional<std::string>
    normalizedElementIndexArgument(const boost::json::value& value);
    static long long positiveInt(const boost::json::value& value, std::string_view key,
                                 std::string_view expectedDescription);

private:
    ToolCallResult dispatch(const std::string& name, const Arguments& arguments);
    ToolCallResult getAppState(const Arguments& arguments);

    ComputerUseService& service_;
};

} // namespace kinesto
