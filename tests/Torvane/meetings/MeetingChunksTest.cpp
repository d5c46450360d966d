// The chunk writer: what goes into a chunk file (gaps, silence, formats, the first channel), when
// a chunk is handed out or deleted, its name, start and length; and the private folder the files
// are made in.

#include "Torvane/meetings/MeetingAudioChunk.h"
#include "Torvane/meetings/MeetingChunkFiles.h"
#include "platform/xdg/PrivateFolder.h"
#include "tests/Torvane/meetings/ChunkFileReader.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

using namespace torvane::meetings;
namespace fs = std::filesystem;

namespace {

std::vector<float> tone(double seconds, int channels = 1, int rate = 48000, float peak = 0.5f,
                        int loudChannel = 0) {
    const auto frames = std::size_t(std::llround(seconds * rate));
    std::vector<float> out(frames * std::size_t(channels), 0.0f);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = peak * float(std::sin(2 * M_PI * 440.0 * double(i) / rate));
        for (int c = 0; c < channels; ++c) {
            if (loudChannel < 0 || c == loudChannel) {
                out[i * std::size_t(channels) + std::size_t(c)] = v;
            }
        }
    }
    return out;
}

std::size_t filesIn(const fs::path& folder) {
    std::size_t n = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) {
        ++n;
    }
    return n;
}

struct Writing : ::testing::Test {
    QTemporaryDir dir;
    PathChunkFolder folder{fs::path(dir.path().toStdString())};
    double hostNow = 1000.0;
    Instant wallNow = Instant(std::chrono::seconds(1'780'000'000));
    MeetingChunkWriter writer{"mic", folder,
                              WriterClocks{[this] { return hostNow; }, [this] { return wallNow; }}};

    bool append(const std::vector<float>& samples, double at, int channels = 1, int rate = 48000,
                bool silenced = false) {
        return writer.append(samples.data(), samples.size() / std::size_t(channels), channels, rate,
                             at, silenced);
    }
    fs::path base() const { return fs::path(dir.path().toStdString()); }
};

} // namespace

TEST_F(Writing, PausesAreFilledWithSilenceOnlyBetweenAFifthOfASecondAndTwoMinutes) {
    struct Case {
        const char* name;
        double gap;
        double duration;
    };
    const Case cases[] = {
        {"half a second: 24,000 frames of silence", 0.5, 0.7},
        {"a fifth of a second: left as it is", 0.2, 0.2},
        {"ten minutes: two minutes of silence", 600.0, 120.2},
        {"an overlap: the second buffer is written whole", -0.05, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        append(tone(0.1), 2000.0);
        append(tone(0.1), 2000.0 + 0.1 + c.gap);
        auto chunk = writer.finish();
        ASSERT_TRUE(chunk);
        EXPECT_NEAR(chunk->duration, c.duration, 1e-9);
        auto read = torvane::meetings::testing::readChunk(chunk->url);
        ASSERT_TRUE(read);
        if (c.gap == 0.5) {
            EXPECT_GT(torvane::meetings::testing::peakBetween(*read, 0.02, 0.08), 0.2f);
            EXPECT_LT(torvane::meetings::testing::peakBetween(*read, 0.15, 0.55), 0.01f)
                << "the pause is silent";
            EXPECT_GT(torvane::meetings::testing::peakBetween(*read, 0.62, 0.68), 0.2f);
        }
        fs::remove(chunk->url);
    }
}

TEST_F(Writing, AChunkIsMpeg4AacAt48KilohertzWithOneChannelNamedAndDatedByItsFirstBuffer) {
    hostNow = 500.0;
    // The first buffer's first frame was taken 2.5 s before the host clock's now.
    ASSERT_TRUE(append(tone(1.0), 497.5));
    EXPECT_TRUE(writer.isOpen());
    hostNow = 600.0; // reading it late changes nothing
    auto chunk = writer.finish();
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->startedAt, wallNow - std::chrono::milliseconds(2500));
    EXPECT_DOUBLE_EQ(chunk->duration, 1.0);
    EXPECT_EQ(chunk->url.parent_path(), base());
    EXPECT_TRUE(std::regex_match(
        chunk->url.filename().string(),
        std::regex("torvane-meeting-mic-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                   "[0-9A-F]{12}\\.m4a")))
        << chunk->url;
    struct stat st {};
    ASSERT_EQ(::stat(chunk->url.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by the user alone";
    auto read = torvane::meetings::testing::readChunk(chunk->url);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->brand, "M4A ");
    EXPECT_EQ(read->codec, "aac");
    EXPECT_EQ(read->sampleRate, 48000);
    EXPECT_EQ(read->channels, 1);
    EXPECT_NEAR(double(read->samples.size()) / 48000.0, 1.0, 0.03);
    EXPECT_FALSE(writer.isOpen());
}

TEST_F(Writing, NothingAudibleLeavesNoChunkAndNoFile) {
    struct Case {
        const char* name;
        float peak;
        bool silenced;
    };
    const Case cases[] = {
        {"every buffer below 0.003", 0.0029f, false},
        {"silenced throughout", 0.5f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(append(tone(0.1, 1, 48000, c.peak), 10.0 + 0.1 * i, 1, 48000, c.silenced));
        }
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(filesIn(base()), 0u);
    }
    // At 0.003 a buffer counts as heard.
    EXPECT_TRUE(append(std::vector<float>(480, 0.003f), 20.0));
    auto chunk = writer.finish();
    ASSERT_TRUE(chunk);
    fs::remove(chunk->url);
}

TEST_F(Writing, AnotherInputFormatIsConvertedAndOnlyTheFirstChannelIsWritten) {
    // Stereo at 44.1 kHz whose sound is on the right only: nothing is heard.
    EXPECT_FALSE(append(tone(0.5, 2, 44100, 0.5f, 1), 30.0, 2, 44100));
    // Then the left: heard; then mono at 48 kHz, on the same file.
    EXPECT_TRUE(append(tone(0.5, 2, 44100, 0.5f, 0), 30.5, 2, 44100));
    EXPECT_TRUE(append(tone(0.5), 31.0));
    auto chunk = writer.finish();
    ASSERT_TRUE(chunk);
    EXPECT_NEAR(chunk->duration, 1.5, 0.01);
    auto read = torvane::meetings::testing::readChunk(chunk->url);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->sampleRate, 48000);
    EXPECT_EQ(read->channels, 1);
    EXPECT_LT(torvane::meetings::testing::peakBetween(*read, 0.05, 0.45), 0.01f)
        << "the right channel is dropped";
    EXPECT_GT(torvane::meetings::testing::peakBetween(*read, 0.6, 0.9), 0.2f);
    EXPECT_GT(torvane::meetings::testing::peakBetween(*read, 1.1, 1.4), 0.2f);
    fs::remove(chunk->url);
}

TEST_F(Writing, ABufferWithoutFramesOrTimeOpensNoFileAndTheNextChunkStartsWithoutSilence) {
    EXPECT_FALSE(writer.append(nullptr, 0, 1, 48000, 1.0, false));
    EXPECT_FALSE(append(tone(0.1), std::nan("")));
    EXPECT_FALSE(append(tone(0.1), 1.0, 1, 0));
    EXPECT_FALSE(writer.isOpen());
    EXPECT_EQ(filesIn(base()), 0u);

    append(tone(0.1), 100.0);
    auto first = writer.finish();
    // The next chunk begins at its own first buffer, however long the wait.
    append(tone(0.1), 160.0);
    auto second = writer.finish();
    ASSERT_TRUE(first && second);
    EXPECT_DOUBLE_EQ(second->duration, 0.1);
    EXPECT_EQ(second->startedAt - first->startedAt, std::chrono::seconds(60));
    fs::remove(first->url);
    fs::remove(second->url);
}

namespace {

// Refuses the first files it is asked for.
class RefusingFolder final : public ChunkFolder {
public:
    RefusingFolder(ChunkFolder& inner, int refusals)
        : inner_(inner)
        , refusals_(refusals) {}
    ChunkFile create(const std::string& name) override {
        if (refusals_-- > 0) {
            throw ChunkFileError("no room");
        }
        return inner_.create(name);
    }
    void removeLeftovers() override {}

private:
    ChunkFolder& inner_;
    int refusals_;
};

} // namespace

TEST_F(Writing, AFileThatCannotBeMadeLeavesTheWriterToTryAgainAndTheLostTimeBecomesAPause) {
    RefusingFolder refusing(folder, 1);
    MeetingChunkWriter w("system", refusing, {[] { return 0.0; }, [this] { return wallNow; }});
    const auto buffer = tone(0.1);
    EXPECT_THROW(w.append(buffer.data(), buffer.size(), 1, 48000, 5.0, false), ChunkFileError);
    EXPECT_FALSE(w.isOpen());
    EXPECT_TRUE(w.append(buffer.data(), buffer.size(), 1, 48000, 5.1, false));
    auto chunk = w.finish();
    ASSERT_TRUE(chunk);
    EXPECT_DOUBLE_EQ(chunk->duration, 0.1) << "a new file starts at its own first buffer";
    EXPECT_NE(chunk->url.filename().string().find("torvane-meeting-system-"), std::string::npos);
    fs::remove(chunk->url);
}

TEST(MeetingAudioCaptureError, TheTextsNameTheSignedStatus) {
    EXPECT_STREQ(MeetingAudioCaptureError::callAudio(-50).what(),
                 "The call's audio could not be recorded (-50).");
    EXPECT_STREQ(MeetingAudioCaptureError::callAudio(0).what(),
                 "The call's audio could not be recorded (0).");
    EXPECT_STREQ(MeetingAudioCaptureError::noCaptureSource().what(),
                 "No microphone is available to capture audio from.");
    EXPECT_STREQ(MeetingAudioCaptureError::audioEncoding().what(),
                 "Meeting audio could not be encoded.");
    EXPECT_EQ(MeetingAudioCaptureError::callAudio(-50).status(), -50);
}

TEST(ChunkFolders, ChunksGoToTheAppsPrivateFolderAndNeverIntoOneOpenToOthers) {
    // The user's folder is the app's one private folder for short-lived files.
    auto& user = ChunkFolder::user();
    auto made = user.create(MeetingChunkWriter::fileName("mic"));
    EXPECT_EQ(made.path.parent_path(), torvane::platform::xdg::privateFolder());
    ::close(made.descriptor);
    fs::remove(made.path);

    QTemporaryDir dir;
    const fs::path open = dir.filePath("open").toStdString();
    fs::create_directory(open);
    ::chmod(open.c_str(), 0755);
    EXPECT_THROW(PathChunkFolder(open).create("torvane-meeting-mic-X.m4a"), ChunkFileError);
    EXPECT_FALSE(fs::exists(open / "torvane-meeting-mic-X.m4a"));
}

TEST(ChunkFolders, FilesAreMadeExclusivelyAndLeftoversOfAnEarlierRunGo) {
    QTemporaryDir dir;
    const fs::path base = dir.path().toStdString();
    PathChunkFolder folder(base);
    auto made = folder.create("torvane-meeting-mic-A.m4a");
    ::close(made.descriptor);
    EXPECT_THROW(folder.create("torvane-meeting-mic-A.m4a"), ChunkFileError) << "exists";
    fs::create_symlink(base / "target", base / "torvane-meeting-mic-B.m4a");
    EXPECT_THROW(folder.create("torvane-meeting-mic-B.m4a"), ChunkFileError) << "a planted link";
    EXPECT_FALSE(fs::exists(base / "target")) << "nothing is written through the link";
    EXPECT_THROW(folder.create("../escape.m4a"), ChunkFileError);
    std::ofstream((base / "notes.txt").string()) << "kept";

    folder.removeLeftovers();
    EXPECT_FALSE(fs::exists(base / "torvane-meeting-mic-A.m4a"));
    EXPECT_FALSE(fs::is_symlink(base / "torvane-meeting-mic-B.m4a"));
    EXPECT_TRUE(fs::exists(base / "notes.txt"));

    PathChunkFolder nowhere(std::nullopt, "no folder");
    EXPECT_THROW(nowhere.create("torvane-meeting-mic-C.m4a"), ChunkFileError);
}

TEST(ChunkFiles, TheirBase64IsQtsWithPadding) {
    for (const std::size_t size : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 1000u, 130001u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = char((i * 37 + i / 7) & 0xff);
        }
        std::string out(base64Size(size), '?');
        base64Into(out.data(), bytes);
        EXPECT_EQ(out, QByteArray(bytes.data(), qsizetype(size)).toBase64().toStdString())
            << size << " bytes";
    }
}
