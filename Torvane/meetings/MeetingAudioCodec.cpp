#include "Torvane/meetings/MeetingAudioCodec.h"

#include <dlfcn.h>
#include <filesystem>

namespace torvane::meetings::codec {

std::string modulePath() {
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (program.parent_path().parent_path() / "lib/torvane/libtorvane-meeting-codec.so")
        .string();
}

const Functions* functions(std::string* why) {
    struct Loaded {
        const Functions* functions = nullptr;
        std::string why;
    };
    // Loaded once and kept: its encoders may be running on any capture's thread.
    static const Loaded loaded = [] {
        Loaded out;
        const std::string path = modulePath();
        void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* error = ::dlerror();
            out.why = error ? error : "the meeting codec " + path + " could not be loaded";
            return out;
        }
        using Entry = const Functions* (*)();
        auto entry = reinterpret_cast<Entry>(::dlsym(module, "torvane_meeting_codec"));
        const Functions* functions = entry ? entry() : nullptr;
        if (!functions || functions->version != Functions::current || !functions->openEncoder ||
            !functions->makeResampler) {
            out.why = "the meeting codec " + path + " is not of this build";
            return out;
        }
        out.functions = functions;
        return out;
    }();
    if (why) {
        *why = loaded.why;
    }
    return loaded.functions;
}

} // namespace torvane::meetings::codec
