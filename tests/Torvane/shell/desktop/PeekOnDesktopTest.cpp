// The Home peek in the whole app on the test desktop, over Mousepad, against the stand-in host:
// the Alt double tap opens it near the bottom of the screen as the active window on the
// desktop the user is on (not on every desktop), another double tap closes it and Mousepad has
// the keys again, Escape closes it, and opening the Home grows it into the Home window, which
// shows where the peek grew to. Pictures of the growing in build/screenshots/app-peek-*.png.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "Torvane/suggestions/JustInTimeWatcher.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <X11/keysym.h>
#include <chrono>
#include <gtest/gtest.h>
#include <set>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using torvane::testing::PeerApp;
using torvane::testing::ScreenReader;

namespace {

using Looker = torvane::testing::DisplayLooker;

bool mapped(const Looker& x, std::uint32_t w) {
    auto* r =
        xcb_get_window_attributes_reply(x.conn, xcb_get_window_attributes(x.conn, w), nullptr);
    const bool on = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return on;
}

// A 32-bit list property of a window.
std::vector<std::uint32_t> cardinals(const Looker& x, std::uint32_t w, const char* name,
                                     xcb_atom_t type) {
    auto* r = xcb_get_property_reply(
        x.conn, xcb_get_property(x.conn, 0, w, x.atom(name), type, 0, 64), nullptr);
    std::vector<std::uint32_t> out;
    if (r && r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
    }
    free(r);
    return out;
}

// Whether typed keys reach the window now: the display server gives it the input focus and the
// toolkit has heard so (the window manager names the active window before either).
bool hasKeys(const Looker& x, QWindow& window) {
    auto* r = xcb_get_input_focus_reply(x.conn, xcb_get_input_focus(x.conn), nullptr);
    const bool focused = r && r->focus == std::uint32_t(window.winId());
    free(r);
    return focused && window.isActive();
}

// Waits until the window has drawn a frame at its present size, then keeps the picture.
void keepDrawn(QQuickWindow& window, const QRect& around, const QString& name);

void keep(const QRect& around, const QString& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    const QRect area =
        around.adjusted(-40, -40, 40, 40) & QGuiApplication::primaryScreen()->geometry();
    QCoreApplication::processEvents();
    const auto image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage();
    EXPECT_TRUE(image.save(dir + "/app-peek-" + name + ".png"));
}

void keepDrawn(QQuickWindow& window, const QRect& around, const QString& name) {
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    window.update();
    EXPECT_TRUE(spinUntil([&] { return swapped.count() > 0; }));
    keep(around, name);
}

class PeekOnDesktop : public ::testing::Test {
protected:
    void launch(AppHarness& a, const std::vector<std::string>& editorArgs = {"--disable-server"}) {
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), session::AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        ASSERT_TRUE(a.app->overlays()->host());
        editor.emplace(PeerApp::start("mousepad", editorArgs));
        ASSERT_TRUE(spinUntil(
            [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(editor->pid()); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        editorWindow = x.active();
    }
    static std::unique_ptr<AppHarness> setUpApp() {
        // A user past setup and its walkthrough: nothing of the walkthrough holds the asks and
        // the suggestions back.
        return std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("onboarding.firstSuggestionV2Completed", true);
        });
    }
    // Moves the session's hand-driven time on in steps, letting the desktop answer between them.
    static void advance(AppHarness& a, double seconds) {
        for (double done = 0; done < seconds; done += 0.01) {
            a.harness.timers->advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
        }
    }
    void doubleTapAlt() const {
        x.tap(XK_Alt_L);
        x.tap(XK_Alt_L);
    }

    Looker x;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
};

TEST_F(PeekOnDesktop, AnAskOpensThePeekOverTheEditorAndOpeningTheHomeGrowsItIntoTheHome) {
    auto app = setUpApp();
    auto& a = *app;
    launch(a);
    auto* peek = a.session().peek();
    ASSERT_TRUE(peek);

    // The Alt double tap opens the peek as the active window, under the editor's ask.
    doubleTapAlt();
    ASSERT_TRUE(spinUntil([&] { return peek->isPeeking() && peek->panel(); }))
        << "the double tap did not open the peek";
    auto& panel = *peek->panel();
    const auto panelID = std::uint32_t(panel.winId());
    EXPECT_TRUE(spinUntil([&] { return mapped(x, panelID) && x.active() == panelID; }))
        << "the peek did not become the active window";
    ASSERT_TRUE(peek->back());
    EXPECT_EQ(peek->back()->pid, editor->pid());
    // 500 wide, centred, its bottom 10 % of the free height up.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(spinUntil([&] { return panel.opacity() == 1; }));
    const QRect frame = x.frameOf(panelID);
    EXPECT_EQ(frame.width(), 500);
    EXPECT_NEAR(frame.center().x(), area.center().x(), 1);
    EXPECT_NEAR(frame.bottom() + 1, area.bottom() + 1 - 0.1 * area.height(), 1);
    // On the desktop the user is on, not on every desktop.
    const auto desktop = cardinals(x, x.root, "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL);
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(cardinals(x, panelID, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), desktop);
    const auto states = cardinals(x, panelID, "_NET_WM_STATE", XCB_ATOM_ATOM);
    EXPECT_EQ(std::count(states.begin(), states.end(), x.atom("_NET_WM_STATE_STICKY")), 0);
    EXPECT_TRUE(peek->isPeekingHere());

    // Another double tap closes it; the editor has the keys again.
    doubleTapAlt();
    EXPECT_TRUE(spinUntil([&] { return !peek->isPeeking() && !mapped(x, panelID); }))
        << "the second double tap did not close the peek";
    EXPECT_TRUE(spinUntil([&] { return x.active() == editorWindow; }))
        << "closing the peek did not return to the editor";

    // Escape in the peek closes it too.
    doubleTapAlt();
    ASSERT_TRUE(spinUntil([&] { return x.active() == panelID && hasKeys(x, panel); }));
    x.tap(XK_Escape);
    EXPECT_TRUE(spinUntil([&] { return !peek->isPeeking() && x.active() == editorWindow; }))
        << "Escape did not close the peek";

    // A message typed into the peek goes out, the card collapses into the dock's dot, the peek
    // closes and the dot flies into the new chat's row.
    std::set<std::string> rowsBefore;
    for (const auto& row : a.session().dock()->items()) {
        rowsBefore.insert(row.id());
    }
    doubleTapAlt();
    ASSERT_TRUE(spinUntil(
        [&] { return x.active() == panelID && hasKeys(x, panel) && panel.opacity() == 1; }));
    advance(a, 0.2);
    for (const char c : std::string("book the venue")) {
        x.tap(std::uint32_t(c));
    }
    x.tap(XK_Return);
    auto* hop = a.session().dockHop();
    ASSERT_TRUE(hop);
    ASSERT_TRUE(spinUntil([&] { return hop->isBusy(); })) << "the message never left the peek";
    EXPECT_EQ(hop->key(), std::optional<std::string>(home::peek::HomePeek::hopKey));
    bool flew = false;
    std::optional<std::string> newRow;
    EXPECT_TRUE(spinUntil(
        [&] {
            advance(a, 0.02);
            flew = flew || hop->isHopping();
            for (const auto& row : a.session().dock()->items()) {
                if (!rowsBefore.count(row.id())) {
                    newRow = row.id();
                }
            }
            return !hop->isBusy();
        },
        std::chrono::seconds(30)))
        << "the hop never ended";
    EXPECT_TRUE(flew) << "the dot never flew";
    EXPECT_TRUE(newRow) << "the sent chat has no row on the rail";
    EXPECT_FALSE(peek->isPeeking());
    EXPECT_TRUE(spinUntil([&] { return !mapped(x, panelID); }));

    // "Open Torvane", pressed over the accessibility bus, grows the open peek into the Home
    // window's frame.
    doubleTapAlt();
    ASSERT_TRUE(spinUntil([&] { return x.active() == panelID && panel.opacity() == 1; }));
    advance(a, 0.2);
    keep(x.frameOf(panelID), "open");
    ScreenReader reader;
    const auto open = reader.waitFor(home::peek::HomePeek::panelTitle, "AXButton", "Open Torvane");
    ASSERT_TRUE(open) << "the peek offers no \"Open Torvane\" on the accessibility bus";
    const QRect from = x.frameOf(panelID);
    // The Home window's size as the app keeps it, else the default for the screen.
    QWindow* home = a.app->window(QStringLiteral("main"));
    const QSizeF size =
        home && home->isVisible()
            ? QSizeF(std::min<double>(area.width(), home->frameGeometry().width()),
                     std::min<double>(area.height(), home->frameGeometry().height()))
            : home::peek::HomePeek::homeSize(QRectF(area));
    ASSERT_EQ(reader.act(*open, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return !peek->isPeeking(); }))
        << "\"Open Torvane\" did not open the Home";
    // Halfway (0.35 s in all): wider than the peek, not yet the Home's size. The toolkit's
    // geometry follows the window manager's answers, which a busy machine sends late, so the
    // halfway frame is waited for with the time held there.
    advance(a, 0.17);
    EXPECT_TRUE(spinUntil([&] { return panel.geometry().width() > from.width() + 40; }))
        << panel.geometry().width() << " wide toward " << size.width() << "x" << size.height();
    const QRect halfway = panel.geometry();
    EXPECT_LT(halfway.width(), size.width() - 40);
    keepDrawn(panel, halfway, "growing");
    advance(a, 0.2);
    // (The toolkit's geometry may lag behind the window manager's answers: the display tells.)
    EXPECT_TRUE(spinUntil([&] { return QSizeF(x.frameOf(panelID).size()) == size; }))
        << x.frameOf(panelID).width() << "x" << x.frameOf(panelID).height() << " for "
        << size.width() << "x" << size.height();
    const QRect grown = x.frameOf(panelID);
    EXPECT_NEAR(grown.center().x(), from.center().x(), 1);
    EXPECT_EQ(grown.bottom(), from.bottom());
    keepDrawn(panel, grown, "grown");

    // The Home window comes up where the peek grew to (its frame, title bar included), and the
    // panel fades out and goes.
    ASSERT_TRUE(spinUntil([&] {
        home = a.app->window(QStringLiteral("main"));
        return home && home->isVisible() && mapped(x, std::uint32_t(home->winId()));
    })) << "the Home window did not come up";
    // 0.15 s later the panel fades out over 0.25 s and goes.
    advance(a, 0.45);
    EXPECT_TRUE(spinUntil([&] { return !mapped(x, panelID); })) << "the peek stayed on screen";
    EXPECT_TRUE(spinUntil([&] {
        const auto f = home->frameGeometry();
        return std::abs(f.left() - grown.left()) <= 1 && std::abs(f.top() - grown.top()) <= 1;
    })) << "the Home window is not where the peek grew to: "
        << home->frameGeometry().x() << "," << home->frameGeometry().y() << " for " << grown.x()
        << "," << grown.y();
    keep(home->frameGeometry(), "home");
}

// In list mode the watcher's suggestion about the window in front (Mousepad's notes, asked of the
// stand-in host) shows as the peek's right-now row, read and pressed over the accessibility bus;
// pressed, it opens the Home with the suggestion's right-now card in the chat pane.
TEST_F(PeekOnDesktop, InListModeTheWatchersSuggestionIsThePeeksRightNowRowAndTheHomesCard) {
    auto app = std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
        d.defaults->set("hasCompletedOnboarding", true);
        d.defaults->set("onboarding.firstSuggestionV2Completed", true);
        d.session.justInTimeShows = [] { return contracts::JustInTimeShows::list; };
    });
    auto& a = *app;
    a.harness.writeScenario(R"({"recorder": {"state": "recording"},
      "suggestions": {"justInTime": {"answers": [{"suggestions": [
        {"annotation": {"match": "quarterly report"}, "id": "s1", "message": "Send it to Ana?",
         "operationPoint": "torvane", "shortLabel": "Send report",
         "title": "Send the quarterly report"}]}]}}})");
    QTemporaryDir dir;
    const auto notes = dir.filePath("notes.txt");
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Please send the quarterly report today\n");
    }
    launch(a, {"--disable-server", notes.toStdString()});
    ASSERT_TRUE(spinUntil([&] { return a.session().inSituEnabled(); }, std::chrono::seconds(30)))
        << "suggestions may not show";

    // The peek asks about Mousepad as it opens; the answer fills its right-now row.
    doubleTapAlt();
    auto* peek = a.session().peek();
    ASSERT_TRUE(spinUntil([&] { return peek->isPeeking() && peek->panel(); }))
        << "the double tap did not open the peek";
    auto& watcher = a.session().home()->justInTimeWatcher();
    ASSERT_TRUE(spinUntil(
        [&] {
            advance(a, 0.02);
            return !watcher.suggestions().empty();
        },
        std::chrono::seconds(60)))
        << "the watcher found no suggestion";
    ScreenReader reader;
    // The element once it shows, the session's time moving on meanwhile (the peek grows to
    // take the row in on it).
    const auto showing = [&](const char* window, const char* role, const char* name) {
        std::optional<torvane::testing::Heard> found;
        spinUntil(
            [&] {
                advance(a, 0.05);
                for (auto& e : reader.elements(window)) {
                    if (e.role == role && e.name == name && e.has("showing")) {
                        found = std::move(e);
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(30));
        return found;
    };
    const auto row =
        showing(home::peek::HomePeek::panelTitle, "AXButton", "Send the quarterly report");
    ASSERT_TRUE(row) << "the peek shows no right-now row; it has:" << [&] {
        std::string has;
        for (const auto& e : reader.elements(home::peek::HomePeek::panelTitle)) {
            has += "\n  " + e.role + " \"" + e.name + "\"" + (e.has("showing") ? "" : " (hidden)");
        }
        return has + "\nloading " + std::to_string(watcher.isLoading()) + " peeking " +
               std::to_string(peek->isPeeking()) + " locks " + std::to_string(peek->locksDraft());
    }();
    // The peek has grown to take the row in above its composer.
    auto& panel = *peek->panel();
    const auto panelID = std::uint32_t(panel.winId());
    EXPECT_GT(peek->rightNowHeight(), 0);
    EXPECT_TRUE(spinUntil([&] {
        advance(a, 0.05);
        return std::abs(x.frameOf(panelID).height() - peek->peekHeight()) < 1;
    })) << x.frameOf(panelID).height()
        << " high for " << peek->peekHeight();
    keep(x.frameOf(panelID), "right-now");

    // Pressed, the row opens the Home, whose chat pane shows the suggestion's card.
    ASSERT_EQ(reader.act(*row, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] {
        advance(a, 0.02);
        return watcher.previewing() == std::optional<std::string>("s1");
    })) << "the pressed row previews nothing";
    EXPECT_TRUE(showing("Torvane", "AXGroup", "Send the quarterly report"))
        << "the Home shows no right-now card";
    for (const char* name : {"Save for later", "Run suggestion", "Dismiss suggestion"}) {
        EXPECT_TRUE(showing("Torvane", "AXButton", name)) << name;
    }
    // The Home is in front once the peek has gone.
    QWindow* home = a.app->window(QStringLiteral("main"));
    ASSERT_TRUE(home);
    EXPECT_TRUE(spinUntil([&] {
        advance(a, 0.05);
        return !mapped(x, panelID) && x.active() == std::uint32_t(home->winId());
    })) << "the Home is not the active window; "
        << x.nameOf(x.active()) << " is";
    keep(home->frameGeometry(), "right-now-card");
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
