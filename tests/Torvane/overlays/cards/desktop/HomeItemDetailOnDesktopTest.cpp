// A Home item's detail card in a real overlay panel over another app (zenity), on the Home model
// linked to the stand-in host and a host of the test's own: a running chat's card with its
// steering bar and a meeting's card with its result row, at card zoom 1 and 1.5. Read and pressed
// through our AT-SPI backend: the controls are named as the card names them, "Open thread" hands
// the item to the host, and the user's app keeps the focus. Screenshots:
// build/screenshots/overlays-home-item-<zoom>.png.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/Torvane/overlays/cards/homeitem/HomeItemDetailProbe.h"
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

const char* card = R"qml(
import QtQuick
import Torvane.Overlays
HomeItemDetail {
    environment: OverlayEnvironment {
        presentedIn: "pill"
        dismissalLabel: "Hide activity"
    }
}
)qml";

struct Shown {
    std::unique_ptr<InteractionOverlayPanel> panel;
    QQuickItem* card = nullptr;
    std::string title;
};

} // namespace

TEST(HomeItemDetailOnDesktop, TheCardsAreNamedPressableAndLeaveTheFocusAlone) {
    const auto before = activeWindow();
    auto zenity = torvane::testing::PeerApp::start("zenity", {"--info", "--title", "The user's app",
                                                              "--text", "Working here", "--width",
                                                              "1400", "--height", "1000"});
    ASSERT_TRUE(spin([&] { return activeWindow() != 0 && activeWindow() != before; }))
        << "zenity never became active";
    const auto user = activeWindow();

    // A running chat and a meeting, on the stand-in host.
    OverlaysHarness h;
    auto s = chatSummary("c1");
    s.title = "Flights to Lisbon";
    h.chat.pushSnapshot(stateOf({s}));
    const auto start = std::chrono::duration_cast<std::chrono::milliseconds>(
                           home::homeDate("2026-03-02T10:00:00Z").time_since_epoch())
                           .count();
    contracts::RecordedMeeting meeting;
    meeting.recordingId = "m1";
    meeting.startedAtMs = start;
    meeting.endedAtMs = start + 90'000;
    h.listMeetings({meeting});
    // Something typed to steer with: the bar then offers to send it.
    h.model->setReplyDraft("c1", "Take the morning train");
    home_item_test::TestHost host(*h.model);
    QQmlEngine::setObjectOwnership(&host, QQmlEngine::CppOwnership);

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(":/qt/qml"));
    platform::windows::X11OverlayWindows windows;
    platform::windows::X11ActiveWindowMonitor active;
    ScreenReader reader;
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);

    for (double zoom : {1.0, 1.5}) {
        SCOPED_TRACE(zoom);
        std::vector<Shown> shown;
        int x = 80;
        for (const char* item : {"c1", "m1"}) {
            // The chat is running: its card steers.
            PillState pill;
            contracts::ThreadState thread;
            thread.controls = contracts::ThreadControls::steer;
            pill.thread = thread;
            host.pill = std::string(item) == "c1" ? std::optional(pill) : std::nullopt;
            Shown one;
            one.title = "Home item " + std::string(item) + " at " + std::to_string(zoom);
            one.panel = std::make_unique<InteractionOverlayPanel>(
                InteractionOverlayPanel::Dependencies{&windows, &active, nullptr, nullptr});
            one.panel->setTitle(QString::fromStdString(one.title));
            QQmlComponent component(&engine);
            component.setData(card, QUrl());
            auto* made = component.createWithInitialProperties(
                {{"zoom", zoom},
                 {"host", QVariant::fromValue(static_cast<HomeItemDetailHost*>(&host))},
                 {"itemId", QString::fromUtf8(item)}});
            ASSERT_TRUE(made) << component.errorString().toStdString();
            one.card = qobject_cast<QQuickItem*>(made);
            one.card->setParent(one.panel->contentItem());
            one.card->setParentItem(one.panel->contentItem());
            // 340 + 3 on each side wide.
            EXPECT_EQ(std::ceil(one.card->implicitWidth()), std::ceil(346 * zoom));
            one.panel->setGeometry(x, 80, int(std::ceil(one.card->implicitWidth())),
                                   int(std::ceil(one.card->implicitHeight())));
            QObject::connect(one.card, &QQuickItem::implicitHeightChanged, one.panel.get(),
                             [panel = one.panel.get(), c = one.card] {
                                 panel->resize(panel->width(), int(std::ceil(c->implicitHeight())));
                             });
            one.panel->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(one.panel.get()));
            x += one.panel->width() + 40;
            shown.push_back(std::move(one));
        }
        EXPECT_EQ(activeWindow(), user) << "showing the cards took the focus";

        const auto hears = [&](const std::string& title, const char* role, const char* name) {
            return reader
                .waitFor(title, role, name, [](const Heard& e) { return e.has("showing"); })
                .has_value();
        };
        // The running chat: the steering bar on the item's draft, expanded from the start.
        EXPECT_TRUE(hears(shown[0].title, "AXTextField", "Steer this\u2026"));
        // Sent by Return (the bar's proceed button shows only while it works); it stops the
        // run too.
        EXPECT_TRUE(hears(shown[0].title, "AXButton", "Stop"));
        EXPECT_TRUE(hears(shown[0].title, "AXButton", "Open thread"));
        // The meeting: the result row, its thread and dismissal, never an open result.
        EXPECT_TRUE(hears(shown[1].title, "AXButton", "Open thread"));
        EXPECT_TRUE(hears(shown[1].title, "AXButton", "Hide activity"));
        const auto heard = reader.elements(shown[1].title);
        EXPECT_FALSE(std::any_of(heard.begin(), heard.end(), [](const Heard& e) {
            return e.name == "Open result" && e.has("showing");
        }));
        // Pressed over the bus, "Open thread" hands the meeting to the host.
        host.asked.clear();
        const auto open = std::find_if(heard.begin(), heard.end(), [](const Heard& e) {
            return e.role == "AXButton" && e.name == "Open thread" && e.has("showing");
        });
        ASSERT_NE(open, heard.end());
        EXPECT_EQ(reader.act(*open, "AXPress"), platform::ax::AXError::success);
        EXPECT_TRUE(spin([&] { return host.asked == QStringList{"openChat m1 -"}; }))
            << host.asked.join(", ").toStdString();
        EXPECT_EQ(activeWindow(), user) << "pressing over the bus took the focus";

        QRect all;
        for (const auto& one : shown) {
            all = all.united(one.panel->geometry());
        }
        all.adjust(-20, -20, 20, 20);
        const auto image = QGuiApplication::primaryScreen()
                               ->grabWindow(0, all.x(), all.y(), all.width(), all.height())
                               .toImage();
        EXPECT_TRUE(image.save(dir + QStringLiteral("/overlays-home-item-%1.png").arg(zoom)));
        for (auto& one : shown) {
            delete one.card;
            one.card = nullptr;
        }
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
