// A web page's selection read from Chromium on the test desktop, over the accessibility bus: a
// selection that runs across two paragraphs, which no single element of the page holds, is read
// from the page's texts with its boxes, as read-only text, also while the user excludes websites
// (the page's address is read and is not on them).

#include "Torvane/insitu/reading/InSituSelectionReader.h"
#include "platform/apps/SensitiveApps.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/desktop/PeerApp.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
namespace reader = insitu::InSituSelectionReader;

TEST(WebSelectionOnDesktop, ASelectionAcrossParagraphsIsReadFromThePagesTexts) {
    struct Restore {
        ~Restore() { platform::apps::setUserExclusions({}); }
    } restore;
    platform::apps::setUserExclusions({{}, {"example.com"}});
    QTemporaryDir dir;
    const std::filesystem::path page = std::filesystem::path(dir.path().toStdString()) / "doc.html";
    std::ofstream(page) << R"html(<!doctype html><html><head><meta charset="utf-8">
<title>Notes</title></head><body style="font: 16px sans-serif">
<p id="a">First paragraph of the page</p>
<p id="b">Second paragraph ends here</p>
<script>
  // The user's selection, from "paragraph" in the first line to the end of the second.
  const a = document.getElementById('a').firstChild;
  const b = document.getElementById('b').firstChild;
  const range = document.createRange();
  range.setStart(a, 6);
  range.setEnd(b, b.length);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
</script>
</body></html>)html";
    auto browser = PeerApp::start(
        "chromium",
        {"--no-sandbox", "--disable-gpu", "--no-first-run", "--force-renderer-accessibility",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--password-store=basic", "--user-data-dir=" + dir.filePath("profile").toStdString(),
         "--window-size=900,700", "file://" + page.string()});
    const auto& ax = *platform::desktopBackends().accessibility;
    std::optional<insitu::InSituSelection> read;
    std::string last = "nothing";
    const bool found = waitUntil(
        [&] {
            const auto r = reader::selection(ax, platform::ax::ProcessID(browser.pid()), {});
            if (const auto* s = std::get_if<insitu::InSituSelection>(&r)) {
                last = s->text;
                if (s->text.find("ends here") != std::string::npos) {
                    read = *s;
                }
            } else {
                last = "variant " + std::to_string(r.index());
            }
            return read.has_value();
        },
        std::chrono::seconds(90));
    if (!found) {
        // What the page shows of itself, for the failure's message.
        const auto app = ax.applicationElement(platform::ax::ProcessID(browser.pid()));
        auto focused = ax.copyAttributeValue(app, "AXFocusedUIElement");
        const auto* e = focused.isOk() ? platform::ax::asElement(focused.value) : nullptr;
        for (int i = 0; e && i < 16; ++i) {
            const auto role = ax.copyAttributeValue(*e, "AXRole");
            const auto url = ax.copyAttributeValue(*e, "AXURL");
            const auto* r = role.isOk() ? platform::ax::asString(role.value) : nullptr;
            const auto* u =
                url.isOk() && url.value ? std::get_if<platform::ax::Url>(&*url.value) : nullptr;
            last += std::string("\n") + (r ? *r : "?") + " url " +
                    (u ? u->absoluteString : "error " + std::to_string(int(url.error)));
            focused = ax.copyAttributeValue(*e, "AXParent");
            e = focused.isOk() ? platform::ax::asElement(focused.value) : nullptr;
        }
    }
    ASSERT_TRUE(found) << "last read: " << last;
    EXPECT_EQ(read->text, "paragraph of the page\nSecond paragraph ends here");
    EXPECT_TRUE(read->readOnly);
    ASSERT_TRUE(read->bounds && read->start && read->end);
    // Its ends are single characters on its first and last lines, inside its box.
    EXPECT_LT(read->start->y + read->start->height, read->end->y + read->end->height);
    EXPECT_LE(read->start->width, 20);
    EXPECT_LE(read->end->width, 20);
    EXPECT_GE(read->start->x, read->bounds->x - 1);
    EXPECT_LE(read->end->y + read->end->height, read->bounds->y + read->bounds->height + 1);
    // Paragraph mode keeps the first paragraph's part.
    reader::Options paragraph;
    paragraph.paragraph = true;
    const auto first = reader::selection(ax, platform::ax::ProcessID(browser.pid()), paragraph);
    ASSERT_TRUE(std::holds_alternative<insitu::InSituSelection>(first));
    const auto& p = std::get<insitu::InSituSelection>(first);
    EXPECT_EQ(p.text, "paragraph of the page");
    // Its box and its end are the first paragraph's, above the second one's line.
    ASSERT_TRUE(p.bounds && p.end);
    EXPECT_LE(p.bounds->y + p.bounds->height, read->end->y + 1);
    EXPECT_LT(p.end->y, read->end->y);
    browser.stop();
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
