#include "internal/host/ActiveSocketRecord.h"
#include "internal/host/Logger.h"
#include "internal/wire/Error.h"
#include "tests/internal/host/FdStream.h"

#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <sys/stat.h>

using namespace torvane::host;
using torvane::testing::TempDir;
using torvane::testing::readWholeFile;


TEST(ActiveSocketRecord, WrittenIndentedPrivateAndRemovedOnlyForItsSocket) {
    TempDir dir;
    const std::string folder = dir.path + "/sockets";
    const auto t = parseTimeRFC3339("2026-03-04T05:06:07.5Z").value();
    writeActiveSocketRecord(folder, ActiveSocketRecord{"/x/a.sock", 0, t});
    EXPECT_EQ(readWholeFile(folder + "/active.json"), "{\n"
                                              "  \"socketPath\": \"/x/a.sock\",\n"
                                              "  \"pid\": 0,\n"
                                              "  \"startedAt\": \"2026-03-04T05:06:07.5Z\"\n"
                                              "}\n");
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/active.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const auto r = readActiveSocketRecord(folder);
    EXPECT_EQ(r.socketPath, "/x/a.sock");
    EXPECT_EQ(r.startedAt, t);

    removeActiveSocketRecord(folder, "/x/other.sock");
    EXPECT_TRUE(std::filesystem::exists(folder + "/active.json"));
    removeActiveSocketRecord(folder, "/x/a.sock");
    EXPECT_FALSE(std::filesystem::exists(folder + "/active.json"));
    EXPECT_NO_THROW(removeActiveSocketRecord(folder, "/x/a.sock"));
    // Only the record itself is left behind by the atomic writes: no temporary files.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(ActiveSocketRecord, BadRecordsAreErrors) {
    TempDir dir;
    try {
        readActiveSocketRecord(dir.path);
        FAIL();
    } catch (const torvane::wire::Error& e) {
        EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    }
    std::ofstream(dir.path + "/active.json") << R"({"socketPath":"","pid":1})";
    EXPECT_THROW(
        {
            try {
                readActiveSocketRecord(dir.path);
            } catch (const torvane::wire::Error& e) {
                EXPECT_STREQ(e.what(), "active socket record has empty socketPath");
                throw;
            }
        },
        torvane::wire::Error);
    std::ofstream(dir.path + "/active.json") << "{";
    EXPECT_THROW(readActiveSocketRecord(dir.path), torvane::wire::Error);
    EXPECT_THROW(removeActiveSocketRecord(dir.path, "/x"), torvane::wire::Error);
}

TEST(Time, FormatsAndReadsRfc3339) {
    const auto t = parseTimeRFC3339("2026-12-17T07:54:56.123456789Z").value();
    EXPECT_EQ(formatTimeRFC3339Nano(t), "2026-12-17T07:54:56.123456789Z");
    EXPECT_EQ(formatTimeRFC3339Nano(parseTimeRFC3339("2026-12-17T07:54:56Z").value()),
              "2026-12-17T07:54:56Z");
    EXPECT_EQ(formatTimeRFC3339Nano(parseTimeRFC3339("2026-12-17T09:54:56.1+02:00").value()),
              "2026-12-17T07:54:56.1Z");
    EXPECT_FALSE(parseTimeRFC3339("2026-12-17 07:54:56"));
}

TEST(Misc, RandomIdsAreVersionFourUuids) {
    const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    const auto a = randomID();
    EXPECT_TRUE(std::regex_match(a, uuid)) << a;
    EXPECT_NE(a, randomID());
    EXPECT_EQ(
        Logger::formatLine("", LogLevel::Warn, "failed to x", {{"error", "a \"b\""}, {"n", "1"}}),
        "level=WARN msg=\"failed to x\" error=\"a \\\"b\\\"\" n=1\n");
}
