#pragma once
// Gives the system back the memory a large view freed when it closed.

namespace torvane {

// Hands back the heap pages that hold nothing but freed blocks, for the moment right after a
// large view has gone. The C library keeps each thread's last freed blocks of every small size
// at hand for that thread's next allocations, and counts them as in use: after a view closes
// they are the view's last blocks, each alone in a page the view had filled, so each keeps its
// page although the rest of it is free. This puts blocks from elsewhere in their place and then
// returns every free page. False where the program's allocator is not the C library's (a
// sanitizer's), which leaves this to that allocator.
bool returnFreedMemory();

} // namespace torvane
