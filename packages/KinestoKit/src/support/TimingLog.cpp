#include "KinestoKit/support/TimingLog.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern char** environ;

namespace kinesto {

Environment processEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        if (eq != std::string_view::npos) {
            env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
        }
    }
    return env;
}

bool switchIsOn(const std::optional<std::string>& value) {
    if (!value) {
        return false;
    }
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(value->begin(), value->end(), isSpace);
    auto end = std::find_if_not(value->rbegin(), value->rend(), isSpace).base();
    std::string word = begin < end ? std::string(begin, end) : std::string();
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return word == "1" || word == "true" || word == "yes" || word == "on";
}

namespace TimingLog {

namespace {

std::atomic<bool>& flag() {
    static std::atomic<bool> on = [] {
        const char* v = std::getenv("KINESTO_DEBUG_TIMING");
        return switchIsOn(v ? std::optional<std::string>(v) : std::nullopt);
    }();
    return on;
}

std::mutex sinkMutex;
std::function<void(std::string_view)>& sink() {
    static std::function<void(std::string_view)> s;
    return s;
}

} // namespace

bool enabled() {
    return flag().load();
}
void setEnabled(bool on) {
    flag().store(on);
}

void setSink(std::function<void(std::string_view)> s) {
    std::lock_guard lock(sinkMutex);
    sink() = std::move(s);
}

std::string line(std::string_view label, double milliseconds) {
    char number[64];
    std::snprintf(number, sizeof number, "%.1f", milliseconds);
    return "[kinesto] timing " + std::string(label) + " " + number + "ms\n";
}

void log(std::string_view label, double since, torvane::platform::Clock& clock) {
    if (!enabled()) {
        return;
    }
    auto text = line(label, (clock.now() - since) * 1000.0);
    std::lock_guard lock(sinkMutex);
    if (sink()) {
        sink()(text);
    } else {
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
}

} // namespace TimingLog

namespace InputTiming {

namespace {

std::optional<double> parse(std::string_view name, const Environment& environment) {
    auto it = environment.find(std::string(name));
    if (it == environment.end() || it->second.empty()) {
        return std::nullopt;
    }
    // The whole value must be a number; surrounding blanks make it unparsable.
    const std::string& text = it->second;
    if (std::isspace(static_cast<unsigned char>(text.front()))) {
        return std::nullopt;
    }
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size()) {
        return std::nullopt;
    }
    if (!(v >= 0)) {
        return 0.0;
    }
    return v;
}

} // namespace

double milliseconds(std::string_view name, double defaultMilliseconds,
                    const Environment& environment) {
    return parse(name, environment).value_or(defaultMilliseconds) / 1000.0;
}

double factor(std::string_view name, double defaultValue, const Environment& environment) {
    return parse(name, environment).value_or(defaultValue);
}

double typeChunkDelay() {
    static const double v =
        milliseconds("KINESTO_TYPE_CHUNK_DELAY_MS", typeChunkDelayDefaultMilliseconds);
    return v;
}
double pressKeySettle() {
    static const double v =
        milliseconds("KINESTO_PRESS_KEY_SETTLE_MS", pressKeySettleDefaultMilliseconds);
    return v;
}
double focusRecordSettle() {
    static const double v = milliseconds("KINESTO_FOCUS_RECORD_SETTLE_MS", 10);
    return v;
}
double skyClickDelayScale() {
    static const double v = factor("KINESTO_SKY_CLICK_DELAY_SCALE", 0.2);
    return v;
}

} // namespace InputTiming

std::optional<double> waitUntil(double timeout, const std::function<bool(double)>& condition,
                                double interval, torvane::platform::Clock& clock) {
    const double start = clock.now();
    for (;;) {
        double elapsed = clock.now() - start;
        if (!(timeout > elapsed)) {
            return std::nullopt;
        }
        if (condition(elapsed)) {
            return clock.now() - start;
        }
        clock.sleep(interval);
    }
}

} // namespace kinesto
