#include "KinestoKit/program/KinestoCallRunner.h"

#include "JSONText.h"
#include "KinestoKit/service/ComputerUseToolDispatcher.h"
#include "KinestoKit/support/ComputerUseError.h"

#include <boost/json.hpp>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kinesto {

namespace json = boost::json;

namespace {

[[noreturn]] void fail(std::string message) {
    throw KinestoCLIError(std::move(message), std::string("call"));
}

void pretty(const json::value& v, std::string& out, int depth) {
    auto indent = [&](int d) { out.append(std::size_t(d) * 2, ' '); };
    if (v.is_object()) {
        const auto& o = v.get_object();
        if (o.empty()) {
            out += "{}";
            return;
        }
        out += "{\n";
        bool first = true;
        for (const auto& [key, value] : o) {
            if (!first) {
                out += ",\n";
            }
            first = false;
            indent(depth + 1);
            out += json::serialize(json::value(key));
            out += " : ";
            pretty(value, out, depth + 1);
        }
        out += '\n';
        indent(depth);
        out += '}';
    } else if (v.is_array()) {
        const auto& a = v.get_array();
        if (a.empty()) {
            out += "[]";
            return;
        }
        out += "[\n";
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (i) {
                out += ",\n";
            }
            indent(depth + 1);
            pretty(a[i], out, depth + 1);
        }
        out += '\n';
        indent(depth);
        out += ']';
    } else {
        out += json::serialize(v);
    }
}

} // namespace

std::string prettyJSON(const json::value& value) {
    std::string out;
    pretty(value, out, 0);
    return out;
}

std::string KinestoCallOutput::jsonText() const {
    auto text = prettyJSON(jsonObject);
    // A tool's text may hold bytes an app gave that are not UTF-8.
    if (!JSONText::isUTF8(text)) {
        throw ComputerUseError::message("Failed to encode call output as JSON.");
    }
    return text;
}

std::optional<std::string> readKinestoJSONSource(const std::optional<std::string>& inlineJSON,
                                                 const std::optional<std::string>& file) {
    if (inlineJSON && file) {
        fail("Use either inline JSON or a JSON file, not both");
    }
    if (inlineJSON) {
        return inlineJSON;
    }
    if (!file) {
        return std::nullopt;
    }
    auto failure = [&](int err) {
        fail("Unable to read JSON file " + *file + ": " + std::strerror(err));
    };
    int fd = ::open(file->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failure(errno);
    }
    std::string text;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            int err = errno;
            ::close(fd);
            failure(err);
        }
        text.append(buffer, std::size_t(n));
    }
    ::close(fd);
    return text;
}

json::value decodeKinestoJSONObject(const std::string& text) {
    if (!JSONText::isUTF8(text)) {
        fail("JSON input must be UTF-8 text");
    }
    auto parsed = JSONText::parseObjectOrArray(text);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        fail("Invalid JSON input: " + *error);
    }
    return std::move(std::get<json::value>(parsed));
}

json::object readKinestoToolArguments(const std::optional<std::string>& inlineJSON,
                                      const std::optional<std::string>& file) {
    auto source = readKinestoJSONSource(inlineJSON, file);
    if (!source) {
        return {};
    }
    auto value = decodeKinestoJSONObject(*source);
    if (!value.is_object()) {
        fail("--args must be a JSON object");
    }
    return std::move(value.get_object());
}

std::vector<KinestoCallSpec> readKinestoCallSequence(const std::optional<std::string>& inlineJSON,
                                                     const std::optional<std::string>& file) {
    auto source = readKinestoJSONSource(inlineJSON, file);
    if (!source) {
        fail("call sequence requires --calls or --calls-file");
    }
    auto value = decodeKinestoJSONObject(*source);
    if (!value.is_array()) {
        fail("--calls must be a JSON array");
    }
    std::vector<KinestoCallSpec> calls;
    std::size_t n = 0;
    for (auto& element : value.get_array()) {
        auto item = "call sequence item #" + std::to_string(++n);
        if (!element.is_object()) {
            fail(item + " must be a JSON object");
        }
        auto& o = element.get_object();
        const json::value* tool =
            o.contains("tool") ? o.if_contains("tool") : o.if_contains("name");
        if (!tool || !tool->is_string() || tool->get_string().empty()) {
            fail(item + " requires a non-empty tool");
        }
        const json::value* args =
            o.contains("args") ? o.if_contains("args") : o.if_contains("arguments");
        if (args && !args->is_object()) {
            fail(item + " args must be a JSON object");
        }
        calls.push_back(
            {std::string(tool->get_string()), args ? args->get_object() : json::object{}});
    }
    return calls;
}

KinestoCallOutput runKinestoCall(const KinestoCallInvocation& invocation,
                                 ComputerUseService& service,
                                 const std::function<void(double seconds)>& sleepHandler) {
    ComputerUseToolDispatcher dispatcher(service);
    if (auto* single = std::get_if<KinestoSingleCall>(&invocation)) {
        auto arguments = readKinestoToolArguments(single->argumentsJSON, single->argumentsFile);
        auto result = dispatcher.callToolAsResult(single->toolName, arguments);
        return {result.asDictionary(), result.isError};
    }
    const auto& sequence = std::get<KinestoCallSequence>(invocation);
    // Every call is checked before the first one runs.
    auto calls = readKinestoCallSequence(sequence.callsJSON, sequence.callsFile);
    json::array results;
    bool hasToolError = false;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        auto result = dispatcher.callToolAsResult(calls[i].tool, calls[i].arguments);
        results.push_back(json::object{{"tool", calls[i].tool}, {"result", result.asDictionary()}});
        hasToolError = result.isError;
        if (hasToolError) {
            break;
        }
        if (i + 1 < calls.size() && sequence.interCallDelay > 0 && sleepHandler) {
            sleepHandler(sequence.interCallDelay);
        }
    }
    return {std::move(results), hasToolError};
}

} // namespace kinesto
