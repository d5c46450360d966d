#pragma once
// Gives the system back the memory a large view freed when it closed.

#include <functional>

namespace torvane {

// Hands back the heap pages that hold nothing but freed blocks, for the moment right after a
// large view has gone. The C library keeps each thread's last freed blocks of every small size
// at hand for that thread's next allocations, and counts them as in use: after a view closes
// they are the view's last blocks, each alone in a page the view had filled, so each keeps its
// page although the rest of it is free. This puts blocks from elsewhere in their place and then
// returns every free page. False where the program's allocator is not the C library's (a
// sanitizer's), which leaves this to that allocator.
bool returnFreedMemory();

// Holds the sizes from which the C library gives a heap's free end back to the system, and from
// which it maps a large block apart, at their starting values for the rest of the program. By
// default it raises both, for good, to about the largest block the program has freed (a long
// chat's whole record, read at each change by the thread that reads the host: megabytes), and it
// never trims the free end of another thread's heap when asked to (returnFreedMemory above): that
// thread's heap then keeps as many pages as its largest read took. Called once, at start. False
// where the program's allocator is not the C library's.
bool holdHeapThresholds();

// Runs `make` on a thread of its own and waits for it, for what is made to be kept once a large
// view has gone (a closed thread's record made anew). The C library gives each thread a heap of
// its own: what `make` allocates there lies together, whereas made here it would fill the holes
// the view left among this heap's pages, a block in each, and keep every one of those pages. What
// `make` throws is thrown here. True when it ran apart; where the program's allocator is not the
// C library's, or no thread can be started, it runs here and answers false.
bool makeTogether(const std::function<void()>& make);

} // namespace torvane
