#include "internal/host/Logger.h"

#include "internal/host/Time.h"

#include <unistd.h>

namespace torvane::host {

namespace {

const char* levelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "DEBUG";
    case LogLevel::Info:
        return "INFO";
    case LogLevel::Warn:
        return "WARN";
    case LogLevel::Error:
        return "ERROR";
    }
    return "INFO";
}

// Values with blanks, quotes, '=' or control characters are quoted so that a line always
// splits back into its keys.
void appendValue(std::string& out, std::string_view v) {
    bool plain = !v.empty();
    for (unsigned char c : v) {
        if (c <= ' ' || c == '"' || c == '=' || c == 0x7F) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += v;
        return;
    }
    out += '"';
    for (unsigned char c : v) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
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
            if (c < 0x20 || c == 0x7F) {
                static const char hex[] = "0123456789abcdef";
                out += "\\x";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace

std::string Logger::formatLine(std::string_view time, LogLevel level, std::string_view msg,
                               const Fields& fields) {
    std::string line;
    if (!time.empty()) {
        line += "time=";
        line += time;
        line += ' ';
    }
    line += "level=";
    line += levelName(level);
    line += " msg=";
    appendValue(line, msg);
    for (const auto& [k, v] : fields) {
        line += ' ';
        line += k;
        line += '=';
        appendValue(line, v);
    }
    line += '\n';
    return line;
}

void Logger::log(LogLevel level, std::string_view msg, const Fields& fields) {
    if (level < level_) {
        return;
    }
    const std::string line = formatLine(formatTimeMillis(SystemClock::now()), level, msg, fields);
    std::lock_guard lock(mutex_);
    std::size_t off = 0;
    while (off < line.size()) {
        const ssize_t n = ::write(fd_, line.data() + off, line.size() - off);
        if (n <= 0) {
            break;
        }
        off += static_cast<std::size_t>(n);
    }
}

} // namespace torvane::host
