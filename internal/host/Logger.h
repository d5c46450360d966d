#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvane::host {

enum class LogLevel { Debug, Info, Warn, Error };

// A structured logger that writes one "key=value" text line per entry (time, level, msg, then
// the entry's own keys) to a file descriptor, at or above its level. The host logs to the
// standard error stream, since its standard output carries only frames to the extension.
class Logger {
public:
    using Fields = std::vector<std::pair<std::string, std::string>>;

    explicit Logger(int fd = 2, LogLevel level = LogLevel::Info)
        : fd_(fd)
        , level_(level) {}

    void log(LogLevel level, std::string_view msg, const Fields& fields = {});
    void info(std::string_view msg, const Fields& fields = {}) { log(LogLevel::Info, msg, fields); }
    void warn(std::string_view msg, const Fields& fields = {}) { log(LogLevel::Warn, msg, fields); }

    // The text of one line without the time key, for tests.
    static std::string formatLine(std::string_view time, LogLevel level, std::string_view msg,
                                  const Fields& fields);

private:
    int fd_;
    LogLevel level_;
    std::mutex mutex_;
};

} // namespace torvane::host
