#pragma once
// The input layer's tests: a simulated input desktop and window list on a manual clock, and
// ways to read what was posted.

#include "KinestoKit/input/InputServices.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "KinestoKit/support/TimingLog.h"
#include "platform/input/SimulatedInputDesktop.h"
#include "platform/windows/SimulatedDesktop.h"

#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace kinesto::testing {

using torvane::platform::input::SimulatedInputDesktop;

// The events of one kind a simulated desktop was given, in order.
template <class T>
std::vector<T> postedEvents(const SimulatedInputDesktop& input) {
    std::vector<T> out;
    for (auto& p : input.posted()) {
        if (auto* e = std::get_if<T>(&p.event)) {
            out.push_back(*e);
        }
    }
    return out;
}

struct Desk {
    torvane::platform::ManualClock clock;
    SimulatedInputDesktop input;
    torvane::platform::windows::SimulatedDesktop windows;
    const torvane::platform::ax::Accessibility* accessibility = nullptr;
    InputPacing pacing;

    InputServices services() {
        InputServices s;
        s.desktop = &input;
        s.windows = &windows;
        s.apps = &windows;
        s.accessibility = accessibility;
        s.clock = &clock;
        s.pacing = pacing;
        return s;
    }

    template <class T>
    std::vector<T> posted() const {
        return postedEvents<T>(input);
    }
};

// Collects timing lines while it lives.
class TimingLines {
public:
    TimingLines() {
        was_ = TimingLog::enabled();
        TimingLog::setEnabled(true);
        TimingLog::setSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~TimingLines() {
        TimingLog::setSink({});
        TimingLog::setEnabled(was_);
    }
    // The labels, in order.
    std::vector<std::string> labels() const {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        for (auto& l : lines_) {
            auto start = std::string("[kinesto] timing ").size();
            out.push_back(l.substr(start, l.rfind(' ') - start));
        }
        return out;
    }

private:
    bool was_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

// Runs `body` and checks that it throws the toolkit's error of this kind and text.
template <class Body>
void expectError(Body&& body, ComputerUseError::Kind kind, const std::string& text,
                 const std::string& what = {}) {
    try {
        body();
        ADD_FAILURE() << what << ": no error, expected " << text;
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), kind) << what << ": " << e.text();
        EXPECT_EQ(e.text(), text) << what;
    }
}

} // namespace kinesto::testing
