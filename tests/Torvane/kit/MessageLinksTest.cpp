// The one rule for links in message text: web and mail addresses open, the app's own
// documents open, other files are shown in the file manager, and anything else waits for the
// user to see where it leads.

#include "Torvane/kit/MessageLinks.h"

#include "Torvane/kit/KitText.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace torvane::messages;
using torvane::platform::workspace::SimulatedWorkspace;
namespace fs = std::filesystem;
using Kind = LinkAction::Kind;

namespace torvane::messages {
void PrintTo(const LinkAction& a, std::ostream* os) {
    *os << int(a.kind) << " " << a.target.toStdString();
}
} // namespace torvane::messages

namespace {

class Links : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(dir.path().toStdString());
        data = root / "data";
        fs::create_directories(data / "notes");
        fs::create_directories(root / "elsewhere");
        write(data / "notes" / "report.md", "# Report\n");
        write(data / "photo.png", "\x89PNG\r\n\x1a\n");
        write(data / "page.html", "<html><script></script></html>");
        write(data / "tool.sh", "#!/bin/sh\n");
        ::chmod((data / "tool.sh").c_str(), 0755);
        write(data / "Launcher.desktop", "[Desktop Entry]\nExec=sh\n");
        write(root / "elsewhere" / "secret.txt", "secret");
        fs::create_symlink(root / "elsewhere" / "secret.txt", data / "link.txt");
    }
    static void write(const fs::path& path, const std::string& content) {
        std::ofstream(path, std::ios::binary) << content;
    }
    LinkAction action(const QString& url) const { return linkAction(QUrl(url), {data}); }
    static QString file(const fs::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
    }
    static QString real(const fs::path& path) { return QString::fromStdString(path.string()); }

    QTemporaryDir dir;
    fs::path root;
    fs::path data;
};

TEST_F(Links, OneRuleForEveryLink) {
    const struct {
        QString url;
        LinkAction expected;
    } cases[] = {
        {"https://example.com/a?b=c", {Kind::openURL, "https://example.com/a?b=c"}},
        {"HTTP://example.com/", {Kind::openURL, "http://example.com/"}},
        {"mailto:a@b.co", {Kind::openURL, "mailto:a@b.co"}},
        {file(data / "notes" / "report.md"), {Kind::openFile, real(data / "notes" / "report.md")}},
        {file(data / "notes"), {Kind::openFile, real(data / "notes")}},
        {file(data / "photo.png"), {Kind::openFile, real(data / "photo.png")}},
        {"file://localhost" + real(data / "photo.png"), {Kind::openFile, real(data / "photo.png")}},
        // Documents that run code, programs and files outside the data folders are shown.
        {file(data / "page.html"), {Kind::reveal, real(data / "page.html")}},
        {file(data / "tool.sh"), {Kind::reveal, real(data / "tool.sh")}},
        {file(data / "Launcher.desktop"), {Kind::reveal, real(data / "Launcher.desktop")}},
        {file(root / "elsewhere" / "secret.txt"),
         {Kind::reveal, real(root / "elsewhere" / "secret.txt")}},
        // A link inside the data folder is judged by where it leads.
        {file(data / "link.txt"), {Kind::reveal, real(root / "elsewhere" / "secret.txt")}},
        {file(data / "notes" / ".." / ".." / "elsewhere" / "secret.txt"),
         {Kind::reveal, real(root / "elsewhere" / "secret.txt")}},
        // Nothing to open.
        {file(data / "missing.md"), {}},
        {"file://other-host/etc/passwd", {}},
        {"docs/readme.md", {}},
        {"", {}},
        // Everything else waits for the user, who sees the address in full.
        {"torvane://chat/open?id=1", {Kind::confirm, "torvane://chat/open?id=1"}},
        {"javascript:alert(1)", {Kind::confirm, "javascript:alert(1)"}},
        {"ftp://example.com/x", {Kind::confirm, "ftp://example.com/x"}},
        {"https://ex\u0430mple.com/", {Kind::openURL, "https://xn--exmple-4nf.com/"}},
        {"vscode://file/etc/passwd", {Kind::confirm, "vscode://file/etc/passwd"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(action(c.url), c.expected) << c.url.toStdString();
    }
}

TEST_F(Links, ClicksReachTheDesktopOnlyAsTheRuleSays) {
    auto* workspace = new SimulatedWorkspace;
    MessageLinks links(std::unique_ptr<torvane::platform::workspace::Workspace>(workspace),
                       [this] { return std::vector<fs::path>{data}; });
    EXPECT_EQ(links.activate(QUrl("https://example.com")).kind, Kind::openURL);
    EXPECT_EQ(links.activate(QUrl(file(data / "notes" / "report.md"))).kind, Kind::openFile);
    EXPECT_EQ(links.activate(QUrl(file(data / "tool.sh"))).kind, Kind::reveal);
    EXPECT_EQ(links.activate(QUrl("torvane://chat")).kind, Kind::confirm);
    EXPECT_EQ(links.activate(QUrl("relative")).kind, Kind::none);
    // The user agreed: only an address the rule left to the user opens this way.
    links.openConfirmed(QStringLiteral("torvane://chat"));
    links.openConfirmed(file(data / "tool.sh"));
    links.openConfirmed(QStringLiteral("https://example.com/other"));
    QCoreApplication::processEvents();
    using Call = SimulatedWorkspace::Call;
    EXPECT_EQ(workspace->calls(), (std::vector<Call>{
                                      {"openURL", "https://example.com"},
                                      {"openFile", (data / "notes" / "report.md").string()},
                                      {"reveal", (data / "tool.sh").string()},
                                      {"openURL", "torvane://chat"},
                                  }));
}

TEST_F(Links, OnlyAPageInTheDataFoldersShowsInThePageWindow) {
    auto* workspace = new SimulatedWorkspace;
    MessageLinks links(std::unique_ptr<torvane::platform::workspace::Workspace>(workspace),
                       [this] { return std::vector<fs::path>{data}; });
    // A page in the downloads would hand the window the whole downloads folder.
    fs::create_directories(root / "Downloads");
    write(root / "Downloads" / "x.html", "<html></html>");
    write(root / "elsewhere" / "Plan.HTM", "<html></html>");
    write(data / "Notes.HTM", "<html></html>");
    fs::create_symlink(root / "Downloads" / "x.html", data / "linked.html");
    std::vector<QString> shown;
    bool takes = true;
    links.setPageOpener([&](const QString& path) {
        shown.push_back(path);
        return takes;
    });
    const struct {
        fs::path page;
        LinkAction expected;
    } cases[] = {
        {data / "page.html", {Kind::showPage, real(data / "page.html")}},
        {data / "Notes.HTM", {Kind::showPage, real(data / "Notes.HTM")}},
        {root / "Downloads" / "x.html", {Kind::reveal, real(root / "Downloads" / "x.html")}},
        {root / "elsewhere" / "Plan.HTM", {Kind::reveal, real(root / "elsewhere" / "Plan.HTM")}},
        // Judged where the link leads.
        {data / "linked.html", {Kind::reveal, real(root / "Downloads" / "x.html")}},
        {data / "missing.html", {}},
        {data / "notes" / "report.md", {Kind::openFile, real(data / "notes" / "report.md")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(links.activate(QUrl(file(c.page))), c.expected) << c.page;
    }
    EXPECT_EQ(shown, (std::vector<QString>{real(data / "page.html"), real(data / "Notes.HTM")}))
        << "no page outside the data folders reaches the window";
    // A page the window refuses is shown in the file manager.
    takes = false;
    EXPECT_EQ(links.activate(QUrl(file(data / "page.html"))).kind, Kind::reveal);
    QCoreApplication::processEvents();
    using Call = SimulatedWorkspace::Call;
    EXPECT_EQ(workspace->calls(), (std::vector<Call>{
                                      {"reveal", (root / "Downloads" / "x.html").string()},
                                      {"reveal", (root / "elsewhere" / "Plan.HTM").string()},
                                      {"reveal", (root / "Downloads" / "x.html").string()},
                                      {"openFile", (data / "notes" / "report.md").string()},
                                      {"reveal", (data / "page.html").string()},
                                  }));
}

TEST_F(Links, TheKitsLinksAndFileTilesGoThroughTheRule) {
    auto* workspace = new SimulatedWorkspace;
    auto& links = MessageLinks::shared();
    links.setWorkspace(std::unique_ptr<torvane::platform::workspace::Workspace>(workspace));
    links.setOpenableFolders([this] { return std::vector<fs::path>{data}; });
    // A name holding "#" or "?" names that very file, never the part before it.
    write(data / "a.desktop#.pdf", "%PDF-1.4\n");
    write(root / "elsewhere" / "b?.png", "\x89PNG\r\n\x1a\n");
    write(root / "elsewhere" / "run.desktop", "[Desktop Entry]\nExec=sh\n");
    const struct {
        const char* name;
        std::function<bool()> click;
        bool answered;
    } cases[] = {
        {"a share link", [] { return MessageKit::openLink("https://share.example/c/1"); }, true},
        {"another scheme opens nothing without the user's word",
         [] { return MessageKit::openLink("torvane://chat/x#key"); }, false},
        {"a script address", [] { return MessageKit::openLink("javascript:alert(1)"); }, false},
        {"a program of the data folder is shown",
         [this] { return MessageKit::openLink(file(data / "tool.sh")); }, true},
        {"a sent file with # in its name",
         [this] { return MessageKit::openFile(real(data / "a.desktop#.pdf"), false); }, true},
        {"a sent file outside the data folders is shown",
         [this] { return MessageKit::openFile(real(root / "elsewhere" / "b?.png"), false); }, true},
        {"a file being attached opens where it lies",
         [this] { return MessageKit::openFile(real(root / "elsewhere" / "b?.png"), true); }, true},
        {"a launcher being attached is only shown",
         [this] { return MessageKit::openFile(real(root / "elsewhere" / "run.desktop"), true); },
         true},
        {"a file that is gone", [this] { return MessageKit::openFile(real(data / "gone"), true); },
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.click(), c.answered) << c.name;
    }
    QCoreApplication::processEvents();
    using Call = SimulatedWorkspace::Call;
    EXPECT_EQ(workspace->calls(), (std::vector<Call>{
                                      {"openURL", "https://share.example/c/1"},
                                      {"reveal", (data / "tool.sh").string()},
                                      {"openFile", (data / "a.desktop#.pdf").string()},
                                      {"reveal", (root / "elsewhere" / "b?.png").string()},
                                      {"openFile", (root / "elsewhere" / "b?.png").string()},
                                      {"reveal", (root / "elsewhere" / "run.desktop").string()},
                                  }));
    links.setWorkspace(std::make_unique<SimulatedWorkspace>());
    links.setOpenableFolders({});
}

TEST_F(Links, WithoutDataFoldersNoFileOpens) {
    EXPECT_EQ(linkAction(QUrl(file(data / "notes" / "report.md")), {}).kind, Kind::reveal);
}

} // namespace
