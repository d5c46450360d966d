// A library whose loading never ends: its constructor tells the crash probe that it runs, then
// waits for good. While it waits, the loading thread holds the dynamic loader's lock.
#include <cstdlib>
#include <unistd.h>

namespace {

__attribute__((constructor)) void stallTheLoader() {
    if (const char* fd = std::getenv("TORVANE_LOADER_STALL_FD")) {
        const char byte = 1;
        (void)!::write(std::atoi(fd), &byte, 1);
    }
    for (;;) {
        ::pause();
    }
}

} // namespace
