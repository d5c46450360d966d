// What an artifact page may read and where its navigations go, on a real folder with a symbolic
// link out of it: real paths on both sides, the user's activation for the browser, and the
// roots too wide to hand a page.

#include "Torvane/runs/ArtifactAccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace torvane::runs;
using ArtifactAccess::Navigation;

namespace artifact_access_test {

// site/index.html, site/sub/page.html, site/escape -> outside/, site/out.html -> outside/secret,
// outside/secret.html, and a sibling folder whose name begins like the site's.
struct Folders {
    QTemporaryDir dir;
    QString site, outside;
    Folders() {
        site = dir.filePath("site");
        outside = dir.filePath("outside");
        for (const auto& folder : {site, site + "/sub", outside, dir.filePath("site-other")}) {
            QDir().mkpath(folder);
        }
        for (const auto& path : {site + "/index.html", site + "/sub/page.html",
                                 outside + "/secret.html", dir.filePath("site-other/x.html")}) {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.write("<html></html>");
        }
        QFile::link(outside, site + "/escape");
        QFile::link(outside + "/secret.html", site + "/out.html");
    }
    QUrl url(const QString& relative) const {
        return QUrl::fromLocalFile(dir.path() + "/" + relative);
    }
    QString root() const { return *ArtifactAccess::readRoot(url("site/index.html")); }
};

} // namespace artifact_access_test

using artifact_access_test::Folders;

TEST(ArtifactAccessTest, APageReadsItsFolderAndBelowOnRealPathsOnly) {
    Folders f;
    struct Row {
        QUrl url;
        bool inside;
    };
    const std::vector<Row> rows = {
        {f.url("site/index.html"), true},
        {f.url("site/sub/page.html"), true},
        {f.url("site/sub/../index.html"), true},
        {f.url("site/not-yet.html"), true}, // a file that does not exist yet, in the folder
        {f.url("site"), true},
        {f.url("site/escape/secret.html"), false}, // a link out of the folder
        {f.url("site/out.html"), false},
        {f.url("site/escape/missing.html"), false},
        {f.url("site/../outside/secret.html"), false},
        {f.url("site-other/x.html"), false}, // a name that only begins like the folder's
        {f.url("nowhere/x.html"), false},
        {QUrl("https://example.com/"), false},
        {QUrl("data:text/html,hi"), false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ArtifactAccess::isInside(row.url, f.root()), row.inside)
            << row.url.toString().toStdString();
    }
    // The root itself is read through links: a page reached through a linked folder reads the
    // real folder.
    QFile::link(f.site, f.dir.filePath("alias"));
    EXPECT_EQ(*ArtifactAccess::readRoot(f.url("alias/index.html")), f.root());
    EXPECT_TRUE(ArtifactAccess::isInside(f.url("alias/sub/page.html"), f.root()));
}

TEST(ArtifactAccessTest, NavigationsStayInTheFolderAndOnlyAUsersClickOpensTheBrowser) {
    Folders f;
    struct Row {
        QUrl url;
        bool mainFrame;
        bool byUser;
        Navigation expected;
    };
    const std::vector<Row> rows = {
        {f.url("site/sub/page.html"), true, true, Navigation::allow},
        {f.url("site/sub/page.html"), false, false, Navigation::allow},
        {f.url("outside/secret.html"), true, true, Navigation::refuse},
        {f.url("site/escape/secret.html"), true, true, Navigation::refuse},
        {QUrl("https://example.com/a"), true, true, Navigation::openInBrowser},
        {QUrl("HTTPS://example.com/a"), true, true, Navigation::openInBrowser},
        {QUrl("https://example.com/a"), true, false, Navigation::refuse}, // a script, a redirect
        {QUrl("https://example.com/a"), false, true, Navigation::refuse}, // a frame
        {QUrl("https://example.com/a"), false, false, Navigation::refuse},
        {QUrl("http://example.com/a"), true, true, Navigation::refuse},
        {QUrl("mailto:someone@example.com"), true, true, Navigation::refuse},
        {QUrl("javascript:alert(1)"), true, true, Navigation::refuse},
        {QUrl(), true, true, Navigation::refuse},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ArtifactAccess::decide(row.url, f.root(), row.mainFrame, row.byUser),
                  row.expected)
            << row.url.toString().toStdString() << " main " << row.mainFrame << " user "
            << row.byUser;
    }
}

TEST(ArtifactAccessTest, RequestsLoadOnlyFromTheFolderOrTheirOwnData) {
    Folders f;
    EXPECT_TRUE(ArtifactAccess::mayLoad(f.url("site/sub/page.html"), f.root()));
    EXPECT_TRUE(ArtifactAccess::mayLoad(QUrl("data:image/png;base64,AAAA"), f.root()));
    EXPECT_FALSE(ArtifactAccess::mayLoad(f.url("site/escape/secret.html"), f.root()));
    EXPECT_FALSE(ArtifactAccess::mayLoad(QUrl("https://example.com/x.png"), f.root()));
    EXPECT_FALSE(ArtifactAccess::mayLoad(QUrl("blob:file:///x"), f.root()));
    EXPECT_FALSE(ArtifactAccess::mayLoad(f.url("site/index.html"), QString()));
}

TEST(ArtifactAccessTest, TheDiskAndTheHomeAreTooWideToRead) {
    Folders f;
    EXPECT_TRUE(ArtifactAccess::isTooWide("/"));
    EXPECT_TRUE(ArtifactAccess::isTooWide(""));
    EXPECT_TRUE(ArtifactAccess::isTooWide(*ArtifactAccess::realPath(QDir::homePath())));
    EXPECT_TRUE(ArtifactAccess::isTooWide(
        *ArtifactAccess::readRoot(QUrl::fromLocalFile(QDir::homePath() + "/page.html"))));
    EXPECT_TRUE(
        ArtifactAccess::isTooWide(*ArtifactAccess::readRoot(QUrl::fromLocalFile("/x.html"))));
    EXPECT_FALSE(ArtifactAccess::isTooWide(f.root()));
    EXPECT_FALSE(ArtifactAccess::readRoot(QUrl("https://example.com/x.html")));
}
