#pragma once
// The base of every error of the capture area. Each carries the exact text the runtime host
// receives as the failed request's error; callers pass what() on as it is.

#include <stdexcept>

namespace torvane::capture {

class CaptureAreaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace torvane::capture
