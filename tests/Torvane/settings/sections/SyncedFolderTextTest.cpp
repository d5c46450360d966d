// The synced-folder rows' texts, by tables.

#include "Torvane/settings/sections/SyncedFolderText.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace torvane::settings;
using torvane::contracts::AppFolderStatus;
using torvane::contracts::SyncedFolder;
using torvane::contracts::SyncedFolderKind;
using torvane::contracts::SyncedFolderState;

namespace {

const QDateTime now(QDate(2026, 12, 18), QTime(12, 0), Qt::UTC);

struct EnglishLocale : ::testing::Test {
    EnglishLocale() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

SyncedFolder item(SyncedFolderState state, SyncedFolderKind kind = SyncedFolderKind::folder) {
    SyncedFolder f;
    f.state = state;
    f.kind = kind;
    return f;
}

} // namespace

using SyncedFolderTextTest = EnglishLocale;

TEST_F(SyncedFolderTextTest, StatusByState) {
    struct Case {
        const char* name;
        SyncedFolder folder;
        const char* text;
    };
    auto with = [](SyncedFolder f, auto change) {
        change(f);
        return f;
    };
    using S = SyncedFolderState;
    const Case cases[] = {
        {"syncing, no total", item(S::syncing), "Syncing…"},
        {"syncing, total 0", with(item(S::syncing), [](auto& f) { f.total = 0; }), "Syncing…"},
        {"syncing, completed absent", with(item(S::syncing), [](auto& f) { f.total = 12; }),
         "Syncing 0 of 12 files…"},
        {"syncing, grouped",
         with(item(S::syncing),
              [](auto& f) {
                  f.total = 12000;
                  f.completed = 1500;
              }),
         "Syncing 1,500 of 12,000 files…"},
        {"waiting", item(S::waiting), "Waiting to sync"},
        {"waiting, bad time", with(item(S::waiting), [](auto& f) { f.syncedAt = "soon"; }),
         "Waiting to sync"},
        {"waiting, synced before",
         with(item(S::waiting), [](auto& f) { f.syncedAt = "2026-12-17T11:00:00Z"; }),
         "Last synced yesterday"},
        {"failed", item(S::failed), "Couldn’t sync. Torvane tries again at the next change."},
        {"failed with error", with(item(S::failed), [](auto& f) { f.error = "Disk full."; }),
         "Disk full."},
        {"synced folder without counts", item(S::synced), "0 files"},
        {"synced single file", item(S::synced, SyncedFolderKind::file), ""},
        {"synced one file", with(item(S::synced), [](auto& f) { f.files = 1; }), "1 file"},
        {"synced, all parts",
         with(item(S::synced),
              [](auto& f) {
                  f.files = 1200;
                  f.bytes = 1234567;
                  f.skipped = 2;
                  f.syncedAt = "2026-12-18T11:57:59.5Z";
              }),
         "1,200 files · 1.2 MB · 2 left out · synced 2 minutes ago"},
        {"synced, none left out",
         with(item(S::synced, SyncedFolderKind::file),
              [](auto& f) {
                  f.skipped = 0;
                  f.bytes = 0;
              }),
         "Zero KB"},
        {"synced with error",
         with(item(S::synced),
              [](auto& f) {
                  f.files = 3;
                  f.error = "Some files were locked.";
              }),
         "3 files Some files were locked."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SyncedFolderText::status(c.folder, now).toStdString(), c.text) << c.name;
    }
}

TEST_F(SyncedFolderTextTest, DeletionPromptAndAppFolderDetail) {
    EXPECT_EQ(SyncedFolderText::deletionPrompt(1),
              "1 file is gone from this folder on your computer. Torvane’s copy still has it, in "
              "case the folder only looks empty.");
    for (const std::int64_t n : {0, 2, 1000}) {
        const auto text = SyncedFolderText::deletionPrompt(n);
        EXPECT_TRUE(text.contains("files are gone")) << n;
        EXPECT_TRUE(text.contains("still has them,")) << n;
    }
    EXPECT_TRUE(SyncedFolderText::deletionPrompt(1000).startsWith("1,000 "));

    AppFolderStatus status;
    EXPECT_EQ(SyncedFolderText::appFolderDetail(status, now), "Nothing yet");
    status.files = 1;
    status.syncedAt = "2026-12-11T12:00:00Z";
    EXPECT_EQ(SyncedFolderText::appFolderDetail(status, now), "1 file · updated last week");
    status.syncedAt = "not a time";
    EXPECT_EQ(SyncedFolderText::appFolderDetail(status, now), "Nothing yet");
    status.error = "No space left.";
    EXPECT_EQ(SyncedFolderText::appFolderDetail(status, now), "No space left.");
}

TEST_F(SyncedFolderTextTest, SizesAndRelativeTimes) {
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "Zero KB"},    {1, "1 byte"},           {999, "999 bytes"},
        {1000, "1 KB"},    {12345, "12 KB"},        {1200000, "1.2 MB"},
        {1000000, "1 MB"}, {1234567890, "1.23 GB"}, {999999, "1 MB"},
    };
    for (const auto& [bytes, text] : sizes) {
        EXPECT_EQ(SyncedFolderText::size(bytes).toStdString(), text) << bytes;
    }
    const std::pair<qint64, const char*> times[] = {
        {-30, "now"},
        {-60, "1 minute ago"},
        {-7200, "2 hours ago"},
        {-86400, "yesterday"},
        {-3 * 86400, "3 days ago"},
        {-14 * 86400, "2 weeks ago"},
        {-40 * 86400, "last month"},
        {-800 * 86400, "2 years ago"},
        {300, "in 5 minutes"},
        {86400, "tomorrow"},
    };
    for (const auto& [offset, text] : times) {
        EXPECT_EQ(SyncedFolderText::relative(now.addSecs(offset), now).toStdString(), text)
            << offset;
    }
}
