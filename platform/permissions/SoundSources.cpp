#include "platform/permissions/SoundSources.h"

#include <memory>
#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/mainloop.h>

namespace torvane::platform::permissions {

namespace {

struct SourceCount {
    bool done = false;
    int capture = 0;
};

void onSource(pa_context*, const pa_source_info* info, int last, void* user) {
    auto& count = *static_cast<SourceCount*>(user);
    if (last != 0) {
        count.done = true; // the end of the list, or a failed listing
        return;
    }
    if (info && info->monitor_of_sink == PA_INVALID_INDEX) {
        ++count.capture;
    }
}

} // namespace

bool soundServerGivesSource(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + timeout;
    std::unique_ptr<pa_mainloop, void (*)(pa_mainloop*)> loop(pa_mainloop_new(), pa_mainloop_free);
    if (!loop) {
        return false;
    }
    std::unique_ptr<pa_context, void (*)(pa_context*)> context(
        pa_context_new(pa_mainloop_get_api(loop.get()), "Torvane"), pa_context_unref);
    if (!context ||
        pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        return false;
    }
    SourceCount count;
    bool listing = false;
    bool answer = false;
    while (!count.done) {
        const auto state = pa_context_get_state(context.get());
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) {
            break;
        }
        if (state == PA_CONTEXT_READY && !listing) {
            pa_operation* op = pa_context_get_source_info_list(context.get(), onSource, &count);
            if (!op) {
                break;
            }
            pa_operation_unref(op);
            listing = true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            break;
        }
        if (pa_mainloop_prepare(loop.get(), int(left.count())) < 0 ||
            pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0) {
            break;
        }
    }
    answer = count.done && count.capture > 0;
    pa_context_disconnect(context.get());
    return answer;
}

} // namespace torvane::platform::permissions
