#pragma once
// The failures of agent runs that the views show, each carrying its user-facing text.

#include <stdexcept>
#include <string>

namespace torvane::runs {

class RunsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The host took an answer but refused it: its reason, or "The answer was not sent.".
class ExecutionInputRefused : public RunsError {
public:
    explicit ExecutionInputRefused(const std::string& reason)
        : RunsError(reason) {}
};

} // namespace torvane::runs
