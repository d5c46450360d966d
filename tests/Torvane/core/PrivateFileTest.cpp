// The two-step private file: what cannot be written is known at its opening, before anything is
// made for it, and names the file and why; a committed file is the owner's alone and whole.

#include "Torvane/core/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <variant>

using torvane::identity::PrivateFile;

namespace {

QStringList leftovers(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".torvane-*")}, QDir::Hidden | QDir::Files);
}

TEST(PrivateFile, APathThatCannotBeWrittenIsRefusedAtItsOpeningWithTheFileAndWhy) {
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("locked");
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0500);
    QDir(dir.path()).mkdir("a folder");
    const bool root = ::geteuid() == 0;
    struct Case {
        const char* name;
        QString path;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"a folder that does not exist", dir.filePath("missing/code.txt"),
         "No such file or directory"},
        {"a folder in the file's place", dir.filePath("a folder"), "Is a directory"},
        {"a folder without write access", dir.filePath("locked/code.txt"),
         root ? nullptr : "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.why) {
            continue; // the superuser writes anywhere
        }
        const auto opened = PrivateFile::open(c.path);
        ASSERT_TRUE(std::holds_alternative<QString>(opened));
        EXPECT_EQ(std::get<QString>(opened),
                  QStringLiteral("\u201c%1\u201d can\u2019t be written: %2.")
                      .arg(c.path, QString::fromLatin1(c.why)));
    }
    ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0700);
}

TEST(PrivateFile, ACommittedFileReplacesWhatWasThereForTheOwnerAloneAndAnUncommittedOneGoes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("code.txt");
    {
        QFile before(path);
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("old");
    }
    ::chmod(QFile::encodeName(path).constData(), 0644);
    {
        auto opened = PrivateFile::open(path);
        ASSERT_TRUE(std::holds_alternative<PrivateFile>(opened));
        EXPECT_EQ(leftovers(dir.path()).size(), 1) << "opened beside the path";
    }
    EXPECT_EQ(leftovers(dir.path()), QStringList()) << "let go without a commit";

    const mode_t mask = ::umask(0);
    auto opened = PrivateFile::open(path);
    ::umask(mask);
    auto file = std::get<PrivateFile>(std::move(opened));
    EXPECT_EQ(file.path(), path);
    EXPECT_EQ(file.commit("new\n"), QString());
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), "new\n");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(leftovers(dir.path()), QStringList());
    EXPECT_FALSE(file.commit("again").isEmpty()) << "committed once";
}

} // namespace
