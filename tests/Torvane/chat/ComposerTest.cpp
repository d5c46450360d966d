// The composer's rules and the files of a message: attachment lines written and read back, the
// send rule and the Return key, files refused over the size limit, what a drop or a paste
// attaches (and that a remote address is never fetched), thumbnails and their bounded cache,
// the wrapping rows of the tiles under a sent message, the preview of a strip's files, and the
// typing of the example prompts.

#include "Torvane/chat/AttachmentPreview.h"
#include "Torvane/chat/ComposerAttachment.h"
#include "Torvane/chat/ComposerModel.h"
#include "Torvane/chat/ThumbnailCache.h"
#include "Torvane/chat/TypedExamplesModel.h"
#include "Torvane/chat/WrappingRows.h"
#include "tests/Torvane/chat/ChatHarness.h"
#include "tests/Torvane/runtime/RuntimeTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane::chat;

namespace {

const std::string clip = "\xF0\x9F\x93\x8E ";

QString makeFile(const QDir& dir, const QString& name, qint64 size) {
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.resize(size); // sparse: the size is what counts
    return file.fileName();
}

QString makeImage(const QDir& dir, const QString& name, int width, int height,
                  const char* format = "png") {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const auto path = dir.filePath(name);
    QImageWriter(path, format).write(image);
    return path;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

} // namespace

// ---- attachment lines ----------------------------------------------------------------------

TEST(MessageFilesTest, JoiningPutsOneLinePerPathAfterTheText) {
    const struct {
        std::string text;
        std::vector<std::string> paths;
        std::string expected;
    } cases[] = {
        {"", {"attachments/a.png"}, clip + "attachments/a.png"},
        {"hi", {}, "hi"},
        {"hi",
         {"attachments/a.png", "attachments/b.pdf"},
         "hi\n" + clip + "attachments/a.png\n" + clip + "attachments/b.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageFiles::joined(c.text, c.paths), c.expected) << c.text;
    }
}

TEST(MessageFilesTest, SplittingTakesOnlyTheValidLinesAtTheEnd) {
    const struct {
        std::string text;
        MessageFiles::Split expected;
    } cases[] = {
        {"hi\n" + clip + "attachments/a.png\n" + clip + "attachments/b.pdf",
         {"hi", {"attachments/a.png", "attachments/b.pdf"}}},
        {clip + "attachments/a.png", {"", {"attachments/a.png"}}},
        // An attachment line above ordinary text stays text.
        {clip + "attachments/a.png\nthanks", {clip + "attachments/a.png\nthanks", {}}},
        {"  hi  \n\n" + clip + "   attachments/a.png  ", {"hi", {"attachments/a.png"}}},
        {"hi\n" + clip + "\tattachments/x/y.txt\t", {"hi", {"attachments/x/y.txt"}}},
        {"no files", {"no files", {}}},
        {"", {"", {}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessageFiles::split(c.text), c.expected) << c.text;
    }
}

TEST(MessageFilesTest, OnlyPathsInsideTheAttachmentsFolderCount) {
    // None of these may stand for a file: they would reach outside the folder, name a hidden
    // file or a folder, or are not attachment paths at all.
    for (const std::string bad :
         {"attachments", "attachments/../x", "attachments/.hidden", "/attachments/x",
          "attachments//x", "attachments/x/", "Attachments/x", "attachments/..", ""}) {
        EXPECT_FALSE(MessageFiles::isAttachmentPath(bad)) << bad;
        const auto text = "hi\n" + clip + bad;
        const auto kept = QString::fromStdString(text).trimmed().toStdString();
        EXPECT_EQ(MessageFiles::split(text), (MessageFiles::Split{kept, {}})) << bad;
    }
    // The paperclip without its space is no marker.
    EXPECT_FALSE(MessageFiles::path("\xF0\x9F\x93\x8E"
                                    "attachments/x"));
    for (const std::string good : {"attachments/photo.png", "attachments/2025/report.pdf"}) {
        EXPECT_TRUE(MessageFiles::isAttachmentPath(good)) << good;
    }
    EXPECT_EQ(MessageFiles::url("attachments/a.png"),
              MessageFiles::folder() + "/attachments/a.png");
}

// ---- the send rule and the Return key ------------------------------------------------------

TEST(ComposerModelTest, TheSendRuleTakesItsConditionsInOrder) {
    const struct {
        bool sending;
        bool allowsEmpty;
        QString text;
        bool hasList;
        int count;
        bool expected;
    } cases[] = {
        {true, true, "hello", true, 1, false}, // sending wins over everything
        {false, true, "", false, 0, true},     // empty allowed
        {false, false, "hello", false, 0, true},
        {false, false, " \n\t ", false, 0, false}, // white space is no text
        {false, false, " \n ", true, 0, false},
        {false, false, " \n ", true, 1, true}, // files alone may go
        {false, false, "", true, 2, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposerModel::canSendWith(c.sending, c.allowsEmpty, c.text, c.hasList, c.count),
                  c.expected)
            << c.sending << c.allowsEmpty << c.text.toStdString() << c.hasList << c.count;
    }
}

TEST(ComposerModelTest, ReturnSendsAndShiftReturnLeavesALineBreakToTheEditor) {
    const struct {
        QString text;
        int modifiers;
        bool composing;
        bool sending;
        bool taken;
        int sends;
    } cases[] = {
        {"hello", Qt::NoModifier, false, false, true, 1},
        {"hello", Qt::ShiftModifier, false, false, false, 0},
        {"hello", Qt::ShiftModifier | Qt::ControlModifier, false, false, false, 0},
        {"hello", Qt::ControlModifier, false, false, true, 1}, // other modifiers still send
        {"hello", Qt::NoModifier, true, false, false, 0},      // the input method's key
        {"  \n ", Qt::NoModifier, false, false, true, 0},      // taken: no line break, no send
        {"hello", Qt::NoModifier, false, true, true, 0},       // swallowed while sending
    };
    for (const auto& c : cases) {
        ComposerModel composer;
        composer.setText(c.text);
        composer.setSending(c.sending);
        QSignalSpy sent(&composer, &ComposerModel::sendRequested);
        EXPECT_EQ(composer.returnPressed(c.modifiers, c.composing), c.taken)
            << c.text.toStdString() << c.modifiers << c.composing;
        EXPECT_EQ(sent.count(), c.sends) << c.text.toStdString() << c.modifiers;
    }
}

// A send is the user's action with what it carries; the owner's send runs inside it. A composer
// that is not told where to report leaves the report to its owner.
TEST(ComposerModelTest, ASendIsReportedAsTheUsersActionWithWhatItCarries) {
    QTemporaryDir dir;
    torvane::chat::testing::ChatHarness h(R"({"chat": {"agent": false}})");
    struct Case {
        const char* name;
        QString text;
        int files;
        QString chatID;
        const char* controlId;
        const char* reported; // the action's properties; none: not reported here
    } cases[] = {
        {"a reply", "  Book it\n", 0, "c1", "send_message",
         R"({"controlId":"send_message","surface":"chat","characters":10,"chatId":"c1"})"},
        {"with files", "\u00e9t\u00e9", 2, "c1", "send_message",
         R"({"controlId":"send_message","surface":"chat","characters":3,"attachments":2,)"
         R"("chatId":"c1"})"},
        {"no chat", "Go", 0, "", "send_edited_message",
         R"({"controlId":"send_edited_message","surface":"chat","characters":2})"},
        {"not told", "Go", 0, "c1", "send_message", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ComposerAttachmentList files;
        for (int i = 0; i < c.files; ++i) {
            files.append({ComposerAttachment(
                makeFile(QDir(dir.path()), QStringLiteral("f%1.txt").arg(i), 10))});
        }
        ComposerModel composer;
        composer.setText(c.text);
        composer.setAttachments(&files);
        composer.setChatID(c.chatID);
        composer.setControlId(QString::fromUtf8(c.controlId));
        if (c.reported) {
            composer.setChats(h.model.get());
        }
        const auto before = h.recorded("ui_action").size();
        int sends = 0;
        bool inAction = false;
        QObject::connect(&composer, &ComposerModel::sendRequested, [&] {
            ++sends;
            inAction = torvane::identity::UIInteraction::current() != nullptr;
        });
        composer.submit();
        EXPECT_EQ(sends, 1);
        const auto actions = h.recorded("ui_action");
        if (!c.reported) {
            EXPECT_EQ(actions.size(), before);
            EXPECT_FALSE(inAction);
            continue;
        }
        ASSERT_EQ(actions.size(), before + 1);
        boost::json::object properties;
        for (const char* key : {"controlId", "surface", "characters", "attachments", "chatId"}) {
            if (const auto* value = actions.back().if_contains(key)) {
                properties[key] = *value;
            }
        }
        EXPECT_EQ(boost::json::serialize(properties), c.reported);
        EXPECT_TRUE(inAction) << "the owner's send runs inside the action";
    }
}

TEST(ComposerModelTest, CanSendFollowsTheTextTheFilesAndTheSendInFlight) {
    QTemporaryDir dir;
    ComposerModel composer;
    ComposerAttachmentList list;
    QSignalSpy changes(&composer, &ComposerModel::canSendChanged);
    composer.setText("  ");
    EXPECT_FALSE(composer.canSend());
    composer.setAttachments(&list);
    composer.addPaths({makeFile(QDir(dir.path()), "a.txt", 3)});
    EXPECT_TRUE(composer.canSend());
    composer.setSending(true);
    EXPECT_FALSE(composer.canSend());
    composer.setSending(false);
    list.clear();
    EXPECT_FALSE(composer.canSend());
    EXPECT_EQ(changes.count(), 4) << "notified on each real change only";
}

// ---- the size limit ------------------------------------------------------------------------

TEST(ComposerModelTest, FilesOverTheLimitAreRefusedWithTheirText) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const auto limit = ComposerAttachment::maxBytes;
    const struct {
        std::vector<std::pair<QString, qint64>> files; // size < 0: no such file
        QStringList taken;
        QString refusal;
    } cases[] = {
        {{{"at.bin", limit}, {"over.bin", limit + 1}},
         {"at.bin"},
         QStringLiteral("\u201Cover.bin\u201D is over 40 MB, so it can\u2019t be sent.")},
        {{{"a.bin", limit + 1}, {"b.bin", limit * 2}, {"c.bin", limit + 5}, {"ok.txt", 1}},
         {"ok.txt"},
         QStringLiteral("3 files are over 40 MB, so they can\u2019t be sent.")},
        // A size that cannot be read is no reason to refuse.
        {{{"gone.txt", -1}}, {"gone.txt"}, QString()},
        {{}, {}, QString()},
    };
    for (const auto& c : cases) {
        ComposerModel composer;
        ComposerAttachmentList list;
        composer.setAttachments(&list);
        std::vector<ComposerAttachment> files;
        for (const auto& [name, size] : c.files) {
            files.emplace_back(size < 0 ? d.filePath(name) : makeFile(d, name, size));
        }
        composer.add(files);
        QStringList names;
        for (const auto& a : list.items()) {
            names << a.name();
        }
        EXPECT_EQ(names, c.taken) << c.refusal.toStdString();
        EXPECT_EQ(composer.refused(), c.refusal);
    }
}

TEST(ComposerModelTest, TheRefusalLastsUntilTheNextAddOrSendAndNoListTakesNothing) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    ComposerModel composer;
    composer.addPaths({makeFile(d, "a.txt", 1)}); // no list: the composer takes no files
    EXPECT_TRUE(composer.refused().isEmpty());

    ComposerAttachmentList list;
    composer.setAttachments(&list);
    const auto big = makeFile(d, "big.mov", ComposerAttachment::maxBytes + 1);
    composer.addPaths({big});
    EXPECT_FALSE(composer.refused().isEmpty());
    composer.add({});
    EXPECT_TRUE(composer.refused().isEmpty()) << "an empty add clears it";
    composer.addPaths({big});
    composer.submit();
    EXPECT_TRUE(composer.refused().isEmpty()) << "a send clears it";
    EXPECT_EQ(list.count(), 0);

    // The same file twice is two attachments with their own ids; removal goes by id.
    const auto small = makeFile(d, "b.txt", 1);
    composer.addPaths({small, small});
    ASSERT_EQ(list.count(), 2);
    EXPECT_NE(list.items()[0].id, list.items()[1].id);
    list.remove(list.items()[0].id.toString());
    EXPECT_EQ(list.count(), 1);
}

TEST(ComposerModelTest, OnlyRegularFilesAreTaken) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const auto file = makeFile(d, "a.txt", 1);
    ASSERT_TRUE(d.mkdir("folder"));
    const auto pipe = d.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(file, d.filePath("link.txt")));
    const struct {
        QStringList paths;
        QStringList taken;
        QString refusal;
    } cases[] = {
        {{file, d.filePath("link.txt")}, {"a.txt", "link.txt"}, QString()},
        {{pipe, file},
         {"a.txt"},
         QStringLiteral("\u201Cpipe\u201D is not a file, so it can\u2019t be sent.")},
        {{d.filePath("folder"), pipe, "/dev/zero"},
         {},
         QStringLiteral("3 items are not files, so they can\u2019t be sent.")},
        {{makeFile(d, "big.bin", ComposerAttachment::maxBytes + 1), pipe},
         {},
         QStringLiteral("\u201Cbig.bin\u201D is over 40 MB, so it can\u2019t be sent. "
                        "\u201Cpipe\u201D is not a file, so it can\u2019t be sent.")},
    };
    for (const auto& c : cases) {
        ComposerModel composer;
        ComposerAttachmentList list;
        composer.setAttachments(&list);
        composer.addPaths(c.paths);
        QStringList names;
        for (const auto& a : list.items()) {
            names << a.name();
        }
        EXPECT_EQ(names, c.taken) << c.refusal.toStdString();
        EXPECT_EQ(composer.refused(), c.refusal);
    }
}

TEST(ComposerModelTest, TakingAnImageOffTheMessageDeletesItIfTheAppWroteIt) {
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QTemporaryDir dir;
    const auto users = makeFile(QDir(dir.path()), "mine.png", 3);
    const auto pasted = *ComposerAttachments::writeNew("Pasted image.png", "png");
    EXPECT_TRUE(pasted.startsWith(runtime.path() + "/torvane/Torvane Attachments/"))
        << pasted.toStdString();
    ComposerAttachmentList list;
    list.append({ComposerAttachment(users), ComposerAttachment(pasted)});
    list.discard(list.items()[0].id.toString());
    list.discard(list.items()[0].id.toString());
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(users)) << "the user's own file is never deleted";
    EXPECT_FALSE(QFileInfo::exists(pasted));
    qputenv("XDG_RUNTIME_DIR", saved);
}

// ---- the attachment's own facts ------------------------------------------------------------

TEST(ComposerAttachmentTest, NameDetailAndKindComeFromThePathAndTheFileSystem) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    QLocale::setDefault(QLocale::c());
    const struct {
        QString path;
        bool image;
        bool exists;
        QString detail;
    } cases[] = {
        {makeFile(d, "README", 2048), false, true, "2.0 kB"},
        {d.filePath("missing.pdf"), false, false, "PDF"},
        {makeFile(d, "photo.JPG", 10), true, true, QStringLiteral("JPG \u00B7 10 bytes")},
        {makeFile(d, "notes.zzqq", 0), false, true, QStringLiteral("ZZQQ \u00B7 0 bytes")},
    };
    for (const auto& c : cases) {
        const ComposerAttachment a(c.path);
        EXPECT_EQ(a.isImage(), c.image) << c.path.toStdString();
        EXPECT_EQ(a.exists(), c.exists) << c.path.toStdString();
        EXPECT_EQ(a.detail(), c.detail) << c.path.toStdString();
    }
}

// ---- what a drop or a paste attaches -------------------------------------------------------

TEST(ComposerAttachmentsTest, DropsAndPastesTakeFilesThenImagesAndLeaveTextToTheEditor) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const auto tmp = dir.path(); // private, as the app's own folder is
    const auto a = makeFile(d, "a.txt", 4);
    const auto b = makeFile(d, "b.pdf", 4);
    d.mkdir("folder");
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);

    enum class Gives { none, files, pastedImage };
    const struct {
        const char* name;
        std::function<void(QMimeData&)> fill;
        bool imageWithText;
        Gives gives;
        QStringList files;
    } cases[] = {
        {"two local files, in order",
         [&](QMimeData& m) {
             m.setUrls({QUrl::fromLocalFile(b), QUrl::fromLocalFile(a)});
             m.setImageData(picture);
         },
         false,
         Gives::files,
         {b, a}},
        {"a folder is skipped",
         [&](QMimeData& m) {
             m.setUrls({QUrl::fromLocalFile(d.filePath("folder")), QUrl::fromLocalFile(a)});
         },
         true,
         Gives::files,
         {a}},
        {"a folder alone gives nothing, and the image beside it is not looked at",
         [&](QMimeData& m) {
             m.setUrls({QUrl::fromLocalFile(d.filePath("folder"))});
             m.setData("image/png", encoded(picture, "png"));
         },
         true,
         Gives::none,
         {}},
        {"a remote address is text: a paste leaves it to the editor",
         [&](QMimeData& m) {
             m.setUrls({QUrl("https://example.invalid/photo.png")});
             m.setText("https://example.invalid/photo.png");
         },
         false,
         Gives::none,
         {}},
        {"a remote address dropped gives nothing and is never fetched",
         [&](QMimeData& m) { m.setUrls({QUrl("https://example.invalid/photo.png")}); },
         true,
         Gives::none,
         {}},
        {"text with an image pastes as text",
         [&](QMimeData& m) {
             m.setText("caption");
             m.setData("image/png", encoded(picture, "png"));
         },
         false,
         Gives::none,
         {}},
        {"text with an image dropped gives the image",
         [&](QMimeData& m) {
             m.setText("caption");
             m.setData("image/png", encoded(picture, "png"));
         },
         true,
         Gives::pastedImage,
         {}},
        {"an image Qt reads in another format becomes PNG",
         [&](QMimeData& m) { m.setData("image/jpeg", encoded(picture, "jpeg")); },
         false,
         Gives::pastedImage,
         {}},
        {"an application image",
         [&](QMimeData& m) { m.setImageData(picture); },
         false,
         Gives::pastedImage,
         {}},
        {"image bytes that do not decode give nothing",
         [&](QMimeData& m) { m.setData("image/jpeg", "not a picture"); },
         false,
         Gives::none,
         {}},
        {"text alone", [&](QMimeData& m) { m.setText("hello"); }, true, Gives::none, {}},
    };
    for (const auto& c : cases) {
        QMimeData data;
        c.fill(data);
        const auto got = ComposerAttachments::read(data, c.imageWithText, tmp);
        switch (c.gives) {
        case Gives::none:
            EXPECT_FALSE(got.has_value()) << c.name;
            break;
        case Gives::files: {
            ASSERT_TRUE(got.has_value()) << c.name;
            QStringList paths;
            for (const auto& f : *got) {
                paths << f.path;
            }
            EXPECT_EQ(paths, c.files) << c.name;
            break;
        }
        case Gives::pastedImage: {
            ASSERT_TRUE(got.has_value()) << c.name;
            ASSERT_EQ(got->size(), 1u) << c.name;
            const auto& file = got->front();
            EXPECT_TRUE(file.name().startsWith("Pasted image ")) << file.name().toStdString();
            EXPECT_TRUE(file.name().endsWith(".png"));
            EXPECT_TRUE(file.path.startsWith(tmp + "/Torvane Attachments/"));
            QImage back(file.path, "png");
            EXPECT_EQ(back.size(), picture.size()) << c.name;
            break;
        }
        }
    }
}

TEST(ComposerAttachmentsTest, NewFilesArePrivateInAFolderOfTheirOwnWithATimeStampedName) {
    QTemporaryDir dir;
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5, 31));
    EXPECT_EQ(ComposerAttachments::stamped("Screenshot", at),
              "Screenshot 2025-03-07 at 09.05.31.png");
    const auto name = ComposerAttachments::stamped("Pasted image", at);
    const auto first = ComposerAttachments::writeNew(name, "one", dir.path());
    const auto second = ComposerAttachments::writeNew(name, "two", dir.path());
    ASSERT_TRUE(first && second);
    EXPECT_NE(*first, *second) << "equal names in the same second go to different folders";
    const auto own = dir.filePath("Torvane Attachments");
    EXPECT_EQ(ComposerAttachments::ownFolder(dir.path()), own);
    for (const auto& path : {*first, *second}) {
        const QFileInfo info(path);
        EXPECT_EQ(info.fileName(), name);
        EXPECT_EQ(info.dir().dirName().size(), 36);
        EXPECT_EQ(info.dir().dirName(), info.dir().dirName().toUpper());
        EXPECT_EQ(QFileInfo(info.dir().path()).filePath(),
                  QDir(own).filePath(info.dir().dirName()));
        // Nobody else may read the file or look into the folders.
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << path.toStdString();
        for (const auto& folder : {info.dir().path(), own}) {
            ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
        }
        EXPECT_TRUE(ComposerAttachments::isOwn(path, dir.path()));
    }
    QFile back(*first);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "one");

    // Another user's folder in the way is not written into.
    QTemporaryDir shared;
    ASSERT_TRUE(QDir(shared.path()).mkdir("Torvane Attachments"));
    QFile::setPermissions(shared.filePath("Torvane Attachments"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                              QFile::ReadOther | QFile::ExeOther | QFile::WriteOther);
    EXPECT_FALSE(ComposerAttachments::writeNew(name, "x", shared.path()).has_value());
    EXPECT_TRUE(QDir(shared.filePath("Torvane Attachments")).isEmpty());
}

TEST(ComposerAttachmentsTest, OwnFilesAreRemovedWhenDiscardedAndOthersNever) {
    QTemporaryDir dir;
    QTemporaryDir user;
    const auto own = *ComposerAttachments::writeNew("a.png", "png", dir.path());
    const auto left = *ComposerAttachments::writeNew("b.png", "png", dir.path());
    const auto users = user.filePath("mine.png");
    QFile(users).open(QIODevice::WriteOnly);
    // Paths that only look like ours: the user's file, a dot segment out of the folder, a
    // folder of ours itself.
    const QString notOurs[] = {
        users,
        QFileInfo(own).path() + "/../../x.png",
        QFileInfo(own).path(),
        dir.filePath("Torvane Attachments/not-a-uuid/x.png"),
    };
    for (const auto& path : notOurs) {
        EXPECT_FALSE(ComposerAttachments::isOwn(path, dir.path())) << path.toStdString();
        ComposerAttachments::discard(path, dir.path());
    }
    EXPECT_TRUE(QFileInfo::exists(users));
    EXPECT_TRUE(QFileInfo::exists(own));

    ComposerAttachments::discard(own, dir.path());
    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(own).path())) << "its folder goes with it";
    EXPECT_TRUE(QFileInfo::exists(left));

    // What an earlier run left goes at the next start.
    ComposerAttachments::removeLeftovers(dir.path());
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QDir(dir.filePath("Torvane Attachments")).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(users));
}

// ---- thumbnails ----------------------------------------------------------------------------

TEST(ThumbnailCacheTest, KeysAndDecodeSizesFollowThePointSize) {
    EXPECT_EQ(ThumbnailCache::key("/a/b.png", 56), "56.0 /a/b.png");
    EXPECT_EQ(ThumbnailCache::key("/a/b.png", 72.5), "72.5 /a/b.png");
    const struct {
        int w, h;
        double points;
        int expected;
    } cases[] = {
        {4000, 1000, 56, 448}, {1000, 4000, 56, 448},
        {4000, 3000, 56, 150},                  // ceil(112 × 4000 / 3000)
        {100, 100, 56, 112},   {0, 0, 56, 112}, // sizes that cannot be read count as 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ThumbnailCache::largestPixelSize(c.w, c.h, c.points), c.expected)
            << c.w << "x" << c.h;
    }
}

TEST(ThumbnailCacheTest, DecodesDownscaledCachesPerSizeAndNeverCachesAFailure) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const auto wide = makeImage(d, "wide.jpg", 4000, 1000, "jpeg");
    const auto broken = makeFile(d, "broken.png", 100);
    ThumbnailCache cache;

    auto image = torvane::runtime::testing::await(cache.thumbnail(wide, 56)).value;
    ASSERT_TRUE(image.has_value() && *image);
    EXPECT_EQ((*image)->width(), 448);
    EXPECT_EQ((*image)->height(), 112);
    EXPECT_EQ((*image)->devicePixelRatio(), 2.0);
    EXPECT_TRUE(cache.cached(wide, 56).has_value());
    EXPECT_FALSE(cache.cached(wide, 72).has_value()) << "each size has its own entry";

    for (int round = 0; round < 2; ++round) {
        auto none = torvane::runtime::testing::await(cache.thumbnail(broken, 56)).value;
        ASSERT_TRUE(none.has_value());
        EXPECT_FALSE(none->has_value());
        EXPECT_FALSE(cache.cached(broken, 56).has_value());
    }
    EXPECT_FALSE(ThumbnailCache::decode(d.filePath("missing.png"), 56).has_value());
}

TEST(ThumbnailCacheTest, TheCacheStaysWithinItsBound) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    // Each thumbnail of a 400 × 400 picture at 56 points is 112 × 112 × 4 bytes (49 KiB).
    ThumbnailCache cache(200 * 1024);
    QStringList paths;
    for (int i = 0; i < 8; ++i) {
        paths << makeImage(d, QString("p%1.png").arg(i), 400, 400);
        ASSERT_TRUE(cache.load(paths.back(), 56).has_value());
        EXPECT_LE(cache.heldBytes(), cache.bound());
    }
    EXPECT_EQ(cache.count(), 4);
    EXPECT_TRUE(cache.cached(paths.back(), 56).has_value()) << "the newest stays";
    EXPECT_FALSE(cache.cached(paths.front(), 56).has_value()) << "the oldest went first";
}

// ---- wrapping rows -------------------------------------------------------------------------

namespace {

using WrappingRows::Measure;
using WrappingRows::Rect;
using WrappingRows::Size;

// A tile of the given ideal width that answers a narrower proposal with `squeezed`.
Measure tile(double width, double height, double squeezed = -1) {
    return [=](std::optional<double> proposed) {
        if (proposed && squeezed >= 0) {
            return Size{squeezed, height};
        }
        return Size{width, height};
    };
}

} // namespace

TEST(WrappingRowsTest, TilesWrapIntoRowsAtTheAvailableWidth) {
    const double h = 40;
    const struct {
        const char* name;
        std::vector<Measure> tiles;
        std::optional<double> width;
        std::vector<Rect> rects;
        Size size;
    } cases[] = {
        {"no tiles", {}, 130, {}, {0, 0}},
        {"three of 60 in 130",
         {tile(60, h), tile(60, h), tile(60, h)},
         130,
         {{0, 0, 60, h}, {68, 0, 60, h}, {0, h + 8, 60, h}},
         {128, 2 * h + 8}},
        {"a tile ending exactly at the edge stays",
         {tile(61, h), tile(61, h)},
         130,
         {{0, 0, 61, h}, {69, 0, 61, h}},
         {130, h}},
        {"a too wide tile is asked again, clamped, alone in its row",
         {tile(50, h), tile(300, 30, 250), tile(50, h)},
         200,
         {{0, 0, 50, h}, {0, h + 8, 200, 30}, {0, h + 8 + 30 + 8, 50, h}},
         {200, h + 8 + 30 + 8 + h}},
        {"no width: one row",
         {tile(60, h), tile(60, 20), tile(60, h)},
         std::nullopt,
         {{0, 0, 60, h}, {68, 0, 60, 20}, {136, 0, 60, h}},
         {196, h}},
        {"width 0: a row each, every rectangle 0 wide",
         {tile(60, h, 60), tile(60, h, 60)},
         0,
         {{0, 0, 0, h}, {0, h + 8, 0, h}},
         {0, 2 * h + 8}},
        {"a row is as tall as its tallest tile",
         {tile(60, 20), tile(60, 50), tile(60, 10)},
         130,
         {{0, 0, 60, 20}, {68, 0, 60, 50}, {0, 58, 60, 10}},
         {128, 68}},
    };
    for (const auto& c : cases) {
        if (c.width) {
            EXPECT_EQ(WrappingRows::place(c.tiles, *c.width, 8), c.rects) << c.name;
        }
        EXPECT_EQ(WrappingRows::sizeThatFits(c.tiles, c.width, 8), c.size) << c.name;
    }
}

// ---- typed examples ------------------------------------------------------------------------

namespace {

using namespace std::chrono_literals;
using torvane::runtime::ManualTimerSource;

struct Typed {
    std::chrono::milliseconds at;
    QString text;
    friend bool operator==(const Typed&, const Typed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Typed& t) {
        return out << t.at.count() << "ms:\"" << t.text.toStdString() << "\"";
    }
};

// Every change of what the examples show, with when it came, over the first `span`.
std::vector<Typed> typing(const QStringList& examples, std::chrono::milliseconds span) {
    auto timers = std::make_shared<ManualTimerSource>();
    TypedExamplesModel model(timers);
    std::vector<Typed> seen;
    QObject::connect(&model, &TypedExamplesModel::typedChanged, [&] {
        seen.push_back(
            {std::chrono::duration_cast<std::chrono::milliseconds>(timers->now()), model.typed()});
    });
    model.setExamples(examples);
    model.setRunning(true);
    timers->advance(span);
    return seen;
}

} // namespace

TEST(TypedExamplesTest, ExamplesAreTypedHeldErasedAndFollowedByTheNext) {
    const struct {
        const char* name;
        QStringList examples;
        std::chrono::milliseconds span;
        std::vector<Typed> seen;
    } cases[] = {
        // Typed every 60 ms, held 60 ms + 1.5 s, erased every 25 ms, paused 25 ms + 0.4 s.
        {"one example of two characters starts over",
         {"ab"},
         2200ms,
         {{60ms, "a"}, {120ms, "ab"}, {1680ms, "a"}, {1705ms, ""}, {2190ms, "a"}}},
        {"the next example follows, then the first again",
         {"x", "yz"},
         4500ms,
         {{60ms, "x"},
          {1620ms, ""},
          {2105ms, "y"},
          {2165ms, "yz"},
          {3725ms, "y"},
          {3750ms, ""},
          {4235ms, "x"}}},
        // An empty example shows nothing for 60 ms + 1.5 s + 0.4 s.
        {"an empty example only waits", {"", "k"}, 2100ms, {{2020ms, "k"}}},
        {"a character is a whole cluster",
         {"e\u0301!"},
         130ms,
         {{60ms, "e\u0301"}, {120ms, "e\u0301!"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(typing(c.examples, c.span), c.seen) << c.name;
    }
}

TEST(TypedExamplesTest, HidingStopsTheTypingAndShowingStartsOverFromTheFirstExample) {
    auto timers = std::make_shared<ManualTimerSource>();
    TypedExamplesModel model(timers);
    model.setExamples({"abc", "def"});
    model.setRunning(true);
    timers->advance(120ms);
    EXPECT_EQ(model.typed(), "ab");

    // Hidden: no timer runs at rest, and what was typed stays.
    model.setRunning(false);
    EXPECT_EQ(timers->pendingCount(), 0u);
    timers->advance(5s);
    EXPECT_EQ(model.typed(), "ab");

    model.setRunning(true);
    EXPECT_EQ(model.typed(), "");
    timers->advance(60ms);
    EXPECT_EQ(model.typed(), "a");

    // New examples start over from their first.
    model.setExamples({"zz"});
    EXPECT_EQ(model.typed(), "");
    timers->advance(60ms);
    EXPECT_EQ(model.typed(), "z");
    EXPECT_EQ(timers->pendingCount(), 1u);

    // Without examples nothing runs.
    model.setExamples({});
    EXPECT_EQ(timers->pendingCount(), 0u);
}

// ---- the preview of a strip's files --------------------------------------------------------

TEST(AttachmentPreviewTest, ThePreviewStepsThroughTheFilesThatExist) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const auto a = makeFile(folder, "a.txt", 1);
    const auto b = makeImage(folder, "b.png", 4, 4);
    const auto gone = folder.filePath("gone.pdf");
    const auto c = makeFile(folder, "c.txt", 1);
    ComposerAttachmentList list;
    list.show({a, gone, b, c});
    AttachmentPreview preview;
    preview.setAttachments(&list);
    QSignalSpy changes(&preview, &AttachmentPreview::previewingChanged);

    EXPECT_EQ(preview.files(), (QStringList{a, b, c})) << "a file that is gone is left out";
    EXPECT_FALSE(preview.open(gone));
    EXPECT_EQ(preview.previewing(), "");
    EXPECT_FALSE(preview.step(1)) << "nothing to step through while closed";
    EXPECT_EQ(changes.count(), 0);

    ASSERT_TRUE(preview.open(b));
    EXPECT_EQ(preview.index(), 1);
    EXPECT_EQ(preview.count(), 3);
    EXPECT_TRUE(preview.isImage());
    EXPECT_EQ(preview.url(), QUrl::fromLocalFile(b));
    EXPECT_EQ(preview.name(), "b.png");

    const struct {
        int by;
        bool moved;
        QString shown;
    } steps[] = {{1, true, c}, {1, false, c}, {-1, true, b}, {-1, true, a}, {-1, false, a}};
    for (const auto& s : steps) {
        EXPECT_EQ(preview.step(s.by), s.moved) << s.by;
        EXPECT_EQ(preview.previewing(), s.shown) << s.by;
    }

    // A file that goes while shown: the next step starts at the first file there is.
    ASSERT_TRUE(preview.open(c));
    QFile::remove(c);
    EXPECT_TRUE(preview.step(1));
    EXPECT_EQ(preview.previewing(), a);
    EXPECT_EQ(preview.count(), 2);
    // One that comes back is listed again.
    makeFile(folder, "gone.pdf", 1);
    EXPECT_TRUE(preview.step(1));
    EXPECT_EQ(preview.previewing(), gone);

    changes.clear();
    preview.close();
    EXPECT_EQ(preview.previewing(), "");
    EXPECT_EQ(preview.index(), -1);
    EXPECT_EQ(preview.url(), QUrl());
    preview.close();
    EXPECT_EQ(changes.count(), 1) << "closing twice tells once";
}

// A text file shows its words, up to the limit; an image, a binary file, a file that is not
// UTF-8 and what is not a regular file show none (their icon and details instead).
TEST(AttachmentPreviewTest, ATextFileShowsItsStartAndNothingElseDoes) {
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile out(folder.filePath(name));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return out.fileName();
    };
    const QByteArray line = "Thursday: the offsite. \xC3\xA9t\xC3\xA9\n";
    // Past the limit, with the limit falling inside a two-byte character.
    QByteArray longText(AttachmentPreview::textLimit - 1, 'a');
    longText += "\xC3\xA9 and more";
    const auto pipe = folder.filePath("notes.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const struct {
        QString path;
        QString text;
        bool cut;
    } cases[] = {
        {write("agenda.txt", line), QString::fromUtf8(line), false},
        {write("README.md", "# Plan\n\n*soon*"), "# Plan\n\n*soon*", false},
        {write("exact.txt", QByteArray(AttachmentPreview::textLimit, 'b')),
         QString(AttachmentPreview::textLimit, 'b'), false},
        {write("long.txt", longText), QString(AttachmentPreview::textLimit - 1, 'a'), true},
        {write("empty.txt", ""), "", false},
        {write("nul.txt", QByteArray("ab\0cd", 5)), "", false},
        {write("latin.txt", "caf\xE9\n"), "", false},
        {write("data.bin", QByteArray("\x01\x02\x03\xFF", 4)), "", false},
        {makeImage(folder, "venue.png", 4, 4), "", false},
        {pipe, "", false},
    };
    ComposerAttachmentList list;
    QStringList paths;
    for (const auto& c : cases) {
        paths << c.path;
    }
    list.show(paths);
    AttachmentPreview preview;
    preview.setAttachments(&list);
    for (const auto& c : cases) {
        SCOPED_TRACE(QFileInfo(c.path).fileName().toStdString());
        ASSERT_TRUE(preview.open(c.path));
        EXPECT_EQ(preview.text(), c.text);
        EXPECT_EQ(preview.textCut(), c.cut);
    }
    preview.close();
    EXPECT_EQ(preview.text(), "");
    EXPECT_FALSE(preview.textCut());
}
