#include "KinestoKit/KinestoCallRunner.h"

#include <QString>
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

bool isUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80           ? 1
                             : (c >> 5) == 0x6  ? 2
                             : (c >> 4) == 0xE  ? 3
                             : (c >> 3) == 0x1E ? 4
                                                : 0;
        if (length == 0 || i + length > text.size()) {
            return false;
        }
        std::uint32_t code = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto d = static_cast<unsigned char>(text[i + k]);
            if ((d >> 6) != 0x2) {
                return false;
            }
            code = code << 6 | (d & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond Unicode are not UTF-8.
        static constexpr std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
        i += length;
    }
    return true;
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
    return prettyJSON(jsonObject);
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
    if (!isUTF8(text)) {
        fail("JSON input must be UTF-8 text");
    }
    boost::system::error_code ec;
    auto value = json::parse(text, ec);
    if (ec) {
        fail("Invalid JSON input: " + ec.message());
    }
    if (!value.is_object() && !value.is_array()) {
        fail("Invalid JSON input: the top level is not an object or an array");
    }
    return value;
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

} // namespace kinesto
