// The files of a sent message through the real link to the stand-in host: each is copied into
// the app folder, one call at a time, before the message goes with one attachment line per copy;
// a failed copy fails the message and keeps its files; copies map back to the files they came
// from.

#include "Torvane/runtime/RuntimeCalls.h"
#include "tests/Torvane/chat/ChatHarness.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane;
using namespace torvane::chat;
using namespace torvane::chat::testing;

namespace {

const std::string uploadMarker = "\xF0\x9F\x93\x8E ";

QString writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(content);
    return path;
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

ChatModel::SendOptions withFiles(std::vector<QString> paths) {
    ChatModel::SendOptions options;
    for (auto& p : paths) {
        options.attachments.emplace_back(std::move(p));
    }
    return options;
}

} // namespace

TEST(ChatModelUploadTest, FilesAreCopiedOneAtATimeAndTheMessageCarriesTheirLines) {
    // The first copy is held, so the test can see that the second waits for it; the message is
    // held too, so the test sees it pending as it went.
    ChatHarness h(R"({"chat": {"agent": false},
                      "sequence": {"appFolder.add": [[{"hold": true}]],
                                   "chat.send": [[{"hold": true}]]}})");
    auto& model = *h.model;
    const auto a = writeFile(h.dir.filePath("files/a.png"), "first");
    const auto b = writeFile(h.dir.filePath("files/b.pdf"), "second");
    QSignalSpy uploaded(&model, &ChatModel::uploadedChanged);

    auto sent = watch(model.send(" look \n", "chat_x", withFiles({a, b})));
    ASSERT_TRUE(h.waitFor("appFolder.add", 1));
    ASSERT_EQ(model.pending().at("chat_x").size(), 1u);
    EXPECT_EQ(model.pending().at("chat_x")[0].attachments.size(), 2u)
        << "the message shows at once, its files still to upload";
    EXPECT_EQ(h.received("appFolder.add"), 1u) << "the second copy waits for the first";
    EXPECT_EQ(h.received("chat.send"), 0u);
    // The held first request gets the host's own answer shape, as a real copy would.
    h.release(R"({"result": {"path": "attachments/held/a.png"}})");
    ASSERT_TRUE(h.waitFor("chat.send", 1));

    const auto adds = h.requests("appFolder.add");
    ASSERT_EQ(adds.size(), 2u);
    EXPECT_EQ(adds[0].as_object().at("path"), a.toStdString().c_str());
    EXPECT_EQ(adds[1].as_object().at("path"), b.toStdString().c_str());

    const auto sends = h.requests("chat.send");
    ASSERT_EQ(sends.size(), 1u);
    const auto text = std::string(sends[0].as_object().at("text").as_string());
    const auto split = MessageFiles::split(text);
    EXPECT_EQ(split.text, "look");
    ASSERT_EQ(split.paths.size(), 2u) << text;
    EXPECT_EQ(split.paths[0], "attachments/held/a.png");
    EXPECT_EQ(text, MessageFiles::joined("look", split.paths));
    // The host made a real copy of the second file in its app folder.
    EXPECT_EQ(
        readFile(QDir(h.home()).filePath("Torvane/" + QString::fromStdString(split.paths[1]))),
        "second");

    const auto& pending = model.pending().at("chat_x");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_TRUE(pending[0].attachments.empty());
    EXPECT_EQ(pending[0].text, text);
    EXPECT_EQ(model.uploaded().at(split.paths[0]), a);
    EXPECT_EQ(model.uploaded().at(split.paths[1]), b);
    EXPECT_EQ(uploaded.count(), 2);
    h.release(R"({"result": {"accepted": true}})");
    ASSERT_TRUE(spinUntil([&] { return sent->done; }));
    EXPECT_EQ(sent->value, true) << sent->errorText();

    // Without a copy in this process's app folder, a path shows the file it came from; a path
    // nobody uploaded shows the (missing) copy.
    EXPECT_EQ(model.file(split.paths[0]).path, a);
    EXPECT_EQ(model.file("attachments/never/x.txt").path,
              MessageFiles::url("attachments/never/x.txt"));
    EXPECT_NE(model.file(split.paths[0]).id, model.file(split.paths[0]).id);

    model.reset();
    EXPECT_EQ(model.uploaded().size(), 2u) << "the map outlives a reset";
}

TEST(ChatModelUploadTest, AFailedCopyFailsTheMessageAndKeepsItsFiles) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    const auto a = writeFile(h.dir.filePath("files/a.txt"), "one");
    const auto gone = h.dir.filePath("files/gone.txt"); // never written: the host refuses it

    EXPECT_EQ(await(model.send("see", "chat_x", withFiles({a, gone, a}))).value, false);
    EXPECT_EQ(h.received("appFolder.add"), 2u) << "no copy after the failed one";
    EXPECT_EQ(h.received("chat.send"), 0u) << "no message without its files";
    const auto& pending = model.pending().at("chat_x");
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].failure(), "Not sent: No file at this path.");
    EXPECT_EQ(pending[0].attachments.size(), 3u);
    EXPECT_EQ(pending[0].text, "see");
    EXPECT_EQ(model.uploaded().size(), 1u) << "the first copy stays known";
    EXPECT_EQ(model.sends().at("chat_x"), 0);
}

TEST(ChatModelUploadTest, FilesAloneMakeAMessageAndNothingAtAllMakesNone) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    const auto a = writeFile(h.dir.filePath("files/.notes"), "x");

    EXPECT_EQ(await(model.send(" \n ", "chat_x", withFiles({}))).value, false);
    EXPECT_TRUE(model.pending().empty());

    EXPECT_EQ(await(model.send(" \n ", "chat_x", withFiles({a}))).value, true);
    const auto sends = h.requests("chat.send");
    ASSERT_EQ(sends.size(), 1u);
    const auto text = std::string(sends[0].as_object().at("text").as_string());
    // The host keeps a hidden file's copy visible, so that its line reads back as a file.
    const auto split = MessageFiles::split(text);
    ASSERT_EQ(split.paths.size(), 1u) << text;
    EXPECT_EQ(text, uploadMarker + split.paths[0]);
    EXPECT_TRUE(split.paths[0].ends_with("/_notes")) << split.paths[0];
}

TEST(ChatModelUploadTest, TheHostTakesOnlyAbsolutePathsOfFiles) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    const struct {
        QString path;
        std::string error;
    } cases[] = {
        {"relative/a.txt", "The file path must be absolute."},
        {h.dir.path(), "Only files can be attached."},
    };
    for (const auto& c : cases) {
        auto answer =
            await(runtime::RuntimeCalls::appFolderAdd(*h.client, {.path = c.path.toStdString()}));
        EXPECT_EQ(answer.errorText(), c.error) << c.path.toStdString();
    }
}

TEST(ChatModelUploadTest, TheKindAndTheLimitAreCheckedAgainWhenTheMessageGoes) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    const auto big = h.dir.filePath("files/big.bin");
    const auto pipe = h.dir.filePath("files/pipe");
    const struct {
        const char* name;
        std::function<void()> change; // after the file was added
        QString path;
        std::string failure;
    } cases[] = {
        {"grown over the limit",
         [&] {
             QFile file(big);
             file.open(QIODevice::ReadWrite);
             file.resize(ComposerAttachment::maxBytes + 1);
         },
         big, "Not sent: \u201Cbig.bin\u201D is over 40 MB, so it can\u2019t be sent."},
        {"replaced by a pipe",
         [&] {
             QFile::remove(pipe);
             ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
         },
         pipe, "Not sent: \u201Cpipe\u201D is not a file, so it can\u2019t be sent."},
    };
    for (const auto& c : cases) {
        writeFile(c.path, "small");
        c.change();
        const auto chat = std::string("chat_") + (c.path == big ? "big" : "pipe");
        EXPECT_EQ(await(model.send("see", chat, withFiles({c.path}))).value, false) << c.name;
        const auto& pending = model.pending().at(chat);
        ASSERT_EQ(pending.size(), 1u) << c.name;
        EXPECT_EQ(pending[0].failure(), c.failure) << c.name;
        EXPECT_EQ(pending[0].attachments.size(), 1u) << c.name;
    }
    EXPECT_EQ(h.received("appFolder.add"), 0u) << "the host is never handed such a file";
    EXPECT_EQ(h.received("chat.send"), 0u);
}

TEST(ChatModelUploadTest, ImagesTheAppWroteGoOnceUploadedAndStayForARetry) {
    ChatHarness h(R"({"chat": {"agent": false}})");
    auto& model = *h.model;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    QDir().mkpath(h.dir.filePath("run"));
    QFile::setPermissions(h.dir.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(h.dir.filePath("run")));
    const auto users = writeFile(h.dir.filePath("files/a.txt"), "one");
    const auto sent = *ComposerAttachments::writeNew("Screenshot.png", "shot");
    const auto kept = *ComposerAttachments::writeNew("Pasted image.png", "paste");
    const auto gone = h.dir.filePath("files/gone.txt");

    EXPECT_EQ(await(model.send("see", "chat_x", withFiles({users, sent}))).value, true);
    EXPECT_FALSE(QFileInfo::exists(sent)) << "the host holds its copy";
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(sent).path()));
    EXPECT_TRUE(QFileInfo::exists(users)) << "the user's own file stays where it was";

    EXPECT_EQ(await(model.send("again", "chat_y", withFiles({kept, gone}))).value, false);
    EXPECT_TRUE(QFileInfo::exists(kept)) << "a failed upload keeps the file for the retry";
    qputenv("XDG_RUNTIME_DIR", saved);
}
