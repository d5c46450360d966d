// The capture records as the runtime host reads and writes them.

#include "Torvane/capture/CaptureRecords.h"
#include "Torvane/capture/NativeCapturePermissions.h"

#include <boost/json.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace torvane::capture;
using torvane::contracts::DecodingError;
namespace json = boost::json;

namespace {

std::string written(const auto& record) {
    return json::serialize(torvane::contracts::encode(record));
}

NativeCaptureCommand command(const char* text) {
    return torvane::contracts::decode<NativeCaptureCommand>(json::parse(text));
}

} // namespace

TEST(CaptureRecords, AbsentMembersAreLeftOutAndRequiredOnesAlwaysWritten) {
    EXPECT_EQ(written(NativeTargetInfo{}), "{}");
    EXPECT_EQ(written(NativeSnapshotResult{}), R"({"target":{}})");
    EXPECT_EQ(written(NativeBridgeEvent{"bridge.started", "2026-03-01T09:15:27.481Z"}),
              R"({"type":"bridge.started","timestamp":"2026-03-01T09:15:27.481Z"})");
    EXPECT_EQ(written(NativeAXPrivacy{}), R"({"text":[],"webAreaURLs":[],"truncated":false})");

    NativeInputEventPayload keyboard{"keyboard", 38, "a", std::nullopt, 0x20000, false};
    keyboard.eventType = "10";
    EXPECT_EQ(written(keyboard), R"({"kind":"keyboard","keyCode":38,"characters":"a",)"
                                 R"("modifierFlags":131072,"isRepeat":false,"eventType":"10"})");
    NativeInputEventPayload scroll{"mouse"};
    scroll.modifierFlags = 0;
    scroll.deltaX = 0;
    scroll.deltaY = -10;
    scroll.eventType = "22";
    EXPECT_EQ(written(scroll), R"({"kind":"mouse","modifierFlags":0,"deltaX":0E0,"deltaY":-1E1,)"
                               R"("eventType":"22"})");
    // Flags keep all 64 bits.
    NativeInputEventPayload high{"mouse"};
    high.modifierFlags = std::numeric_limits<std::uint64_t>::max();
    high.eventType = "1";
    EXPECT_EQ(written(high),
              R"({"kind":"mouse","modifierFlags":18446744073709551615,"eventType":"1"})");

    // A result is written as the record it holds, with no tag.
    NativeScreenshotCapture shot{"iVBOR", "png", "native-screencapturekit",
                                 "desktop-independent-window", 2, 3, "window:7", "Window 7"};
    shot.capturedAt = "2026-03-01T09:15:27Z";
    EXPECT_EQ(encodeResult(shot), torvane::contracts::encode(shot));
    EXPECT_EQ(encodeResult(NativeSnapshotResult{}), json::parse(R"({"target":{}})"));
}

TEST(CaptureRecords, ReadsCommandsStrictlyAndIgnoresUnknownKeys) {
    auto c = command(R"({"type":"snapshot","maxNodes":null,"target":null,"extra":1})");
    EXPECT_EQ(c.type, "snapshot");
    EXPECT_FALSE(c.maxNodes);
    EXPECT_FALSE(c.target);
    c = command(R"({"type":"snapshot","maxNodes":50,"target":{"pid":7,"windowId":4294967295}})");
    EXPECT_EQ(c.maxNodes, 50);
    EXPECT_EQ(c.target->pid, 7);
    EXPECT_EQ(c.target->windowId, 4294967295);

    struct Bad {
        const char* json;
        DecodingError::Kind kind;
        const char* path;
    };
    const Bad cases[] = {
        {R"({"maxNodes":5})", DecodingError::Kind::keyNotFound, ""},
        {R"({"type":"snapshot","target":{"pid":2147483648}})", DecodingError::Kind::dataCorrupted,
         "target.pid"},
        {R"({"type":"snapshot","maxNodes":"50"})", DecodingError::Kind::typeMismatch,
         "maxNodes"},
        {R"({"type":null})", DecodingError::Kind::valueNotFound, "type"},
    };
    for (const auto& b : cases) {
        try {
            command(b.json);
            ADD_FAILURE() << b.json << " was read";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), b.kind) << b.json;
            EXPECT_EQ(e.pathText(), b.path) << b.json;
            if (b.kind == DecodingError::Kind::keyNotFound) {
                EXPECT_NE(std::string(e.what()).find("type"), std::string::npos) << e.what();
            }
        }
    }
}

TEST(CaptureRecords, RectanglesAreMadeOnlyFromFiniteNumbers) {
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(NativeRect::checked(-0.5, 2, 3, 4));
    for (auto r : {NativeRect::checked(nan, 0, 1, 1), NativeRect::checked(0, inf, 1, 1),
                   NativeRect::checked(0, 0, -inf, 1), NativeRect::checked(0, 0, 1, nan)}) {
        EXPECT_FALSE(r);
    }
}

TEST(CaptureRecords, TimestampsAreUtcWithAndWithoutMilliseconds) {
    using namespace std::chrono;
    const auto t = sys_days{year{2026} / March / 1} + hours{9} + minutes{15} + seconds{27} +
                   milliseconds{81};
    EXPECT_EQ(eventTimestamp(t), "2026-03-01T09:15:27.081Z");
    EXPECT_EQ(wholeSecondTimestamp(t), "2026-03-01T09:15:27Z");
}

TEST(CapturePermissionNames, AreMatchedExactlyAndSnapshotsNeedBothKeys) {
    EXPECT_EQ(nativeCapturePermission("accessibility"), NativeCapturePermission::accessibility);
    EXPECT_EQ(nativeCapturePermission("screenRecording"), NativeCapturePermission::screenRecording);
    for (auto bad : {"ScreenRecording", "screen_recording", "Accessibility", "microphone", ""}) {
        EXPECT_FALSE(nativeCapturePermission(bad)) << bad;
    }
    auto snapshot = torvane::contracts::decode<NativeCapturePermissionSnapshot>(
        json::parse(R"({"accessibility":true,"screenRecording":false})"));
    EXPECT_EQ(snapshot, (NativeCapturePermissionSnapshot{true, false}));
    try {
        torvane::contracts::decode<NativeCapturePermissionSnapshot>(
            json::parse(R"({"accessibility":true})"));
        ADD_FAILURE() << "a snapshot without screenRecording was read";
    } catch (const DecodingError& e) {
        EXPECT_EQ(e.kind(), DecodingError::Kind::keyNotFound);
        EXPECT_NE(std::string(e.what()).find("screenRecording"), std::string::npos);
    }
}
