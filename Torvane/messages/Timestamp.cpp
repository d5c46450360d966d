#include "Torvane/messages/Timestamp.h"

namespace torvane::messages {

namespace {

// Reads exactly `count` digits at `at`, advancing it.
std::optional<int> digits(std::string_view text, std::size_t& at, std::size_t count) {
    if (at + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    at += count;
    return value;
}

bool take(std::string_view text, std::size_t& at, char expected) {
    if (at < text.size() && text[at] == expected) {
        ++at;
        return true;
    }
    return false;
}

} // namespace

std::optional<Instant> parseTimestamp(std::string_view text) {
    using namespace std::chrono;
    std::size_t at = 0;
    const auto year = digits(text, at, 4);
    if (!year || !take(text, at, '-')) {
        return std::nullopt;
    }
    const auto month = digits(text, at, 2);
    if (!month || !take(text, at, '-')) {
        return std::nullopt;
    }
    const auto day = digits(text, at, 2);
    if (!day || !(take(text, at, 'T') || take(text, at, 't'))) {
        return std::nullopt;
    }
    const auto hour = digits(text, at, 2);
    if (!hour || !take(text, at, ':')) {
        return std::nullopt;
    }
    const auto minute = digits(text, at, 2);
    if (!minute || !take(text, at, ':')) {
        return std::nullopt;
    }
    const auto second = digits(text, at, 2);
    if (!second) {
        return std::nullopt;
    }
    microseconds fraction{0};
    if (take(text, at, '.')) {
        const std::size_t first = at;
        std::int64_t micros = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            if (at - first < 6) {
                micros = micros * 10 + (text[at] - '0');
            }
        }
        if (at == first) {
            return std::nullopt;
        }
        for (std::size_t read = at - first; read < 6; ++read) {
            micros *= 10;
        }
        fraction = microseconds(micros);
    }
    minutes offset{0};
    if (take(text, at, 'Z') || take(text, at, 'z')) {
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const bool east = text[at++] == '+';
        const auto hours = digits(text, at, 2);
        if (!hours || !take(text, at, ':')) {
            return std::nullopt;
        }
        const auto mins = digits(text, at, 2);
        if (!mins || *hours > 23 || *mins > 59) {
            return std::nullopt;
        }
        offset = (east ? 1 : -1) * (std::chrono::hours(*hours) + minutes(*mins));
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const year_month_day date{std::chrono::year(*year), std::chrono::month(unsigned(*month)),
                              std::chrono::day(unsigned(*day))};
    if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    // The local time minus its offset is the instant.
    return Instant(sys_days(date)) + std::chrono::hours(*hour) + minutes(*minute) +
           seconds(*second) + fraction - offset;
}

} // namespace torvane::messages
