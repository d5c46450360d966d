// The experiments page of the signed-in app's settings on the test desktop, used as a screen
// reader or a computer-use agent uses it, through our AT-SPI backend: from the Developer tab to
// the page, its sections opened by their disclosure rows, the switches, pickers and sliders by
// their names with their states and values, the triggers pressed; and the swipe test pad
// judging a stroke of the real pointer (XTEST). The app runs in this process on the session's
// harness (the stand-in host); pictures land in build/screenshots/experiments-*.png.

#include "Torvane/insitu/mark/InSituMockMarks.h"
#include "Torvane/insitu/overlay/InSituOverlay.h"
#include "Torvane/insitu/overlay/InSituPanel.h"
#include "Torvane/insitu/settings/AmbientMarks.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/settings/experiments/ExperimentsPages.h"
#include "Torvane/settings/experiments/SwipeTestPad.h"
#include "Torvane/settings/sections/SettingsSections.h"
#include "Torvane/settings/versions/VersionsPages.h"
#include "Torvane/shell/ExperimentsEnvironment.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/session/AppSessionProbe.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <utility>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_SectionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_VersionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Settings_ExperimentsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_CapturePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using platform::ax::AXError;
using runtime::testing::spinUntil;
using session::AppPhase;
using torvane::testing::DisplayLooker;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

constexpr const char* title = "Torvane Settings";

class ExperimentsOnDesktop : public ::testing::Test {
protected:
    // `adjust` adds to the app's dependencies.
    explicit ExperimentsOnDesktop(
        const std::function<void(AppDelegate::Dependencies&)>& adjust = {})
        : a([this, adjust](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("devMode", true);
            d.session.continuousTimers = continuous;
            if (adjust) {
                adjust(d);
            }
        }) {
        a.harness.writeScenario(R"({"recorder": {"state": "recording"},
            "suggestions": {"refuse": {"suggestions.replayFirstRun": "No slow run now"}}})");
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        EXPECT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        EXPECT_EQ(a.session().phase(), AppPhase::ready);
        a.app->show("settings");
        EXPECT_TRUE(spinUntil(
            [&] { return a.app->window("settings") && a.app->window("settings")->isExposed(); }));
    }
    ~ExperimentsOnDesktop() override {
        a.app->quit();
        EXPECT_TRUE(spinUntil([&] { return a.exits == 1; }));
    }

    std::optional<Heard> named(const std::string& name,
                               const std::function<bool(const Heard&)>& holds = {}) {
        std::optional<Heard> found;
        torvane::testing::waitUntil(
            [&] {
                for (auto& e : reader.elements(title)) {
                    if (e.name == name && (!holds || holds(e))) {
                        found = e;
                        return true;
                    }
                }
                return false;
            },
            std::chrono::seconds(20));
        return found;
    }
    Heard need(const std::string& name, const std::function<bool(const Heard&)>& holds = {}) {
        auto e = named(name, holds);
        if (!e) {
            std::string has;
            for (const auto& other : reader.elements(title)) {
                has += "\n  " + other.role + " \"" + other.name + "\"";
            }
            ADD_FAILURE() << "no \"" << name << "\"; the window has:" << has;
            return {};
        }
        return *e;
    }
    std::string description(const Heard& e) {
        return reader.offThread<std::string>([&] {
            const auto value = reader.bus().copyAttributeValue(e.element, "AXDescription");
            auto* s = platform::ax::asString(value.value);
            return s ? *s : std::string();
        });
    }
    void press(const Heard& e) { EXPECT_EQ(reader.act(e, "AXPress"), AXError::success) << e.name; }
    static bool shows(const Heard& e) { return e.has("showing"); }
    void picture(const std::string& name) {
        auto* window = a.app->window("settings");
        ASSERT_TRUE(window);
        QCoreApplication::processEvents();
        const auto image = window->grabWindow();
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(image.save(dir + "/experiments-" + QString::fromStdString(name) + ".png"));
    }
    QQuickItem* item(const char* name) { return a.item("settings", QString::fromLatin1(name)); }
    void openPage() {
        press(need("Developer"));
        press(need("Experiments"));
        ASSERT_TRUE(spinUntil([&] { return item("experimentsPage") != nullptr; }));
    }
    // Opens a section by its disclosure row, and checks the state it reads.
    void openSection(const std::string& heading) {
        const auto row = need(heading, [](const Heard& e) { return e.role == "AXButton"; });
        press(row);
        ASSERT_TRUE(spinUntil([&] {
            const auto e = named(heading, [](const Heard& h) { return h.role == "AXButton"; });
            return e && description(*e) == "Expanded";
        })) << heading;
    }

    // Closes a section again, so that the next one's rows stand in the window.
    void closeSection(const std::string& heading) {
        press(need(heading, [](const Heard& e) { return e.role == "AXButton"; }));
        ASSERT_TRUE(spinUntil([&] {
            const auto e = named(heading, [](const Heard& h) { return h.role == "AXButton"; });
            return e && description(*e) == "Collapsed";
        })) << heading;
    }

    std::shared_ptr<runtime::ManualTimerSource> continuous =
        std::make_shared<runtime::ManualTimerSource>();
    AppHarness a;
    ScreenReader reader;
};

TEST_F(ExperimentsOnDesktop, TheDeveloperTabOpensThePageWhoseControlsAreNamedStatedAndPressable) {
    openPage();
    // Every section starts closed.
    for (const auto* heading :
         {"Just-in-time suggestions", "Always-on suggestions", "Home organization", "Testing"}) {
        const auto row = need(heading, [](const Heard& e) { return e.role == "AXButton"; });
        EXPECT_EQ(description(row), "Collapsed") << heading;
    }
    // The header controls work with the section closed.
    need("Suggestion location", shows);
    const auto alwaysOn =
        need("Always-on suggestions", [](const Heard& e) { return e.role != "AXButton"; });
    EXPECT_TRUE(alwaysOn.has("checked"));
    need("Home organization", [](const Heard& e) { return e.role != "AXButton"; });
    picture("closed");

    openSection("Just-in-time suggestions");
    need("Add a glow to the window", [](const Heard& e) { return e.has("checked"); });
    need("Reasoning", shows);
    need("Mark style", shows);
    picture("just-in-time");
    closeSection("Just-in-time suggestions");

    openSection("Always-on suggestions");
    press(need("More settings"));
    const auto strength = need("Strength", [](const Heard& e) { return e.value.has_value(); });
    EXPECT_DOUBLE_EQ(*strength.value, 0.5);
    // A value set over the bus lands on the range and is stored.
    EXPECT_EQ(reader.setValue(strength, 0.01), AXError::success);
    EXPECT_TRUE(spinUntil([] { return insitu::AmbientMarks::shared().strength() == 0.1; }));
    need("Swipe speed", [](const Heard& e) { return e.value == 2000.0; });
    // Below the window's fold: on the bus all the same.
    need("Swipe through the mark or its note");
    picture("always-on");
    closeSection("Always-on suggestions");

    openSection("Home organization");
    need("Home organization", [](const Heard& e) { return e.role != "AXButton"; });
    need("Folder colors", shows);
    need("Open thread", [](const Heard& e) { return e.value.has_value(); });
    // The two modes are radio buttons that say which one is chosen.
    for (const auto& mode : {std::pair{"Manual", true}, std::pair{"Auto", false}}) {
        const auto heard = need(mode.first, [&](const Heard& e) {
            return shows(e) && e.has("checked") == mode.second;
        });
        EXPECT_EQ(heard.role, "AXRadioButton") << mode.first;
    }
    need("Show", shows);
    need("Offer it after", shows);
    picture("home");
    closeSection("Home organization");

    // "Replay setup" takes the app back to its setup (the page's tests press it).
    openSection("Testing");
    need("Trigger", [](const Heard& e) { return shows(e) && !e.enabled; });
    need("Replay setup", [](const Heard& e) { return shows(e) && e.enabled; });
    press(need("Start my day", [](const Heard& e) { return e.enabled; }));
    auto* page = item("experimentsPage");
    ASSERT_TRUE(page);
    auto* model = page->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    EXPECT_TRUE(spinUntil([&] {
        return model->property("dayLine").toString().startsWith(
            QStringLiteral("Today\u2019s brief started at"));
    }));
    need("Start my day", [](const Heard& e) { return e.enabled; });
    picture("testing");
}

// A stroke of the real pointer over the pad, each step waited for until the pad has seen it.
// The threshold is the slider's lowest, so that only a stroke that never reached the pad, not
// the timing of the events on a busy machine, can fail it.
TEST_F(ExperimentsOnDesktop, ThePadJudgesAStrokeOfTheRealPointer) {
    insitu::AmbientMarks::shared().setSwipeSpeed(800);
    openPage();
    openSection("Always-on suggestions");
    press(need("More settings"));
    ASSERT_TRUE(spinUntil([&] { return item("swipePadArea") && item("swipePad"); }));
    auto* window = a.app->window("settings");
    auto* area = item("swipePadArea");
    auto* pad = item("swipePad")->property("pad").value<settings::experiments::SwipeTestPad*>();
    auto* hover = area->findChild<QObject*>(QStringLiteral("swipePadHover"));
    ASSERT_TRUE(pad && hover);
    ASSERT_TRUE(spinUntil([&] { return !pad->mark().isEmpty(); }));

    // The pad scrolled into the window, the window in front and shown.
    auto* flickable = item("experimentsPage")->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(flickable);
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    window->raise();
    window->requestActivate();
    ASSERT_TRUE(spinUntil([&] { return window->isExposed() && window->isActive(); },
                          std::chrono::seconds(10)));
    // Where the pad stands once the scroll and the window's place are laid out: the same in two
    // frames running, and inside the window.
    QSignalSpy frames(window, &QQuickWindow::frameSwapped);
    QRect placed;
    const auto padOnScreen = [&] {
        return area->mapRectToScene(QRectF(0, 0, area->width(), area->height()))
            .translated(window->position())
            .toAlignedRect();
    };
    ASSERT_TRUE(spinUntil(
        [&] {
            flickable->setProperty("contentY",
                                   std::max(0.0, area->mapToItem(content, QPointF(0, 0)).y() - 60));
            const int seen = int(frames.count());
            window->update();
            if (!spinUntil([&] { return frames.count() > seen; })) {
                return false;
            }
            const auto now = padOnScreen();
            const bool settled = now == placed && window->geometry().contains(now);
            placed = now;
            return settled;
        },
        std::chrono::seconds(10)))
        << "the pad at " << placed.x() << "," << placed.y() << " in a window at " << window->x()
        << "," << window->y();

    DisplayLooker x;
    const int y = placed.y() + int(pad->mark().center().y());
    const int left = placed.left() + 2;
    const int right = placed.right() - 2;
    // Each sample the pad takes moves the hover's point: waits until it stands at `px`.
    const auto seenAt = [&](int px) {
        return spinUntil(
            [&] {
                // The handler's point is a gadget of the handler's own: read by its name.
                const QVariant point = hover->property("point");
                const auto* type = point.metaType().metaObject();
                if (!type || !hover->property("hovered").toBool()) {
                    return false;
                }
                const auto position = type->property(type->indexOfProperty("position"))
                                          .readOnGadget(point.constData())
                                          .toPointF();
                return std::abs(position.x() - (px - placed.left())) < 1.5;
            },
            std::chrono::seconds(5));
    };
    x.movePointer(left, y);
    ASSERT_TRUE(seenAt(left)) << "the pad saw no first sample";
    ASSERT_FALSE(pad->gone());
    // The stroke: 60 pt a step, each step seen by the pad before the next and made 10 ms after
    // the one before (the meter reads a speed over at least 15 ms of samples), about 6000 pt/s.
    QElapsedTimer paced;
    paced.start();
    for (int px = left + 60; px <= right && !pad->gone(); px += 60) {
        spinUntil([&] { return paced.elapsed() >= 10; });
        paced.restart();
        x.movePointer(px, y);
        ASSERT_TRUE(seenAt(px)) << "no sample at " << px;
    }
    ASSERT_TRUE(pad->gone()) << pad->reading().toStdString();
    EXPECT_TRUE(pad->lastPutAway());
    // The readout on the bus tells the put-away ("now" keeps falling back meanwhile).
    EXPECT_TRUE(torvane::testing::waitUntil([&] {
        for (const auto& e : reader.elements(title)) {
            if (e.name.find("Last through it: ") != std::string::npos &&
                e.name.find(", put away") != std::string::npos) {
                return true;
            }
        }
        return false;
    }));
    picture("pad-put-away");
    // The mark comes back 1.2 s later.
    EXPECT_TRUE(spinUntil([&] { return !pad->gone(); }, std::chrono::seconds(5)));
}

// "Try in 3s" as a developer uses it: pressed over the bus, then another app brought to the
// front within the wait. The wait is the app's own 3 s on its continuous clock, which the test
// moves on; every other wait is a condition with a deadline. The marks come over that app, which
// keeps the focus; the next press takes them away at once. Pictures in
// build/screenshots/experiments-try-*.png.
class TryInSituOnDesktop : public ExperimentsOnDesktop {
protected:
    TryInSituOnDesktop()
        : ExperimentsOnDesktop([](AppDelegate::Dependencies& d) {
            d.session.screens = &platform::applicationScreens();
        }) {}
    ~TryInSituOnDesktop() override {
        if (editor) {
            editor->stop();
        }
    }

    insitu::InSituMockMarks& mock() { return *a.probe().mockMarks(); }
    insitu::InSituOverlay& overlay() { return *a.session().inSitu(); }
    void pressTry() {
        press(need("Try in 3s", [](const Heard& e) { return e.role == "AXButton" && e.enabled; }));
    }
    // The settings window in front with the focus.
    void settingsInFront() {
        auto* window = a.app->window("settings");
        window->raise();
        window->requestActivate();
        ASSERT_TRUE(spinUntil([&] { return window->isActive(); }, std::chrono::seconds(20)));
    }
    bool panelsShown() {
        const auto panels = overlay().stack();
        return !panels.empty() && std::all_of(panels.begin(), panels.end(), [&](auto* p) {
            return x.mapped(std::uint32_t(p->winId()));
        });
    }
    void keepScreen(const std::string& name) {
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        const auto image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        // Named by the screen's scale, so that a run at one scale keeps the other's.
        EXPECT_TRUE(image.save(
            dir + "/experiments-try-" + QString::fromStdString(name) + "-zoom" +
            QString::number(QGuiApplication::primaryScreen()->devicePixelRatio()) + ".png"));
    }

    DisplayLooker x;
    QTemporaryDir dir;
    std::optional<torvane::testing::PeerApp> editor;
    std::uint32_t editorWindow = 0;
};

TEST_F(TryInSituOnDesktop, MadeUpMarksComeOverTheAppInFrontAfterTheWaitAndGoAtTheNextPress) {
    ASSERT_TRUE(spinUntil([&] { return a.session().inSituEnabled(); }, std::chrono::seconds(30)));
    openPage();
    openSection("Testing");

    // Staying in this app: after the wait nothing shows, and the next press waits anew.
    settingsInFront();
    const auto idle = continuous->pendingCount();
    pressTry();
    ASSERT_TRUE(spinUntil([&] { return mock().waiting(); }));
    EXPECT_EQ(continuous->pendingCount(), idle + 1);
    continuous->advance(insitu::InSituMockMarks::wait);
    ASSERT_TRUE(spinUntil([&] { return !mock().waiting(); }));
    EXPECT_FALSE(overlay().isShowingMock());
    EXPECT_TRUE(overlay().stack().empty());

    // Mousepad with a few lines of text, then this app in front again for the press.
    const auto file = dir.filePath(QStringLiteral("notes.txt")).toStdString();
    std::ofstream(file) << "Please send the quarterly report today\n"
                           "The meeting moved to Thursday at ten\n"
                           "Ask Ana about the budget for the spring trip\n"
                           "Remember to book the big room for the review\n";
    editor.emplace(torvane::testing::PeerApp::start("mousepad", {"--disable-server", file}));
    ASSERT_TRUE(spinUntil(
        [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(editor->pid()); },
        std::chrono::seconds(60)))
        << "Mousepad did not come to the front";
    editorWindow = x.active();
    settingsInFront();

    // Pressed, then pressed again within the wait: one wait, which Mousepad, brought to the
    // front meanwhile, ends under.
    pressTry();
    ASSERT_TRUE(spinUntil([&] { return mock().waiting(); }));
    pressTry();
    EXPECT_EQ(continuous->pendingCount(), idle + 1) << "a second press started a second wait";
    x.activate(editorWindow);
    ASSERT_TRUE(spinUntil([&] { return x.active() == editorWindow; }, std::chrono::seconds(20)));
    ASSERT_TRUE(spinUntil([&] { return reader.reportsActive(editor->pid()); }))
        << "Mousepad's accessibility never reported its window active";
    EXPECT_FALSE(overlay().isShowingMock()) << "the marks came before the wait was over";
    continuous->advance(insitu::InSituMockMarks::wait);

    // Up to three of its lines marked with made-up suggestions, each with its mark and note, over
    // Mousepad, which keeps the focus.
    ASSERT_TRUE(spinUntil([&] { return overlay().isShowingMock() && panelsShown(); },
                          std::chrono::seconds(30)))
        << "no made-up marks over Mousepad";
    EXPECT_FALSE(mock().waiting());
    const auto& notes = overlay().notes();
    EXPECT_GE(notes.size(), 1u);
    EXPECT_LE(notes.size(), std::size_t(insitu::InSituMockMarks::count));
    const auto placed = overlay().placedLines();
    for (const auto& [id, note] : notes) {
        EXPECT_EQ(id.rfind("mock_", 0), 0u) << id;
        const auto lines = placed.find(id);
        EXPECT_TRUE(lines != placed.end() && !lines->second.empty()) << id << " has no mark";
    }
    // The marks are drawn in points, the window server gives Mousepad's frame in pixels.
    const QRectF frame = platform::windows::pointsFromPixels(QRectF(x.frameOf(editorWindow)));
    for (const auto& [id, lines] : placed) {
        for (const auto& line : lines) {
            EXPECT_TRUE(frame.contains(line)) << id << " is not over Mousepad";
        }
    }
    EXPECT_EQ(x.active(), editorWindow) << "the marks took the focus";
    EXPECT_TRUE(reader.reportsActive(editor->pid()));
    keepScreen("over-mousepad");

    // The next press takes them away at once, with no wait. (What else waits now is the app's
    // own business over Mousepad, which is in front: the press adds nothing to it.)
    const auto shown = continuous->pendingCount();
    pressTry();
    ASSERT_TRUE(spinUntil([&] { return !overlay().isShowingMock(); }));
    EXPECT_FALSE(mock().waiting());
    EXPECT_LE(continuous->pendingCount(), shown);
    EXPECT_TRUE(spinUntil([&] { return overlay().stack().empty(); }));
    EXPECT_EQ(x.active(), editorWindow);
    keepScreen("cleared");
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    torvane::settings::registerSections();
    torvane::settings::versions::registerPages();
    torvane::settings::experiments::registerPages();
    torvane::shell::useExperimentsEnvironment();
    return torvane::testing::runDesktopTests(argc, argv);
}
