#include "cmd/torvane-browser/BrowserProfiles.h"
#include "cmd/torvane-browser/ExtensionStorage.h"
#include "tests/cmd/torvane-browser/HomeFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <leveldb/db.h>
#include <leveldb/options.h>
#include <snappy.h>

using namespace torvane::browser;
using torvane::testing::HomeFixture;
using torvane::testing::kID;
using torvane::testing::readWholeFile;
using torvane::testing::TempDir;

namespace {


std::string filesWithSuffix(const std::string& dir, const std::string& suffix) {
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string p = e.path().string();
        if (p.size() >= suffix.size() && p.substr(p.size() - suffix.size()) == suffix &&
            std::filesystem::file_size(p) > 0) {
            return p;
        }
    }
    return {};
}

// The needle repeats itself, so Snappy stores most of it as a back-reference: it is not in the
// compressed bytes, only in the decoded block.
const std::string kRepeatingId = "k7Q2-k7Q2-k7Q2-k7Q2-k7Q2-k7Q2-k7Q2";

std::string varint(std::uint64_t v) {
    std::string out;
    while (v >= 0x80) {
        out += static_cast<char>((v & 0x7F) | 0x80);
        v >>= 7;
    }
    out += static_cast<char>(v);
    return out;
}

std::string le32(std::uint32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return s;
}

// A small table: the given data blocks (each with its compression byte), an index block naming
// them, and the footer.
std::string makeTable(const std::vector<std::pair<std::string, char>>& blocks, bool magic = true) {
    std::string file;
    std::string index;
    for (const auto& [block, compression] : blocks) {
        const std::string handle = varint(file.size()) + varint(block.size());
        file += block;
        file += compression;
        file += std::string(4, '\0');
        index += varint(0) + varint(1) + varint(handle.size()) + "k" + handle;
    }
    index += le32(0) + le32(1);
    const std::string indexHandle = varint(file.size()) + varint(index.size());
    file += index + '\0' + std::string(4, '\0');
    std::string footer = varint(0) + varint(0) + indexHandle;
    footer.resize(40, '\0');
    std::string m(8, '\0');
    const std::uint64_t magicValue = magic ? 0xdb4775248b80fb57ull : 0x1234;
    for (int i = 0; i < 8; ++i) {
        m[i] = static_cast<char>((magicValue >> (8 * i)) & 0xFF);
    }
    return file + footer + m;
}

std::string compressed(const std::string& raw) {
    std::string out;
    snappy::Compress(raw.data(), raw.size(), &out);
    return out;
}

} // namespace

TEST(ExtensionStorage, FindsIdsInRealLevelDbTablesAndLogs) {
    TempDir dir;
    const std::string tablePath = dir.path + "/table";
    {
        leveldb::Options options;
        options.create_if_missing = true;
        options.compression = leveldb::kSnappyCompression;
        leveldb::DB* raw = nullptr;
        ASSERT_TRUE(leveldb::DB::Open(options, tablePath, &raw).ok());
        std::unique_ptr<leveldb::DB> db(raw);
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(
                db->Put({}, "key" + std::to_string(i), "filler filler filler " + std::to_string(i))
                    .ok());
        }
        ASSERT_TRUE(db->Put({}, "instanceId", kRepeatingId).ok());
        db->CompactRange(nullptr, nullptr);
    }
    const std::string ldb = filesWithSuffix(tablePath, ".ldb");
    ASSERT_FALSE(ldb.empty());
    const std::string tableBytes = readWholeFile(ldb);
    ASSERT_EQ(tableBytes.find(kRepeatingId), std::string::npos) << "stored uncompressed";
    EXPECT_TRUE(levelDBFileContains("000005.ldb", tableBytes, kRepeatingId));
    EXPECT_FALSE(levelDBFileContains("000005.ldb", tableBytes, "k7Q2-k7Q2-absent"));
    // Named as a log, the same bytes are not decoded as a table.
    EXPECT_FALSE(levelDBFileContains("000005.log", tableBytes, kRepeatingId));

    // A value larger than a log block is split across blocks by record headers.
    const std::string logPath = dir.path + "/log";
    const std::string id = "3b0d2a58-3c1e-4a7e-9d1f-6a2b8c4e5f70";
    {
        leveldb::Options options;
        options.create_if_missing = true;
        leveldb::DB* raw = nullptr;
        ASSERT_TRUE(leveldb::DB::Open(options, logPath, &raw).ok());
        std::unique_ptr<leveldb::DB> db(raw);
        // Batch header, key and the value's prefix put the id across the first block's end.
        std::string value(32768 - 60, 'v');
        value += id;
        value += std::string(1000, 'w');
        ASSERT_TRUE(db->Put({}, "instanceId", value).ok());
    }
    const std::string logBytes = readWholeFile(filesWithSuffix(logPath, ".log"));
    ASSERT_EQ(logBytes.find(id), std::string::npos) << "id not split by the block boundary";
    EXPECT_TRUE(levelDBFileContains("000003.log", logBytes, id));
}

TEST(ExtensionStorage, LogRecordsStopAtPaddingAndAtRecordsCrossingTheBlock) {
    auto record = [](const std::string& payload, char type = 1) {
        std::string r(4, '\0');
        r += static_cast<char>(payload.size() & 0xFF);
        r += static_cast<char>(payload.size() >> 8);
        r += type;
        return r + payload;
    };
    std::string block = record("first") + record(std::string(40000, 'x'));
    block.resize(32768, 'y');
    std::string data = block + record("second") + std::string(7, '\0') + record("hidden");
    EXPECT_EQ(levelDBLogRecords(data), "firstsecond");
    EXPECT_EQ(levelDBLogRecords(""), "");
    EXPECT_EQ(levelDBLogRecords("abc"), "");
}

TEST(ExtensionStorage, TablesAreBoundsCheckedAndSkipUnknownCompression) {
    const std::string needle = "k7Q2-k7Q2-k7Q2-k7Q2-k7Q2-k7Q2-k7Q2";
    // Compression byte 2 is skipped; the next entry still counts.
    const std::string table = makeTable({{compressed(needle), 2}, {compressed(needle), 1}});
    ASSERT_EQ(table.find(needle), std::string::npos);
    EXPECT_TRUE(levelDBTableContains(table, needle));
    EXPECT_FALSE(levelDBTableContains(makeTable({{compressed(needle), 2}}), needle));
    EXPECT_FALSE(levelDBTableContains(makeTable({{compressed(needle), 1}}, false), needle));
    EXPECT_TRUE(levelDBTableContains(makeTable({{"plain " + needle, 0}}), needle));

    // Hostile handles: offsets and sizes far beyond the file, overflowing sums, a restart
    // count larger than the block, broken varints, a Snappy block announcing 4 GiB.
    const std::string huge = varint(UINT64_MAX) + varint(UINT64_MAX);
    EXPECT_FALSE(levelDBBlock("0123456789", huge));
    EXPECT_FALSE(levelDBBlock("0123456789", varint(2) + varint(UINT64_MAX - 1)));
    EXPECT_FALSE(levelDBBlock("0123456789", varint(0) + varint(6)));
    const std::string plain("01234\0"
                            "6789",
                            10);
    EXPECT_EQ(levelDBBlock(plain, varint(0) + varint(5)), "01234");
    EXPECT_FALSE(levelDBBlock(plain, varint(1) + varint(5)));
    EXPECT_EQ(levelDBBlockHandle(std::string(10, '\xff') + "\x01").used, 0u);
    EXPECT_EQ(levelDBBlockHandle(std::string(9, '\xff') + "\x02" + varint(1)).used, 0u);
    EXPECT_EQ(levelDBBlockHandle(std::string(9, '\xff') + "\x01" + varint(1)).offset, UINT64_MAX);
    std::string bomb = varint(0xFFFFFFFFu) + std::string(10, '\0');
    EXPECT_FALSE(
        levelDBBlock(bomb + '\x01' + std::string(4, '\0'), varint(0) + varint(bomb.size())));

    std::string badIndex = makeTable({{"abc", 0}});
    // Raise the index block's restart count far past its size.
    const std::size_t countAt = badIndex.size() - 48 - 5 - 4;
    badIndex.replace(countAt, 4, le32(0x7FFFFFFF));
    EXPECT_FALSE(levelDBTableContains(badIndex, "abc-absent"));
    for (std::size_t cut = 0; cut < table.size(); cut += 7) {
        levelDBTableContains(table.substr(0, cut), needle);
        levelDBTableContains(table.substr(cut), needle);
    }
}

TEST(ExtensionStorage, ResolvesTheProfileHoldingAnInstance) {
    HomeFixture home;
    const std::string root = home.chromeRoot();
    HomeFixture::write(root + "/Local State",
                       R"({"profile":{"info_cache":{"Profile 3":{"name":"Research"}}}})");
    const std::string storage = "/Local Extension Settings/" + kID;
    HomeFixture::write(root + "/Default" + storage + "/000003.log", "nothing here");
    HomeFixture::write(root + "/Profile 3" + storage + "/000004.ldb",
                       makeTable({{compressed("instance " + kRepeatingId), 1}}));
    auto found = resolveProfileForInstanceID(kID, kRepeatingId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->browserID, "chrome");
    EXPECT_EQ(found->directory, "Profile 3");
    EXPECT_EQ(found->displayName, "Research");
    EXPECT_FALSE(resolveProfileForInstanceID(kID, "absent"));
    EXPECT_FALSE(resolveProfileForInstanceID("", kRepeatingId));

    // A file of exactly 32 MiB is read; one byte more and it is skipped.
    const std::string betaStorage = home.betaRoot() + "/Default" + storage;
    std::string big(kMaxStorageFileSize, '\0');
    big.replace(big.size() - 10, 6, "bigone");
    HomeFixture::write(betaStorage + "/000009.log", big);
    EXPECT_TRUE(resolveProfileForInstanceID(kID, "bigone"));
    big.push_back('\0');
    HomeFixture::write(betaStorage + "/000009.log", big);
    EXPECT_FALSE(resolveProfileForInstanceID(kID, "bigone"));
}
