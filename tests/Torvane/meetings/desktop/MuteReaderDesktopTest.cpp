// The call app's mute state over the accessibility bus of the test desktop: a Qt app's mute
// button and mute menu item, and the microphone button of a page that Chromium shows under the
// title of a Google Meet call, which also names the call through the browser's window.

#include "Torvane/meetings/MeetingApps.h"
#include "Torvane/meetings/MeetingCatalog.h"
#include "Torvane/meetings/MeetingMuteReader.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/desktopapps/LinuxDesktopApps.h"
#include "tests/desktop/PeerApp.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace torvane::meetings;
using namespace torvane::platform;
using torvane::testing::PeerApp;
using torvane::testing::waitUntil;
namespace fs = std::filesystem;

namespace {

struct OverAccessibility : ::testing::Test {
    const DesktopBackends& backends = desktopBackends();

    // A fresh reader's answer: each attempt while an app is still coming up must not wait for
    // an earlier reader's back-off.
    std::optional<bool> read(const std::vector<ProcessID>& pids) { return reader()->readNow(pids); }
    std::shared_ptr<MeetingMuteReader> reader() {
        MeetingMuteReader::Dependencies d;
        d.accessibility = backends.accessibility;
        return MeetingMuteReader::make(d);
    }
};

} // namespace

TEST_F(OverAccessibility, AQtAppsMuteButtonAndMenuItemAreRead) {
    ASSERT_NE(backends.accessibility, nullptr) << backends.reason;
    for (const char* control : {"button", "menu"}) {
        SCOPED_TRACE(control);
        auto app = PeerApp::startTestApp({"--mute-control", control, "--rows", "5"});
        const std::vector<ProcessID> pids{ProcessID(app.pid())};
        ASSERT_TRUE(waitUntil([&] { return read(pids) == false; })) << "not muted";
        auto reader = this->reader();
        EXPECT_EQ(reader->readNow(pids), false);
        app.send("mute on");
        ASSERT_TRUE(app.waitForLine("ok mute on"));
        EXPECT_TRUE(waitUntil([&] { return reader->readNow(pids) == true; }))
            << "the known control gives the new answer";
        app.stop();
    }
}

TEST_F(OverAccessibility, AMeetingPagesMicrophoneButtonIsReadAndTheBrowsersWindowNamesTheCall) {
    ASSERT_NE(backends.accessibility, nullptr) << backends.reason;
    QTemporaryDir dir;
    const fs::path page = fs::path(dir.path().toStdString()) / "meet.html";
    std::ofstream(page) << R"html(<!doctype html><html><head><meta charset="utf-8">
<title>Meet – test</title></head><body>
<video></video><button aria-label="Mute" id="player">Video</button>
<button aria-label="Turn off microphone" id="mic">Mic</button>
<script>
  // The user mutes and unmutes, every two seconds.
  setInterval(() => {
    const mic = document.getElementById('mic');
    mic.setAttribute('aria-label', mic.getAttribute('aria-label') === 'Turn off microphone'
                                       ? 'Turn on microphone' : 'Turn off microphone');
  }, 2000);
</script>
</body></html>)html";
    auto browser = PeerApp::start(
        "chromium",
        {"--no-sandbox", "--disable-gpu", "--no-first-run", "--force-renderer-accessibility",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--password-store=basic", "--user-data-dir=" + dir.filePath("profile").toStdString(),
         "--window-size=900,700", "file://" + page.string()});
    const std::vector<ProcessID> pids{ProcessID(browser.pid())};
    ASSERT_TRUE(waitUntil([&] { return read(pids) == false; }, std::chrono::seconds(60)))
        << "the page's microphone button reads not muted";

    // The user's mute turns its label: the reader follows, from the button it knows.
    auto reader = this->reader();
    ASSERT_TRUE(waitUntil([&] { return reader->readNow(pids) == false; }));
    EXPECT_TRUE(waitUntil([&] { return reader->readNow(pids) == true; }));
    EXPECT_TRUE(waitUntil([&] { return reader->readNow(pids) == false; }));

    // The browser's window names the call.
    auto apps = desktopapps::LinuxDesktopApps::connect(backends.accessibility);
    ASSERT_TRUE(apps);
    MeetingApps named({apps.get(), backends.windows, std::int32_t(::getpid()), {}});
    const auto identifier = named.identifierOf(std::int32_t(browser.pid()));
    ASSERT_TRUE(identifier);
    EXPECT_TRUE(MeetingCatalog::isBrowser(*identifier)) << *identifier;
    EXPECT_EQ(MeetingCatalog::meeting({*identifier}, [&] { return named.browserWindowTitles(); }),
              "Google Meet");
    MeetingApps excluding({apps.get(), backends.windows, std::int32_t(::getpid()),
                           [&](const std::string& id) { return id == *identifier; }});
    EXPECT_TRUE(excluding.browserWindowTitles().empty()) << "an excluded browser is not read";
    EXPECT_TRUE(excluding.pids({*identifier}).empty());
    browser.stop();
}

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
