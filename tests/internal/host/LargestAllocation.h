#pragma once

#include <atomic>
#include <cstddef>

namespace torvane::testing {

// The largest single allocation (operator new) of the test process since it was last set to
// 0: code that allocates what a peer merely announces shows up here.
extern std::atomic<std::size_t> largestAllocation;

} // namespace torvane::testing
