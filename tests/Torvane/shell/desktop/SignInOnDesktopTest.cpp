// A new user's first run, as the run command gives it: `scripts/run.sh` on the test desktop, a
// build without an identity provider of its own, fresh user folders and keyring, and no browser.
// Pressing "Sign in with Google" (with the pointer, or through our AT-SPI backend as a screen
// reader or an agent presses it) signs in to the stand-in's local account, and the same presses
// take the user through every step of setup, to "Ready when you are!". With the run command's
// no-access switch the account meets the invite gate first and joins with the stand-in's code.
// In its own private session (no session bus) the run command installs the desktop entry into
// the session's throw-away home.

#include "Torvane/kit/Theme.h"
#include "platform/accessibility/AtspiAccessibility.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/InputDesktop.h"
#include "platform/screenshot/X11ScreenCapture.h"
#include "platform/windows/WindowServer.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/ElementSearch.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/PressCounter.h"
#include "tests/desktop/TrayIcon.h"
#include "tests/desktop/ViewsHost.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

using namespace torvane::platform;
using namespace torvane::platform::ax;
using torvane::testing::PeerApp;
using torvane::testing::PressCounter;
using torvane::testing::ProcessEnding;
using torvane::testing::trayIconOf;
using torvane::testing::trayMissing;
using torvane::testing::waitUntil;

namespace {

const AtspiAccessibility& bus() {
    return *desktopBackends().atspi;
}

QString source(const QString& relative) {
    return QDir(QString::fromLocal8Bit(std::getenv("TORVANE_SOURCE_DIR"))).filePath(relative);
}
QString binary(const QString& relative) {
    return QDir(QString::fromLocal8Bit(std::getenv("TORVANE_BINARY_DIR"))).filePath(relative);
}

std::string readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// The processes a process started (all its threads' children).
std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> out;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(parent));
    for (const auto& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::istringstream ids(readText(tasks.filePath(task + "/children")));
        for (pid_t id; ids >> id;) {
            out.push_back(id);
        }
    }
    return out;
}

// The app that the run command started, once it runs (its setup run is not it).
std::optional<pid_t> appOf(pid_t run) {
    const QString app = QFileInfo(QStringLiteral(TORVANE_APP)).canonicalFilePath();
    for (pid_t child : childrenOf(run)) {
        // The program first, then the command line: a child the script has forked but not yet
        // turned into the app still has the script's command line, so a command line read
        // before the program could be the script's while the program read after it is already
        // the setup run's. Once the program is the app, the command line is the app's (and
        // empty when the process has ended meanwhile).
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(child)).canonicalFilePath() != app) {
            continue;
        }
        const std::string arguments = readText(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (!arguments.empty() && arguments.find("--setup") == std::string::npos) {
            return child;
        }
    }
    return std::nullopt;
}

// Whether a process has a handler of its own for `signal` (its status's SigCgt mask).
bool catches(pid_t pid, int signal) {
    std::istringstream status(readText(QStringLiteral("/proc/%1/status").arg(pid)));
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1) & 1u) != 0;
        }
    }
    return false;
}

std::optional<Element> windowOf(pid_t pid, const std::string& title,
                                std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    std::optional<Element> window;
    waitUntil(
        [&] {
            auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
            auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
            for (const auto& w : list ? *list : ElementList{}) {
                auto t = bus().copyAttributeValue(w, "AXTitle");
                auto* s = t.value ? std::get_if<std::string>(&*t.value) : nullptr;
                if (s && *s == title) {
                    window = w;
                    return true;
                }
            }
            return false;
        },
        deadline);
    return window;
}

// What the accessibility bus shows of `pid`, for a failure to tell an app that never joined
// the bus from one the registry does not list and from one whose window has another title.
std::string busView(pid_t pid) {
    auto a11y = QDBusConnection::connectToBus(QString::fromStdString(bus().busAddress()),
                                              QStringLiteral("first-run-bus-view"));
    std::ostringstream out;
    std::vector<QString> names;
    for (const auto& name : a11y.interface()->registeredServiceNames().value()) {
        if (name.startsWith(u':') && a11y.interface()->servicePid(name).value() == uint(pid)) {
            names.push_back(name);
        }
    }
    out << "the app's connections to the accessibility bus:";
    for (const auto& name : names) {
        out << ' ' << name.toStdString();
    }
    out << "; the registry lists:";
    auto reply = a11y.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/accessible/root"),
        QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")));
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const auto children = reply.arguments().value(0).value<QDBusArgument>();
        children.beginArray();
        while (!children.atEnd()) {
            QString name;
            QDBusObjectPath path;
            children.beginStructure();
            children >> name >> path;
            children.endStructure();
            out << ' ' << name.toStdString() << " (process "
                << a11y.interface()->servicePid(name).value() << ')';
        }
        children.endArray();
    } else {
        out << " nothing (" << reply.errorMessage().toStdString() << ')';
    }
    out << "; its windows:";
    auto windows = bus().copyAttributeValue(bus().applicationElement(pid), "AXWindows");
    auto* list = windows.value ? std::get_if<ElementList>(&*windows.value) : nullptr;
    for (const auto& w : list ? *list : ElementList{}) {
        auto t = bus().copyAttributeValue(w, "AXTitle");
        auto* title = t.value ? std::get_if<std::string>(&*t.value) : nullptr;
        out << " \"" << (title ? *title : std::string()) << '"';
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("first-run-bus-view"));
    return out.str();
}

bool enabled(const Element& e) {
    auto read = bus().copyAttributeValue(e, "AXEnabled");
    auto* b = read.value ? std::get_if<bool>(&*read.value) : nullptr;
    return b && *b;
}

// Whether the X11 window of `pid` titled "Torvane" carries an icon (_NET_WM_ICON).
bool windowHasIcon(pid_t pid) {
    std::optional<std::uint32_t> number;
    for (const auto& w : desktopBackends()
                             .windows->windowList(windows::onScreenOnly, 0)
                             .value_or(std::vector<windows::WindowInfo>{})) {
        if (w.ownerPID == pid && w.name == "Torvane" && w.number) {
            number = w.number;
        }
    }
    if (!number) {
        return false;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const char* name = "_NET_WM_ICON";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    auto* icon =
        atom ? xcb_get_property_reply(
                   c, xcb_get_property(c, 0, *number, atom->atom, XCB_ATOM_CARDINAL, 0, 4), nullptr)
             : nullptr;
    // Width, height and at least one pixel.
    const bool has = icon && xcb_get_property_value_length(icon) >= 12;
    std::free(icon);
    std::free(atom);
    xcb_disconnect(c);
    return has;
}

// The run command on this desktop, as a user with fresh folders, a keyring of their own and a
// "browser" that only records being asked to open something.
class FirstRun : public ::testing::Test {
protected:
    void SetUp() override {
        lastClick().reset();
        prepare();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        startRun();
        if (HasFatalFailure()) {
            return;
        }
        window = windowOf(*app, "Torvane");
        ASSERT_TRUE(window) << "the main window never showed on the accessibility bus; process "
                            << *app << " runs "
                            << readText(QStringLiteral("/proc/%1/cmdline").arg(*app)) << "; "
                            << busView(*app);
    }

    // The user's folders, a "browser" and a keyring of their own.
    void prepare() {
        ASSERT_NE(desktopBackends().atspi, nullptr) << desktopBackends().reason;
        if (QFile::exists(binary("share/torvane/GoogleService-Info.json"))) {
            GTEST_SKIP() << "this build has an identity provider of its own";
        }
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString folder = home.filePath(QString::fromLatin1(name));
            QDir().mkpath(folder);
            ::setenv(name, folder.toLocal8Bit().constData(), 1);
        }
        const QString browser = home.filePath("bin/xdg-open");
        QDir().mkpath(home.filePath("bin"));
        QFile script(browser);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\necho \"$@\" >> '" + browserCalls() + "'\n").toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
        ::setenv("PATH", (home.filePath("bin") + ":" + qgetenv("PATH")).toLocal8Bit(), 1);
        ::setenv("BROWSER", browser.toLocal8Bit().constData(), 1);
        ::setenv("TORVANE_BUILD_DIR", binary("").toLocal8Bit().constData(), 1);
        ::setenv("TORVANE_RUN_SKIP_BUILD", "1", 1);

        keyring = std::make_unique<PeerApp>(PeerApp::startKeyring());
        ASSERT_TRUE(waitUntil(torvane::testing::secretsServed)) << "the keyring did not start";
    }

    // The run command with these arguments for the app; the app's log goes to `log()`.
    void startRun(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> command = {
            "-c", "exec bash \"$0\" \"$@\" 2>>'" + log().toStdString() + "'",
            source("scripts/run.sh").toStdString()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        if (withoutAccess()) {
            ::setenv("TORVANE_RUN_WITHOUT_ACCESS", "1", 1);
        } else {
            ::unsetenv("TORVANE_RUN_WITHOUT_ACCESS");
        }
        if (tourSpeed() > 1) {
            ::setenv("TORVANE_TOUR_SPEED", std::to_string(tourSpeed()).c_str(), 1);
        } else {
            ::unsetenv("TORVANE_TOUR_SPEED");
        }
        run = std::make_unique<PeerApp>(PeerApp::start("sh", command));
        ASSERT_TRUE(run->waitForLine("run: this build has no identity provider of its own"))
            << "the run command names the stand-in";
        ASSERT_TRUE(waitUntil([&] { return (app = appOf(run->pid())).has_value(); }))
            << "the run command started no app";
    }

    // Ends the run command, which quits the app in order.
    void endRun() {
        EXPECT_EQ(run->stop(), ProcessEnding::exited(0)) << "how the app ended";
        run.reset();
        app.reset();
        window.reset();
    }

    QString log() const { return home.filePath("app.log"); }
    // The app's own lines of its log ("[shell] ...", "[identity] ..."), for a failure to say
    // where a run stopped.
    std::string appLines() const {
        std::istringstream all(readText(log()));
        std::string out;
        for (std::string line; std::getline(all, line);) {
            if (line.find("] ") != std::string::npos && line.find('[') != std::string::npos &&
                line.find("torvane.") == 0) {
                out += "\n  " + line;
            }
        }
        return out;
    }
    // How often the app's log has said `line` so far.
    int logged(const std::string& line) const {
        const std::string text = readText(log());
        int n = 0;
        for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
            ++n;
        }
        return n;
    }
    void TearDown() override {
        // The run command quits the app and ends its stand-ins, and ends as the app did: a quit
        // on SIGTERM in order, with status 0. A test skipped at once started nothing.
        if (run && !IsSkipped()) {
            EXPECT_EQ(run->stop(), ProcessEnding::exited(0)) << "how the app ended";
        }
        run.reset();
        keyring.reset();
        // The next test's keyring takes the name only once this one has let it go.
        EXPECT_TRUE(waitUntil([] { return !torvane::testing::secretsServed(); }));
    }

    QString browserCalls() const { return home.filePath("browser-calls"); }
    // The run command's no-access switch, for the invite gate's test.
    virtual bool withoutAccess() const { return false; }
    // How many times faster than their own pace the app plays its tours: 1 but for the tests
    // that only wait for a tour to get through, or that step through its moments as fast.
    virtual int tourSpeed() const { return 1; }

    // An element of the main window once it shows (and, for a button, once it is enabled).
    std::optional<Element> await(const std::string& role, const std::string& title,
                                 std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
        std::optional<Element> found;
        waitUntil(
            [&] {
                found = torvane::testing::findElement(bus(), *window, role, title);
                return found && (role != "AXButton" || enabled(*found));
            },
            deadline);
        return found && (role != "AXButton" || enabled(*found)) ? found : std::nullopt;
    }

    // How a test presses: the pointer's click at the element's centre, or AT-SPI's press.
    using Press = std::function<void(const Element&)>;
    static void click(const Element& e) {
        auto* input = desktopBackends().input;
        ASSERT_TRUE(input && input->canPost(input::Route::Kind::global));
        const auto frame = torvane::testing::elementFrame(bus(), e);
        const Point centre{frame.x + frame.width / 2, frame.y + frame.height / 2};
        lastClick() = Click{centre, frame, windowsAt(centre)};
        for (auto type : {input::MouseEventType::mouseMoved, input::MouseEventType::leftMouseDown,
                          input::MouseEventType::leftMouseUp}) {
            input::MouseEvent event;
            event.type = type;
            event.point = centre;
            event.clickState = 1;
            ASSERT_FALSE(input->postMouse(input::Route::toGlobal(), event));
        }
    }
    // The last pointer click: its place, the frame it aimed at, and the windows there as it went.
    struct Click {
        Point at;
        Rect aimedAt;
        std::string windows;
    };
    static std::optional<Click>& lastClick() {
        static std::optional<Click> click;
        return click;
    }
    // The windows on screen at `p`, front first, so that a click that reached another window
    // than the app's says which.
    static std::string windowsAt(Point p) {
        std::ostringstream out;
        for (const auto& w : desktopBackends()
                                 .windows->windowList(windows::onScreenOnly, 0)
                                 .value_or(std::vector<windows::WindowInfo>{})) {
            const auto r = w.frame ? w.frame : w.bounds;
            if (!r || p.x < r->x || p.y < r->y || p.x >= r->x + r->width ||
                p.y >= r->y + r->height) {
                continue;
            }
            out << " \"" << w.name.value_or("") << "\" (process " << w.ownerPID.value_or(0) << ", "
                << r->width << "×" << r->height << " at " << r->x << ',' << r->y << ')';
        }
        return out.str();
    }
    // What became of the press that should have signed in, for a failure to tell a click that
    // went elsewhere or onto something over the button from a press the app dropped and from a
    // sign-in that began and stalled. The window goes to build/screenshots/first-run-signin.png.
    std::string afterSignInPress() const {
        std::ostringstream out;
        out << "; the app began " << logged("[identity] signing in") << " sign-in(s)";
        if (const auto& c = lastClick()) {
            out << "; the click went to " << c->at.x << ',' << c->at.y << " aimed at "
                << c->aimedAt.width << "×" << c->aimedAt.height << " at " << c->aimedAt.x << ','
                << c->aimedAt.y << ", onto the windows (front first):" << c->windows
                << "; there now:" << windowsAt(c->at);
        }
        if (auto b =
                torvane::testing::findElement(bus(), *window, "AXButton", "Sign in with Google")) {
            const auto f = torvane::testing::elementFrame(bus(), *b);
            out << "; the button now " << f.width << "×" << f.height << " at " << f.x << ',' << f.y
                << (enabled(*b) ? ", enabled" : ", disabled");
        }
        static const auto screen = torvane::platform::screenshot::connectX11();
        if (auto picture = screen ? screen->captureScreen() : std::nullopt) {
            const auto f = torvane::testing::elementFrame(bus(), *window);
            QDir().mkpath(binary("screenshots"));
            picture->copy(QRect(int(f.x), int(f.y), int(f.width), int(f.height)))
                .save(binary("screenshots") + "/first-run-signin.png");
        }
        return out.str() + "; the app said:" + appLines() + "\nthe window has:" + shown();
    }
    static void pressAction(const Element& e) {
        ASSERT_EQ(bus().performAction(e, "AXPress"), AXError::success);
    }

    // Waits for a step's heading, then presses its button.
    void step(const Press& press, const std::string& heading, const std::string& button) {
        SCOPED_TRACE(heading);
        ASSERT_TRUE(await("AXHeading", heading))
            << "the step never showed; the window has:" << shown();
        auto b = await("AXButton", button);
        ASSERT_TRUE(b) << "no enabled \"" << button << "\"; the window has:" << shown();
        press(*b);
    }
    // What the main window shows on the bus, for a failure.
    std::string shown() const {
        std::string out;
        for (const auto& c : torvane::testing::viewControls(*window)) {
            out += "\n  " + c.role + " \"" + c.title + "\"";
        }
        return out;
    }

    // A step's scene as the app plays it above the caption: nothing of it is on the bus, so the
    // step's own controls are all a screen reader meets; the window as the display shows it goes
    // to build/screenshots/first-run-<name>.png.
    void sceneOffTheBus(const std::string& heading, const std::vector<std::string>& drawn,
                        const char* name) {
        SCOPED_TRACE(heading);
        ASSERT_TRUE(await("AXHeading", heading)) << "the step never showed:" << shown();
        for (const auto& c : torvane::testing::viewControls(*window)) {
            for (const auto& text : drawn) {
                EXPECT_EQ((c.title + " " + c.description).find(text), std::string::npos)
                    << c.role << " \"" << c.title << "\" is the scene's, on the bus";
            }
        }
        static const auto screen = torvane::platform::screenshot::connectX11();
        const auto frame = torvane::testing::elementFrame(bus(), *window);
        if (auto picture = screen ? screen->captureScreen() : std::nullopt) {
            const QString pictures = binary("screenshots");
            QDir().mkpath(pictures);
            picture->copy(QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height)))
                .save(pictures + "/first-run-" + QString::fromLatin1(name) + ".png");
        }
    }

    // The "I agree…" box as the display shows it on the dark page, its leading square where the
    // style draws the box: unticked, its edge stands out from the page at 3:1 (WCAG's edge of a
    // control); ticked, it is filled with the theme's accent. The page's ground is read just
    // before the control. Pictures build/screenshots/setup-agree-{unticked,ticked}.png.
    void agreeBoxReads(const Element& agree, bool ticked) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        static const auto screen = torvane::platform::screenshot::connectX11();
        ASSERT_TRUE(screen);
        const torvane::messages::Theme theme(nullptr);
        const auto frame = torvane::testing::elementFrame(bus(), agree);
        const QRect around(int(frame.x) - 8, int(frame.y), int(frame.width) + 16,
                           int(frame.height));
        const int side = int(frame.height);
        QImage picture;
        // The box's look follows the press once the window has drawn again.
        const bool drawn = waitUntil([&] {
            auto shot = screen->captureScreen();
            if (!shot) {
                return false;
            }
            picture = shot->copy(around);
            const QColor ground = picture.pixelColor(2, side / 2);
            double edge = 1;
            int accent = 0;
            for (int x = 8; x < 8 + side; ++x) {
                for (int y = 0; y < side; ++y) {
                    const QColor c = picture.pixelColor(x, y);
                    edge = std::max(edge, contrastOf(c, ground));
                    accent += closeTo(c, theme.accent()) ? 1 : 0;
                }
            }
            return ticked ? accent >= 16 * 16 / 3 : edge >= 3 && accent == 0;
        });
        QDir().mkpath(binary("screenshots"));
        picture.save(binary("screenshots") +
                     (ticked ? "/setup-agree-ticked.png" : "/setup-agree-unticked.png"));
        EXPECT_TRUE(drawn) << "the box does not read " << (ticked ? "ticked" : "unticked")
                           << " against the page (build/screenshots/setup-agree-*.png)";
    }
    static double luminanceOf(const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    }
    static double contrastOf(const QColor& a, const QColor& b) {
        const double la = luminanceOf(a);
        const double lb = luminanceOf(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    }
    static bool closeTo(const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue()) <
               24;
    }

    // From the legal step to the ready page, each step as a new user meets it on this desktop:
    // the accessibility bus is on, the display answers, the stand-in connects the workspace and
    // the extension at once, and Chromium is installed when the Chrome step shows.
    void throughSetup(const Press& press) {
        ASSERT_TRUE(await("AXHeading", "Before we begin"))
            << "the sign-in press led nowhere" << afterSignInPress();
        auto agree = await("AXCheckBox",
                           "I agree to the Terms of Service and acknowledge the Privacy Policy.");
        ASSERT_TRUE(agree);
        auto terms = await("AXButton", "Terms of Service");
        ASSERT_TRUE(terms);
        EXPECT_TRUE(await("AXButton", "Privacy Policy"));
        // The terms open in their sheet, the web engine starting with this first page, and
        // "Done" closes it; the app goes on (the steps below are pressed after it).
        press(*terms);
        auto done = await("AXButton", "Done");
        ASSERT_TRUE(done) << "the sheet never showed; the window has:" << shown();
        EXPECT_TRUE(await("AXButton", "Open in browser"));
        press(*done);
        auto disabled = torvane::testing::findElement(bus(), *window, "AXButton", "Continue");
        ASSERT_TRUE(disabled);
        EXPECT_FALSE(enabled(*disabled)) << "\"Continue\" waits for the box:" << shown();
        agreeBoxReads(*agree, false);
        press(*agree);
        agreeBoxReads(*agree, true);
        step(press, "Before we begin", "Continue");
        step(press, "It’s Torvane’s first day of work!", "Get started");
        sceneOffTheBus("Your data stays yours",
                       {"Sign in to your bank", "Intro talk", "Harbor Trust", "$4,218.06"},
                       "privacy");
        step(press, "Your data stays yours", "Continue");
        sceneOffTheBus("Connect Google Workspace", {"Team lunch", "first day!"}, "workspace");
        step(press, "Connect Google Workspace", "Connect Google Workspace");
        step(press, "Connect Google Workspace", "Continue");
        ASSERT_TRUE(await("AXProgressIndicator", "Step 2 of 4")) << "the bar as one element";
        sceneOffTheBus("Torvane helps you in your apps",
                       {"Welcome aboard!", "Submit", "New hire form", "ABOUT YOU"},
                       "accessibility");
        step(press, "Torvane helps you in your apps", "Continue");
        sceneOffTheBus("Torvane helps you before you ask",
                       {"Inbox", "# general", "Ready for Friday", "RIGHT-CLICK", "intro talk"},
                       "screen-recording");
        step(press, "Torvane helps you before you ask", "Ask for access");
        ASSERT_TRUE(await("AXStaticText", "Screen access confirmed"));
        if (QFileInfo::exists(QStringLiteral("/usr/bin/chromium")) ||
            QFileInfo::exists(QStringLiteral("/usr/bin/google-chrome"))) {
            sceneOffTheBus("Torvane helps you on the web",
                           {"Business cards", "Q3 plan", "Quantity", "printshop"}, "chrome");
            // The stand-in host, as a real one, enables the link and waits for the user to
            // add the extension in Chrome, which nobody does here: the step says it waits
            // (never that it is installed) and the user goes on without it.
            step(press, "Torvane helps you on the web", "Install Chrome extension");
            ASSERT_TRUE(await("AXStaticText", "Waiting for you to click Add to Chrome\u2026"));
            EXPECT_TRUE(await("AXButton", "Finish in Chrome"));
            EXPECT_FALSE(torvane::testing::findElement(bus(), *window, "AXStaticText",
                                                       "The Chrome extension is installed"));
            step(press, "Torvane helps you on the web", "Skip for now");
        }
        ASSERT_TRUE(await("AXHeading", "Ready when you are!"));
        EXPECT_TRUE(await("AXButton", "Start walkthrough"));
        EXPECT_FALSE(QFile::exists(browserCalls()))
            << "a browser was asked to open: " << readText(browserCalls());
    }

    // Signs in and goes through setup over AT-SPI, then presses "Start walkthrough".
    void startWalkthrough() {
        auto signIn = await("AXButton", "Sign in with Google");
        ASSERT_TRUE(signIn) << "the sign-in button never showed enabled";
        pressAction(*signIn);
        throughSetup(&FirstRun::pressAction);
        auto start = await("AXButton", "Start walkthrough");
        ASSERT_TRUE(start);
        pressAction(*start);
    }

    QTemporaryDir home;
    std::unique_ptr<PeerApp> keyring;
    std::unique_ptr<PeerApp> run;
    std::optional<pid_t> app;
    std::optional<Element> window;
};

// The same first run with the app's tours played `speed` times faster.
template <int speed>
class FirstRunWithFasterTours : public FirstRun {
protected:
    int tourSpeed() const override { return speed; }
};
using FirstRunWithToursTwiceAsFast = FirstRunWithFasterTours<2>;
using FirstRunWithToursFiveTimesAsFast = FirstRunWithFasterTours<5>;

TEST_F(FirstRun, ThePointerTakesANewUserFromSignInToTheReadyPage) {
    auto signIn = await("AXButton", "Sign in with Google");
    ASSERT_TRUE(signIn) << "the sign-in button never showed enabled";
    EXPECT_TRUE(windowHasIcon(*app)) << "the main window has the app's icon";
    const std::string entry = readText(home.filePath("XDG_DATA_HOME/applications/torvane.desktop"));
    EXPECT_NE(entry.find("\nIcon=torvane\n"), std::string::npos) << entry;
    EXPECT_TRUE(QFile::exists(home.filePath("XDG_DATA_HOME/icons/hicolor/48x48/apps/torvane.png")));
    const auto pressed = std::chrono::steady_clock::now();
    click(*signIn);
    throughSetup(&FirstRun::click);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - pressed);
    std::cout << "from the sign-in press to the ready page in " << took.count() << " ms\n";
}

TEST_F(FirstRun, AccessibilityAloneTakesANewUserFromSignInToTheReadyPage) {
    auto signIn = await("AXButton", "Sign in with Google");
    ASSERT_TRUE(signIn) << "the sign-in button never showed enabled";
    pressAction(*signIn);
    throughSetup(&FirstRun::pressAction);
}

// "Start walkthrough" hands the new user over to the first-suggestion walkthrough: setup's window
// goes and the walkthrough's first step begins (its show-me document and spotlight are drawn by
// their own views).
TEST_F(FirstRun, StartingTheWalkthroughBeginsItsFirstStep) {
    startWalkthrough();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(waitUntil([&] { return logged("[walkthrough] moment opening") > 0; }))
        << "the walkthrough never began; the app said:" << appLines();
    EXPECT_EQ(logged("[walkthrough] moment opening"), 1);
}

// The walkthrough on screen as a new user meets it: its tutorial bar shows over the desktop
// without taking the focus, steps on by its Next arrow, a press on another app while a moment
// shows never reaches it, and the exit button ends the walkthrough, after which the app gets its
// presses again.
TEST_F(FirstRun, TheWalkthroughsBarStepsGuardsThePressesAndLeaves) {
    startWalkthrough();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return logged("[walkthrough] spotlight shown") > 0; }))
        << "the spotlight never showed; the app said:" << appLines();
    auto bar = windowOf(*app, "Tutorial");
    ASSERT_TRUE(bar) << "the tutorial bar is not on the accessibility bus";
    auto find = [&](const std::string& title) {
        std::optional<Element> found;
        waitUntil([&] {
            found = torvane::testing::findElement(bus(), *bar, "AXButton", title);
            return found.has_value();
        });
        return found;
    };
    auto previous = find("Previous tutorial step");
    auto next = find("Next tutorial step");
    auto exit = find("Exit tutorial");
    ASSERT_TRUE(previous && next && exit);
    EXPECT_FALSE(enabled(*previous)) << "the first step has no step before it";
    EXPECT_TRUE(enabled(*next));
    // The screen as the user sees it, in build/screenshots/walkthrough-opening.png.
    if (auto screen = torvane::platform::screenshot::connectX11()) {
        if (auto picture = screen->captureScreen()) {
            const QString pictures = binary("screenshots");
            QDir().mkpath(pictures);
            picture->save(pictures + "/walkthrough-opening.png");
        }
    }

    // A press on another program's window while the moment shows is swallowed.
    PressCounter other(QRect(60, 400, 240, 200));
    ASSERT_TRUE(waitUntil([&] { return other.mapped(); }));
    torvane::testing::DisplayLooker looker;
    looker.movePointer(180, 500);
    looker.click(1);
    // Next steps on (the press on the bar goes through the bar's own accessibility).
    pressAction(*next);
    ASSERT_TRUE(waitUntil([&] {
        return logged("[walkthrough] moment select") > 0 ||
               logged("[walkthrough] moment writing") > 0;
    })) << "Next did not step on; the app said:"
        << appLines();
    EXPECT_TRUE(waitUntil([&] { return enabled(*previous); })) << "the second step goes back";

    // Out: the spotlight goes and presses reach the other program again.
    pressAction(*exit);
    ASSERT_TRUE(waitUntil([&] { return logged("[walkthrough] spotlight hidden") > 0; }))
        << "the exit button did not end the walkthrough; the app said:" << appLines();
    looker.movePointer(180, 500);
    looker.click(1);
    ASSERT_TRUE(waitUntil([&] { return other.presses() > 0; }))
        << "presses never reached the other program after the walkthrough";
    EXPECT_EQ(other.presses(), 1) << "the press made while the moment showed went through";
}

// The walkthrough's first two steps as a new user meets them after setup: the pretend document
// opens and types its note in real time, its "Got it" moves the walkthrough on, the colleague's
// question comes in, a drag over it with the pointer (XTEST, which the walkthrough's guard lets
// through onto the document; "Got it" too is pressed with the pointer) selects it, the hand-off
// button offers it, and its press hands the question off: the walkthrough goes on to the task
// landing in the dock. The screen at the offer in build/screenshots/walkthrough-run-offered.png.
// The document plays five times as fast as its own pace: the test waits only for it to get
// through.
TEST_F(FirstRunWithToursFiveTimesAsFast,
       AfterSetupTheDocumentTypesMovesOnAndADragHandsItsQuestionOff) {
    startWalkthrough();
    ASSERT_FALSE(HasFatalFailure());
    auto doc = windowOf(*app, "Pretend Doc - Schmoogle Docs");
    ASSERT_TRUE(doc) << "the document never showed; the app said:" << appLines();
    const auto inDoc = [&](const std::string& role, const std::string& title,
                           std::chrono::seconds deadline) {
        std::optional<Element> found;
        waitUntil(
            [&] {
                found = torvane::testing::findElement(bus(), *doc, role, title);
                // A button is pressable once it is enabled and drawn: "Got it" is enabled as it
                // starts to fade in, and until its first frame it is not on screen, so it has
                // no frame and a press aimed at it lands elsewhere.
                return found && (role != "AXButton" ||
                                 (enabled(*found) &&
                                  torvane::testing::elementFrame(bus(), *found).width > 0));
            },
            deadline);
        return found;
    };
    // Typed to its halfway line, the note waits for its continue button.
    auto gotIt = inDoc("AXButton", "Got it", std::chrono::seconds(90));
    ASSERT_TRUE(gotIt) << "the note never reached its continue button; the app said:" << appLines();
    EXPECT_EQ(logged("[walkthrough] moment read"), 1);
    // Pressed with the pointer, as a new user does.
    click(*gotIt);
    ASSERT_TRUE(waitUntil([&] { return logged("[walkthrough] moment writing") > 0; }))
        << "\"Got it\" did not move the walkthrough on; the app said:" << appLines();
    auto question =
        inDoc("AXStaticText", "What did you get done this week?", std::chrono::seconds(60));
    ASSERT_TRUE(question) << "the comment never came in";
    ASSERT_TRUE(waitUntil([&] { return logged("[walkthrough] moment select") > 0; }));

    // From inside its first word ("What") to inside its last ("week?"), as a user drags: the
    // characters' boxes as the bus gives them.
    const auto box = [&](std::int64_t at) {
        const auto read =
            bus().copyParameterizedAttributeValue(*question, "AXBoundsForRange", Range{at, 1});
        const auto* r = read.isOk() ? std::get_if<Rect>(&*read.value) : nullptr;
        return r ? *r : Rect{};
    };
    const auto first = box(2);
    const auto last = box(29);
    ASSERT_GT(first.width, 0) << "the question's characters have no boxes";
    const int y = int(first.y + first.height / 2);
    const int from = int(first.x + first.width / 2);
    const int to = int(last.x + last.width / 2);
    torvane::testing::DisplayLooker looker;
    // The question is drawn a moment after its step begins, and may be selected only once it
    // is: a drag made sooner selects nothing, and the user drags again.
    std::optional<Element> offer;
    waitUntil(
        [&] {
            looker.movePointer(from, y);
            looker.fake(XCB_BUTTON_PRESS, 1);
            for (int i = 1; i <= 12; ++i) {
                looker.movePointer(from + (to - from) * i / 12, y);
                looker.sync();
            }
            looker.fake(XCB_BUTTON_RELEASE, 1);
            looker.sync();
            offer = windowOf(*app, "Send to Torvane", std::chrono::seconds(2));
            return offer.has_value();
        },
        std::chrono::seconds(20));
    ASSERT_TRUE(offer) << "the selection offered no hand-off button from (" << from << ", " << y
                       << ") to (" << to << "); the app said:" << [&] {
                              std::istringstream all(readText(log()));
                              std::string out;
                              for (std::string line; std::getline(all, line);) {
                                  if (line.find("hand") != std::string::npos ||
                                      line.find("show") != std::string::npos ||
                                      line.find("guard") != std::string::npos ||
                                      line.find("walkthrough") != std::string::npos) {
                                      out += "\n  " + line;
                                  }
                              }
                              return out;
                          }();
    std::optional<Element> face;
    ASSERT_TRUE(waitUntil([&] {
        face = torvane::testing::findElement(bus(), *offer, "AXButton", "Send to Torvane");
        return face && enabled(*face);
    })) << "the hand-off button is not pressable";
    if (auto screen = torvane::platform::screenshot::connectX11()) {
        if (auto picture = screen->captureScreen()) {
            QDir().mkpath(binary("screenshots"));
            picture->save(binary("screenshots") + "/walkthrough-run-offered.png");
        }
    }
    pressAction(*face);
    EXPECT_TRUE(waitUntil([&] { return logged("[walkthrough] moment landing") > 0; }))
        << "the hand-off did not reach the walkthrough; the app said:" << appLines();
}

// Run as root with the web engine's sandbox on (as the user left it), the terms cannot be
// shown in the app: the sheet says so as a page, "Open in browser" opens them, and setup goes
// on in the same app, which never turned the sandbox off itself.
class FirstRunAsRoot : public FirstRun {
protected:
    void SetUp() override {
        if (::geteuid() != 0) {
            GTEST_SKIP() << "the web engine refuses only a process run as root";
        }
        sandbox_ = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
        ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        FirstRun::SetUp();
    }
    void TearDown() override {
        FirstRun::TearDown();
        if (!sandbox_.isNull()) {
            ::setenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox_.constData(), 1);
        }
    }

private:
    QByteArray sandbox_;
};

TEST_F(FirstRunAsRoot, TheTermsFailAsAPageAndSetupGoesOn) {
    auto signIn = await("AXButton", "Sign in with Google");
    ASSERT_TRUE(signIn) << "the sign-in button never showed enabled";
    pressAction(*signIn);
    ASSERT_TRUE(await("AXHeading", "Before we begin")) << shown();
    auto terms = await("AXButton", "Terms of Service");
    ASSERT_TRUE(terms);
    pressAction(*terms);
    auto done = await("AXButton", "Done");
    ASSERT_TRUE(done) << "the sheet never showed; the window has:" << shown();
    EXPECT_TRUE(await("AXStaticText",
                      "This page cannot be shown here: the app runs as the root user, and its web "
                      "view does not run as root with its sandbox on. Open it in your browser "
                      "instead."))
        << "the sheet does not say why; the window has:" << shown();
    auto browser = await("AXButton", "Open in browser");
    ASSERT_TRUE(browser);
    pressAction(*browser);
    EXPECT_TRUE(waitUntil([&] { return !readText(browserCalls()).empty(); }))
        << "the browser was never asked to open the terms";
    pressAction(*done);
    auto agree =
        await("AXCheckBox", "I agree to the Terms of Service and acknowledge the Privacy Policy.");
    ASSERT_TRUE(agree);
    pressAction(*agree);
    step(&FirstRun::pressAction, "Before we begin", "Continue");
    EXPECT_TRUE(await("AXHeading", "It’s Torvane’s first day of work!"))
        << "setup did not go on; the app said:" << appLines();
    EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(*app))) << "the app ended";
    EXPECT_EQ(logged("Running as root without --no-sandbox"), 0) << "the web engine was started";
}

// The tour acted out over the sign-in screen, as the run command shows it: at each of its
// moments (the label, the click's glyph, an open card, the imprints) the bus lists the sign-in
// controls and nothing of the tour, and the window keeps its name; a picture of each moment is left
// in build/screenshots/sign-in-tour-<moment>.png. The pointer then presses "Sign in with Google"
// through the tour while a card is open beside it. The tour plays twice as fast as its own pace,
// and its moments come as much sooner.
TEST_F(FirstRunWithToursTwiceAsFast, TheSignInTourPlaysOverTheControlsWithoutTakingThem) {
    auto signIn = await("AXButton", "Sign in with Google");
    ASSERT_TRUE(signIn) << "the sign-in button never showed enabled";
    const auto start = std::chrono::steady_clock::now();
    const std::vector<std::string> tourTexts = {"TORVANE",          "Hi! I'm",    "I look at",
                                                "Sign in to begin", "SIGN IN TO", "Click on the",
                                                "Drag overlay"};
    const auto screen = torvane::platform::screenshot::connectX11();
    ASSERT_TRUE(screen) << "the display could not be read";
    const QString pictures = binary("screenshots");
    QDir().mkpath(pictures);
    struct Moment {
        double at;
        const char* name;
    };
    // Seconds after the button showed at the tour's own pace (the tour starts as the screen
    // comes, a little before).
    for (const Moment& m :
         {Moment{1.3, "label"}, Moment{2.4, "click"}, Moment{3.4, "card"}, Moment{7.4, "imprint"},
          Moment{11.5, "second-card"}, Moment{15.5, "imprints"}, Moment{20.8, "next-pass"}}) {
        SCOPED_TRACE(m.name);
        waitUntil(
            [&] {
                return std::chrono::steady_clock::now() - start >=
                       std::chrono::duration<double>(m.at / tourSpeed());
            },
            std::chrono::seconds(30));
        const auto frame = torvane::testing::elementFrame(bus(), *window);
        if (auto picture = screen->captureScreen()) {
            picture->copy(QRect(int(frame.x), int(frame.y), int(frame.width), int(frame.height)))
                .save(pictures + "/sign-in-tour-" + QString::fromLatin1(m.name) + ".png");
        }
        bool sawButton = false;
        for (const auto& c : torvane::testing::viewControls(*window)) {
            sawButton = sawButton || (c.role == "AXButton" && c.title == "Sign in with Google");
            for (const auto& text : tourTexts) {
                EXPECT_EQ(c.title.find(text), std::string::npos)
                    << c.role << " \"" << c.title << '"';
                EXPECT_EQ(c.description.find(text), std::string::npos) << c.role;
            }
        }
        EXPECT_TRUE(sawButton) << "the window has:" << shown();
        auto title = bus().copyAttributeValue(*window, "AXTitle");
        auto* name = title.value ? std::get_if<std::string>(&*title.value) : nullptr;
        EXPECT_EQ(name ? *name : std::string(), "Torvane");
    }
    // The next pass's first card is open: the button beneath the tour still takes the click.
    click(*signIn);
    EXPECT_TRUE(await("AXHeading", "Before we begin")) << "the window has:" << shown();
}

// The run command's no-access switch: the account meets the invite gate, joins with the
// stand-in's code typed into the field, and goes on to setup.
class FirstRunWithoutAccess : public FirstRun {
protected:
    bool withoutAccess() const override { return true; }
};

TEST_F(FirstRunWithoutAccess, TheInviteGateLetsTheAccountInWithTheStandInsCode) {
    auto signIn = await("AXButton", "Sign in with Google");
    ASSERT_TRUE(signIn);
    pressAction(*signIn);
    ASSERT_TRUE(await("AXHeading", "You’re on the waitlist"));
    auto join = torvane::testing::findElement(bus(), *window, "AXButton", "Join Torvane");
    ASSERT_TRUE(join);
    EXPECT_FALSE(enabled(*join)) << "disabled while the field is blank";
    EXPECT_TRUE(await("AXButton", "Paste"));
    EXPECT_TRUE(await("AXButton", "Check again"));
    EXPECT_TRUE(await("AXButton", "Use a different account"));
    auto field = await("AXTextField", "Invite code");
    ASSERT_TRUE(field);
    // The field takes the focus through the bus, and the user types the code with spaces
    // around it (the gate sends it trimmed).
    ASSERT_EQ(bus().setAttributeValue(*field, "AXFocused", true), AXError::success);
    auto* input = desktopBackends().input;
    ASSERT_TRUE(input && input->canPost(input::Route::Kind::global));
    ASSERT_TRUE(waitUntil([&] {
        auto focused = bus().copyAttributeValue(*field, "AXFocused");
        auto* b = focused.value ? std::get_if<bool>(&*focused.value) : nullptr;
        return b && *b;
    }));
    ASSERT_FALSE(input->postText(input::Route::toGlobal(), u" TORVANE-INVITE "));
    auto enabledJoin = await("AXButton", "Join Torvane");
    ASSERT_TRUE(enabledJoin);
    pressAction(*enabledJoin);
    ASSERT_TRUE(await("AXHeading", "Before we begin")) << "the account got access";
}

// A returning user: set up before, signed in at the stand-in's local account on the first run
// here, then started again. Once set up, only a start at login by the autostart entry (its
// "--autostart" mark) leaves the main window closed, and only on a desktop whose tray shows the
// app's icon; a second start then brings the window. On a desktop without a tray (as GNOME is)
// the window is the only way in, so it opens at login too. The same test runs on a desktop with
// a tray (TORVANE_TEST_DESKTOP_TRAY=1) and on one without.
class ReturningUser : public FirstRun {
protected:
    void SetUp() override {
        prepare();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        QDir().mkpath(home.filePath("XDG_CONFIG_HOME/Torvane"));
        QFile settings(home.filePath("XDG_CONFIG_HOME/Torvane/Torvane.conf"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        // Past the walkthrough too: nothing of it holds the tray's presses back.
        settings.write("[General]\nhasCompletedOnboarding=true\n"
                       "onboarding.firstSuggestionV2Completed=true\n");
    }

    // The app's main window as the window manager has it on screen.
    bool mainWindowOnScreen() const {
        for (const auto& w : desktopBackends()
                                 .windows->windowList(windows::onScreenOnly, 0)
                                 .value_or(std::vector<windows::WindowInfo>{})) {
            if (app && w.ownerPID == *app && w.name == "Torvane") {
                return true;
            }
        }
        return false;
    }
};

TEST_F(ReturningUser, AStartAtLoginShowsOnlyTheTrayIconWhereThereIsATray) {
    const bool tray = std::getenv("TORVANE_TEST_DESKTOP_TRAY") != nullptr;
    // The first start is the user's: the window shows at once, on the sign-in screen.
    startRun();
    ASSERT_FALSE(HasFatalFailure());
    window = windowOf(*app, "Torvane");
    ASSERT_TRUE(window) << "a start by the user shows the main window; " << busView(*app);
    auto signIn = await("AXButton", "Sign in with Google");
    ASSERT_TRUE(signIn) << "the sign-in button never showed enabled";
    ASSERT_EQ(bus().performAction(*signIn, "AXPress"), AXError::success);
    ASSERT_TRUE(waitUntil([&] { return logged("[shell] phase ready") > 0; }))
        << "never signed in; the app said:" << appLines();
    endRun();
    const int readyBefore = logged("[shell] phase ready");

    // At login: the sign-in is restored and the session is ready.
    startRun({"--autostart"});
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return logged("[shell] phase ready") > readyBefore; }))
        << "the stored sign-in was not restored at login; the app said:" << appLines();
    if (!tray) {
        EXPECT_TRUE(waitUntil([&] { return mainWindowOnScreen(); }))
            << "without a tray the main window opens at login";
        return;
    }
    ASSERT_TRUE(waitUntil([&] { return trayIconOf(*app).has_value(); }))
        << "the tray never embedded the app's icon" << trayMissing();
    // The launch decides before the tray icon shows and the ready phase brings no window.
    EXPECT_FALSE(mainWindowOnScreen()) << "a start at login with a tray shows no window";

    // A second start, by the user, hands over to the running app, which shows its window.
    auto second = PeerApp::start(TORVANE_APP);
    EXPECT_EQ(second.wait(), ProcessEnding::exited(0)) << "the second start hands over and ends";
    EXPECT_TRUE(waitUntil([&] { return mainWindowOnScreen(); }))
        << "the second start brings the main window";
}

// The run command without a session bus or a display: its private session's home is a
// throw-away one, and setup installs there, not into the user's own.
TEST(PrivateSession, SetupInstallsIntoTheThrowAwayHome) {
    if (QFile::exists(binary("share/torvane/GoogleService-Info.json"))) {
        GTEST_SKIP() << "this build has an identity provider of its own";
    }
    QTemporaryDir home;
    const QString ownData = home.filePath("data");
    QDir().mkpath(ownData);
    ::setenv("XDG_DATA_HOME", ownData.toLocal8Bit().constData(), 1);
    ::setenv("TORVANE_BUILD_DIR", binary("").toLocal8Bit().constData(), 1);
    ::setenv("TORVANE_RUN_SKIP_BUILD", "1", 1);
    // For the run command alone: this desktop's display and bus stay the test's.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray sessionBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    ::unsetenv("DISPLAY");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    auto run = PeerApp::start("bash", {source("scripts/run.sh").toStdString()});
    ::setenv("DISPLAY", display.constData(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", sessionBus.constData(), 1);

    const auto installed = run.waitForLine("setup: the desktop entry: ");
    ASSERT_TRUE(installed) << "setup never said where it installed the entry";
    const QString entry = QString::fromStdString(installed->substr(installed->find(": /") + 2));
    EXPECT_TRUE(QFile::exists(entry)) << entry.toStdString();
    EXPECT_FALSE(entry.startsWith(home.path())) << entry.toStdString();
    EXPECT_FALSE(QFile::exists(QDir(ownData).filePath("applications/torvane.desktop")))
        << "the user's own home is left as it was";

    // The private session's run command (under its bus) quits the app and cleans up; the
    // session's bus then ends with it.
    std::optional<pid_t> inner;
    for (pid_t pid : childrenOf(run.pid())) {
        if (readText(QStringLiteral("/proc/%1/comm").arg(pid)) == "bash\n") {
            inner = pid;
        }
    }
    ASSERT_TRUE(inner) << "the run command runs on under its private bus";
    // A stop before the app listens for it would end the app at once, not in order.
    std::optional<pid_t> app;
    ASSERT_TRUE(waitUntil([&] {
        app = appOf(*inner);
        return app && catches(*app, SIGTERM);
    })) << "the app never started to listen for a stop";
    ::kill(*inner, SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return ::kill(*inner, 0) != 0; })) << "the run ended";
    // The private session ends as its run command, which ends as the app did.
    EXPECT_EQ(run.wait(), ProcessEnding::exited(0)) << "how the app ended";
    run.stop();
    EXPECT_FALSE(QFile::exists(entry)) << "the throw-away home went with the run";
}

} // namespace

int main(int argc, char** argv) {
    return torvane::testing::runDesktopTests(argc, argv);
}
