#include "Torvane/meetings/MeetingAudioCodec.h"

#include "platform/appinfo/AppModule.h"

namespace torvane::meetings::codec {

namespace {
constexpr std::string_view fileName = "libtorvane-meeting-codec.so";
} // namespace

std::string modulePath() {
    return platform::appinfo::appModulePath(fileName);
}

const Functions* functions(std::string* why) {
    // Loaded once and kept: its encoders may be running on any capture's thread.
    static const auto loaded = platform::appinfo::openAppModule<Functions>(
        fileName, "torvane_meeting_codec", "the meeting codec", [](const Functions& f) {
            return f.version == Functions::current && f.openEncoder && f.makeResampler;
        });
    if (why) {
        *why = loaded.why;
    }
    return loaded.functions;
}

} // namespace torvane::meetings::codec
