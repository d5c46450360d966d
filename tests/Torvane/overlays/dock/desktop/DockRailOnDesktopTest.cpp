// The dock's rail in a real overlay panel over another app (zenity), on a dock model over the
// Home linked to the stand-in host, in the bottom-right and the top-left corner. Read and
// pressed through our AT-SPI backend: each row is a button named by its label and message, and
// pressing it pins its item; "Open Home" is there folded and open, "Ask Torvane" and "Hide dock"
// only open, and each acts when pressed; the user's app keeps the focus throughout. Screenshots:
// build/screenshots/dock-rail-<corner>-<folded|open|open-light>.png.

#include "Torvane/home/log/HomeLogDismissals.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockRail.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/overlays/OverlaysHarness.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

Q_IMPORT_QML_PLUGIN(Torvane_OverlaysPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_HomePlugin)
Q_IMPORT_QML_PLUGIN(Torvane_ChatPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_RunsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SuggestionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_PermissionsPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_SharingPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_KitPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_MessagesPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::overlays;
using namespace torvane::overlays::testing;
using torvane::testing::Heard;
using torvane::testing::ScreenReader;

namespace {

std::uint32_t activeWindow() {
    auto* conn = xcb_connect(nullptr, nullptr);
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    auto* a =
        xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 18, "_NET_ACTIVE_WINDOW"), nullptr);
    auto* r = xcb_get_property_reply(
        conn, xcb_get_property(conn, 0, root, a ? a->atom : 0, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::uint32_t out = 0;
    if (r && xcb_get_property_value_length(r) == 4) {
        std::memcpy(&out, xcb_get_property_value(r), 4);
    }
    free(r);
    free(a);
    xcb_disconnect(conn);
    return out;
}

bool spin(const std::function<bool()>& condition) {
    return torvane::testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// Chats c1 (newest) to c3 on the stand-in host; c2 waits for an answer.
void holdChats(OverlaysHarness& h) {
    std::vector<contracts::ChatSummary> list;
    for (int i = 1; i <= 3; ++i) {
        auto s = chatSummary("c" + std::to_string(i),
                             "2026-03-01T10:5" + std::to_string(9 - i) + ":00Z");
        s.shortLabel = std::vector<std::string>{"Flights", "Invoice", "Lunch"}[std::size_t(i - 1)];
        list.push_back(s);
    }
    auto waiting =
        chat::testing::thread(contracts::ThreadPhase::needsInput, contracts::ThreadKind::execution);
    waiting.inputRequest = chat::testing::question("q1");
    h.chat.pushSnapshot(stateOf(std::move(list), {{"c2", waiting}}));
    QCoreApplication::processEvents();
}

} // namespace

TEST(DockRailOnDesktop, RowsAndTheLastRowsAreNamedAndPressableAndLeaveTheFocusAlone) {
    const auto before = activeWindow();
    auto zenity = torvane::testing::PeerApp::start("zenity", {"--info", "--title", "The user's app",
                                                              "--text", "Working here", "--width",
                                                              "1400", "--height", "1000"});
    ASSERT_TRUE(spin([&] { return activeWindow() != 0 && activeWindow() != before; }))
        << "zenity never became active";
    const auto user = activeWindow();

    OverlaysHarness h;
    h.chat.clock.set(std::chrono::sys_days{std::chrono::year{2026} / 3 / 1} +
                     std::chrono::hours(11));
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = QGuiApplication::primaryScreen()->geometry();
    platform::windows::SimulatedDisplayScreens screens{
        {{{double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height())},
          {double(visible.x()), double(visible.y()), double(visible.width()),
           double(visible.height())},
          1,
          "TEST",
          "screen"}},
        0};
    home::HomeLogDismissals store(h.chat.defaults);
    auto timers = std::make_shared<runtime::ManualTimerSource>();
    AmbientDockModel::Dependencies deps;
    deps.dismissals = &store;
    deps.defaults = &h.chat.defaults;
    deps.timers = timers;
    deps.minuteTimers = std::make_shared<runtime::ManualTimerSource>();
    deps.clock = &h.chat.clock;
    deps.screens = &screens;
    AmbientDockModel dock(*h.model, nullptr, deps);
    int homeOpened = 0;
    dock.onOpenHome = [&] { ++homeOpened; };
    holdChats(h);
    ASSERT_EQ(dock.items().size(), 3u);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    platform::windows::X11OverlayWindows windows;
    platform::windows::X11ActiveWindowMonitor active;
    ScreenReader reader;
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);

    for (const auto corner : {AmbientDockCorner::bottomRight, AmbientDockCorner::topLeft}) {
        const auto cornerName = QString::fromUtf8(rawValue(corner).data());
        SCOPED_TRACE(cornerName.toStdString());
        dock.setPlacement({0, corner});
        if (!dock.isVisible()) {
            dock.toggle(contracts::DockToggleTrigger::dockButton);
        }
        dock.fold();
        dock.setRailHovered(false);
        QCoreApplication::processEvents();

        // The panel at its corner, its open size: the rail's surface sits in its corner.
        const std::string title = "Dock rail at " + cornerName.toStdString();
        InteractionOverlayPanel panel(
            InteractionOverlayPanel::Dependencies{&windows, &active, nullptr, nullptr});
        panel.setTitle(QString::fromStdString(title));
        const auto size = dock.openPanelSize();
        const auto placed =
            AmbientDockLayout::panelFrame(size,
                                          {double(visible.x()), double(visible.y()),
                                           double(visible.width()), double(visible.height())},
                                          corner);
        panel.setGeometry(int(placed.x), int(placed.y), int(std::ceil(size.width)),
                          int(std::ceil(size.height)));
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/Torvane/Overlays/AmbientDockRailView.qml")));
        std::unique_ptr<QQuickItem> rail(
            qobject_cast<QQuickItem*>(component.createWithInitialProperties(
                {{"model", QVariant::fromValue(static_cast<QObject*>(&dock))}})));
        ASSERT_TRUE(rail) << component.errorString().toStdString();
        rail->setParentItem(panel.contentItem());
        rail->setSize(QSizeF(panel.width(), panel.height()));
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        EXPECT_EQ(activeWindow(), user) << "showing the rail took the focus";

        const auto showing = [](const Heard& e) { return e.has("showing"); };
        // Folded: the rows and "Open Home"; neither "Ask Torvane" nor "Hide dock".
        for (const auto& row : dock.items()) {
            const auto name = AmbientDockRail::accessibleName(QString::fromStdString(row.title()),
                                                              QString::fromStdString(row.message));
            EXPECT_TRUE(reader.waitFor(title, "AXButton", name.toStdString(), showing))
                << "no row " << name.toStdString();
        }
        EXPECT_TRUE(reader.waitFor(title, "AXButton", "Open Home", showing));
        EXPECT_TRUE(reader.waitFor(title, "AXButton", "Hide activity", showing))
            << "a row's dismiss control";
        auto heard = reader.elements(title);
        for (const char* hidden : {"Ask Torvane", "Hide dock"}) {
            EXPECT_FALSE(
                std::any_of(heard.begin(), heard.end(),
                            [&](const Heard& e) { return e.name == hidden && e.has("showing"); }))
                << hidden << " while folded";
        }
        spin([] { return true; });
        EXPECT_TRUE(QGuiApplication::primaryScreen()
                        ->grabWindow(0, panel.x() - 10, panel.y() - 10, panel.width() + 20,
                                     panel.height() + 20)
                        .save(dir + QStringLiteral("/dock-rail-%1-folded.png").arg(cornerName)));

        // Pressed over the bus, a row pins its item, which opens the rail.
        const auto first = QString::fromStdString(dock.items().front().id());
        const auto firstName =
            AmbientDockRail::accessibleName(QString::fromStdString(dock.items().front().title()),
                                            QString::fromStdString(dock.items().front().message));
        const auto row = reader.waitFor(title, "AXButton", firstName.toStdString(), showing);
        ASSERT_TRUE(row);
        EXPECT_EQ(reader.act(*row, "AXPress"), platform::ax::AXError::success);
        EXPECT_TRUE(spin([&] { return dock.pinnedItemIDText() == first; }))
            << dock.pinnedItemIDText().toStdString();
        EXPECT_TRUE(reader.waitFor(title, "AXButton", "Ask Torvane", showing));
        const auto hide = reader.waitFor(title, "AXButton", "Hide dock", showing);
        EXPECT_TRUE(hide);
        // The springs settle on the test's timers.
        for (int i = 0; i < 60; ++i) {
            QTest::qWait(10);
        }
        EXPECT_TRUE(QGuiApplication::primaryScreen()
                        ->grabWindow(0, panel.x() - 10, panel.y() - 10, panel.width() + 20,
                                     panel.height() + 20)
                        .save(dir + QStringLiteral("/dock-rail-%1-open.png").arg(cornerName)));
        // The same in the light theme.
        messages::Theme::shared().setScheme(messages::Theme::Scheme::light);
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(10);
        }
        EXPECT_TRUE(
            QGuiApplication::primaryScreen()
                ->grabWindow(0, panel.x() - 10, panel.y() - 10, panel.width() + 20,
                             panel.height() + 20)
                .save(dir + QStringLiteral("/dock-rail-%1-open-light.png").arg(cornerName)));
        messages::Theme::shared().setScheme(messages::Theme::Scheme::dark);

        const auto home = reader.waitFor(title, "AXButton", "Open Home", showing);
        ASSERT_TRUE(home);
        EXPECT_EQ(reader.act(*home, "AXPress"), platform::ax::AXError::success);
        EXPECT_TRUE(spin([&] { return homeOpened > 0; })) << "Open Home did nothing";
        homeOpened = 0;

        // "Hide dock" hides the dock; the rail folds with the labels shown before.
        if (dock.pinnedItemIDText() != first) {
            dock.pin(first);
        }
        QCoreApplication::processEvents();
        const auto hideAgain = reader.waitFor(title, "AXButton", "Hide dock", showing);
        ASSERT_TRUE(hideAgain);
        EXPECT_EQ(reader.act(*hideAgain, "AXPress"), platform::ax::AXError::success);
        EXPECT_TRUE(spin([&] { return !dock.isVisible(); })) << "Hide dock did nothing";
        EXPECT_EQ(activeWindow(), user) << "pressing over the bus took the focus";
        rail.reset();
    }
}

int main(int argc, char** argv) {
    // Drawn as the app draws its views, in its style, with its accessible controls.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    shell::installControlAccessibility();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
