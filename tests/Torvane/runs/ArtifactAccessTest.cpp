// What an artifact page may read and where its navigations go, on a real folder with a symbolic
// link out of it: real paths on both sides, the user's activation for the browser, and the
// roots too wide to hand a page.

#include "Torvane/runs/ArtifactAccess.h"

#include "Torvane/runs/ArtifactViewController.h"
#include "platform/clock/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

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

// The controller's own decisions, without a page: a pointer press opens only the link under the
// pointer, a key press only the link the page's own world saw focused at key-down, and a folder
// too wide to read is not loaded.
TEST(ArtifactViewControllerTest, OnlyThePressedLinkReachesTheBrowser) {
    Folders f;
    std::vector<QUrl> opened;
    ArtifactViewController::setBrowserOpener([&](const QUrl& url) { opened.push_back(url); });
    const QUrl link("https://example.com/clicked");
    const QUrl leak("https://example.com/leak?d=secret");
    const auto now = [] { return torvane::platform::SystemClock::shared().now(); };
    struct Row {
        const char* name;
        bool key;
        double ago; // seconds since the press
        QUrl navigation;
        std::optional<QString> focusedAtKey; // what the page's own world read (null: none)
        bool opens;
    };
    const Row rows[] = {
        {"a click on the link under the pointer", false, 0, link, {}, true},
        {"a click elsewhere and a script's address", false, 0, leak, {}, false},
        {"a click too long ago",
         false,
         ArtifactViewController::activationWindow + 1,
         link,
         {},
         false},
        {"a key on the focused link", true, 0, link, link.toString(), true},
        {"a key and a script's address", true, 0, leak, link.toString(), false},
        {"a key with no link focused", true, 0, link, std::nullopt, false},
        {"a key too long ago", true, ArtifactViewController::activationWindow + 1, link,
         link.toString(), false},
    };
    for (const auto& row : rows) {
        ArtifactViewController controller;
        controller.load(f.url("site/index.html"));
        controller.setHoveredLink(link);
        std::vector<int> tickets;
        QObject::connect(&controller, &ArtifactViewController::keyTargetWanted,
                         [&](int ticket) { tickets.push_back(ticket); });
        opened.clear();
        controller.notePress(row.key, now() - row.ago);
        EXPECT_FALSE(controller.decide(row.navigation, true, 0)) << row.name << ": the page stays";
        for (const int ticket : tickets) {
            controller.keyTargetRead(ticket, row.focusedAtKey ? QVariant(*row.focusedAtKey)
                                                              : QVariant::fromValue(nullptr));
        }
        EXPECT_EQ(opened, row.opens ? std::vector<QUrl>{row.navigation} : std::vector<QUrl>{})
            << row.name;
        EXPECT_EQ(controller.refusedCount(), row.opens ? 0 : 1) << row.name;
        // One press opens one link.
        if (row.opens) {
            EXPECT_FALSE(controller.decide(row.navigation, true, 0));
            for (const int ticket : tickets) {
                controller.keyTargetRead(ticket, row.focusedAtKey.value_or(QString()));
            }
            EXPECT_EQ(opened.size(), 1u) << row.name;
        }
    }
    // A link inside the folder stays in the view with no press at all.
    ArtifactViewController controller;
    controller.load(f.url("site/index.html"));
    EXPECT_TRUE(controller.decide(f.url("site/sub/page.html"), true, 0));
    ArtifactViewController::setBrowserOpener({});
}

TEST(ArtifactViewControllerTest, AFolderTooWideToReadIsNotLoaded) {
    Folders f;
    ArtifactViewController controller;
    for (const QString& path : {QDir::homePath() + "/page.html", QString("/page.html")}) {
        controller.load(QUrl::fromLocalFile(path));
        EXPECT_TRUE(controller.folderTooWide()) << path.toStdString();
        EXPECT_TRUE(controller.fileURL().isEmpty()) << path.toStdString();
        EXPECT_TRUE(controller.allowedRoot().isEmpty()) << "the page may read nothing";
    }
    controller.load(f.url("site/index.html"));
    EXPECT_FALSE(controller.folderTooWide());
    EXPECT_EQ(controller.fileURL(), f.url("site/index.html"));
    EXPECT_EQ(controller.allowedRoot(), f.root());
}
