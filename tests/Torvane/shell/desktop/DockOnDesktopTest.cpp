// The ambient dock in the whole app on the test desktop, over Mousepad, against the stand-in
// host: the rail at the bottom right of the screen, the tray's item and the Super double tap
// hiding and showing it, and a live suggestion's row on the accessibility bus whose card opens
// beside the rail under the pointer and is pinned by a click (XTEST), counts its impression and
// goes when the suggestion is rejected, while the editor keeps the focus; the rail dragged to
// another corner over the corner guides. Pictures in build/screenshots/app-dock-*.png.

#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockGuideWindow.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "Torvane/overlays/dock/AmbientDockOverlay.h"
#include "Torvane/overlays/dock/AmbientDockPanelWindow.h"
#include "Torvane/overlays/pointer/InteractionOverlayHost.h"
#include "Torvane/shell/AppMenus.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <X11/keysym.h>
#include <gtest/gtest.h>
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

void keep(const QRect& around, const QString& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    const QRect area =
        around.adjusted(-40, -40, 40, 40) & QGuiApplication::primaryScreen()->geometry();
    QCoreApplication::processEvents();
    const auto image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage();
    EXPECT_TRUE(image.save(dir + "/app-dock-" + name + ".png"));
}

class DockOnDesktop : public ::testing::Test {
protected:
    void launch(AppHarness& a) {
        a.harness.storeSignIn("u1", true);
        QSignalSpy launched(a.delegate.get(), &AppDelegate::launched);
        a.app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a.session().phase(), session::AppPhase::ready)
            << a.session().startupErrorText().toStdString();
        ASSERT_TRUE(a.app->overlays()->host());
        editor.emplace(PeerApp::start("mousepad", {"--disable-server"}));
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
    overlays::AmbientDockOverlay& dock(AppHarness& a) {
        return *a.app->overlays()->host()->dockOverlay();
    }
    overlays::InteractionOverlayPanel& window(AppHarness& a, bool card) {
        auto& panel = dock(a).panel();
        return static_cast<overlays::AmbientDockPanelWindow&>(card ? panel.cardWindow()
                                                                   : panel.railWindow())
            .panel();
    }
    std::optional<MenuItem> trayItem(AppHarness& a) {
        for (const auto& item : a.app->trayItems()) {
            if (item.controlID == AppMenus::toggleDock) {
                return item;
            }
        }
        return std::nullopt;
    }
    void showSuggestion(AppHarness& a) {
        const auto shown = runtime::testing::await(a.probe().runtime().call<contracts::Suggestion>(
            "test.suggestions.show",
            runtime::JSONValue::parse(
                R"({"suggestion":{"id":"live-1","title":"Book the room for Thursday",)"
                R"("shortLabel":"Book room","operationPoint":"google_calendar",)"
                R"("message":"The Thursday review has no room yet. Book the big room for it?"}})")));
        ASSERT_TRUE(shown.value) << shown.errorText();
    }

    // The pointer moved from `from` to `to` in `steps` even steps, the events handled on the way.
    void glide(QPoint from, QPoint to, int steps) {
        for (int i = 1; i <= steps; ++i) {
            x.movePointer(from.x() + (to.x() - from.x()) * i / steps,
                          from.y() + (to.y() - from.y()) * i / steps);
            QCoreApplication::processEvents();
        }
    }
    // The rail pressed near its top and dragged, the button held, to `to` on the screen's upper
    // left, until the corner guides aim at that corner.
    void dragRailToTopLeft(AppHarness& a, QPoint to) {
        const QRect at = window(a, false).geometry();
        const QPoint from(at.center().x(), at.top() + 20);
        x.movePointer(from.x(), from.y());
        ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == from; }));
        x.fake(XCB_BUTTON_PRESS, 1);
        glide(from, to, 30);
        ASSERT_TRUE(spinUntil([&] {
            const auto& target = dock(a).corners()->guideModel().target();
            return target && target->placement.corner == overlays::AmbientDockCorner::topLeft;
        })) << "the top left corner was never aimed at";
    }

    Looker x;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
};

TEST_F(DockOnDesktop, TheTrayAndTheDoubleTapShowAndHideTheDockAndARowsCardActsAndGoes) {
    auto app = setUpApp();
    auto& a = *app;
    launch(a);
    auto* model = a.session().dock();
    ASSERT_TRUE(model);
    ASSERT_TRUE(a.app->overlays()->host()->dockOverlay()) << "the host holds no dock";
    auto& rail = window(a, false);
    ASSERT_TRUE(spinUntil([&] { return rail.isVisible() && mapped(x, rail.winId()); }))
        << "the rail never showed";
    const auto railID = std::uint32_t(rail.winId());
    // At the bottom right of the screen's free area, 16 in.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(spinUntil([&] {
        const auto f = dock(a).panel().dockFrame();
        return std::abs(f.right() - (area.x() + area.width() - 16)) < 1 &&
               std::abs(f.bottom() - (area.y() + area.height() - 16)) < 1;
    })) << "the rail is not at the bottom right";
    EXPECT_EQ(x.active(), editorWindow) << "the dock took the focus";

    // The tray's item hides the dock, and shows it again under its other name.
    auto item = trayItem(a);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Hide Dock");
    a.app->choose(*item);
    EXPECT_TRUE(spinUntil([&] { return !model->isVisible() && !mapped(x, railID); }))
        << "the tray's item did not hide the dock";
    item = trayItem(a);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, "Show Dock");
    a.app->choose(*item);
    EXPECT_TRUE(spinUntil([&] { return model->isVisible() && mapped(x, railID); }));

    // A double tap of Super hides it, another shows it.
    const auto doubleTap = [&] {
        x.tap(XK_Super_L);
        x.tap(XK_Super_L);
    };
    doubleTap();
    EXPECT_TRUE(spinUntil([&] { return !model->isVisible() && !mapped(x, railID); }))
        << "the double tap did not hide the dock";
    doubleTap();
    EXPECT_TRUE(spinUntil([&] { return model->isVisible() && mapped(x, railID); }))
        << "the double tap did not show the dock";

    // A live suggestion comes to the rail; pressing its row over the bus pins its card open.
    showSuggestion(a);
    ASSERT_TRUE(spinUntil([&] {
        for (const auto& row : model->items()) {
            if (row.id() == "live-1") {
                return true;
            }
        }
        return false;
    })) << "the suggestion never reached the rail";
    ScreenReader reader;
    // The row is on the accessibility bus, named by its label and message.
    EXPECT_TRUE(spinUntil([&] {
        for (const auto& e : reader.elements(overlays::AmbientDockOverlay::railTitle)) {
            if (e.role == "AXButton" && e.name.rfind("Book room", 0) == 0) {
                return true;
            }
        }
        return false;
    })) << "the rail's row is not on the accessibility bus";
    // The pointer on the row opens its card beside the rail (the row follows the rail as it
    // opens under the pointer: a bottom rail shows its hide row above the rows), and a click on
    // the card pins it.
    const auto rowCentre = [&]() -> std::optional<QPoint> {
        const auto& rows = model->items();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].id() == "live-1") {
                const auto f = dock(a).panel().dockFrame();
                const double r = model->rowHeight();
                const double y = f.top() + 8 + (model->showsHideRow() ? r : 0) + (i + 0.5) * r;
                return QPoint(int(f.right() - 4 - 22), int(y));
            }
        }
        return std::nullopt;
    };
    auto& card = window(a, true);
    ASSERT_TRUE(spinUntil([&] {
        if (const auto at = rowCentre()) {
            x.movePointer(at->x(), at->y());
        }
        return dock(a).card().itemID() == "live-1" && card.isVisible() && card.opacity() > 0 &&
               mapped(x, card.winId());
    })) << "the pointer on the row did not open its card";
    const QPoint onCard = card.geometry().topLeft() + QPoint(card.width() / 2, 40);
    x.movePointer(onCard.x(), onCard.y());
    x.click(1);
    ASSERT_TRUE(spinUntil([&] {
        return model->pinnedItemID() == std::optional<std::string>("live-1");
    })) << "a click on the card did not pin it";
    EXPECT_EQ(dock(a).card().itemID(), "live-1");
    EXPECT_TRUE(spinUntil([&] {
        return std::abs(card.geometry().x() + card.geometry().width() -
                        dock(a).panel().dockFrame().left()) < 1;
    })) << "the card is not beside the rail";
    // One impression in the dock (the pointer's icon counts its own).
    const auto inDock = [&] {
        std::size_t n = 0;
        for (const auto& e : a.harness.sent("suggestion_impression", {"surface"})) {
            n += e.at("surface") == "dock";
        }
        return n;
    };
    EXPECT_TRUE(spinUntil([&] { return inDock() > 0; }));
    EXPECT_EQ(inDock(), 1u);
    EXPECT_EQ(x.active(), editorWindow) << "opening the card took the focus";
    // The rail opens its labels beside the pinned card (its springs take a moment).
    EXPECT_TRUE(spinUntil([&] {
        auto* surface = rail.findChild<QQuickItem*>("dockSurface");
        return surface && std::abs(surface->width() - (model->labelContentWidth() + 58)) < 0.5;
    })) << "the rail never opened its labels";
    keep(card.geometry().united(rail.geometry()), "card-open");

    // The card's "Reject suggestion" dismisses it: the card closes and the row goes.
    const auto reject =
        reader.waitFor(overlays::AmbientDockOverlay::cardTitle, "AXButton", "Reject suggestion");
    ASSERT_TRUE(reject) << "the card offers no rejection";
    EXPECT_EQ(reader.act(*reject, "AXPress"), platform::ax::AXError::success);
    EXPECT_TRUE(spinUntil([&] { return !card.isVisible() || card.opacity() == 0; }))
        << "the card did not close";
    EXPECT_TRUE(spinUntil([&] {
        for (const auto& r : model->items()) {
            if (r.id() == "live-1") {
                return false;
            }
        }
        return true;
    })) << "the rejected suggestion stayed on the rail";
    EXPECT_EQ(x.active(), editorWindow);

    // Signing out takes the dock's windows with it.
    session::testing::await(a.session().signOut());
    EXPECT_FALSE(a.app->overlays()->host());
    EXPECT_TRUE(spinUntil([&] { return !mapped(x, railID); }))
        << "the dock stayed on screen after sign-out";
}

TEST_F(DockOnDesktop, DraggingTheRailShowsTheCornerGuidesOverTheEditorAndMovesItThere) {
    auto app = setUpApp();
    auto& a = *app;
    launch(a);
    auto* model = a.session().dock();
    ASSERT_TRUE(model);
    auto& rail = window(a, false);
    ASSERT_TRUE(spinUntil([&] { return rail.isVisible() && mapped(x, rail.winId()); }));
    auto* corners = dock(a).corners();
    ASSERT_TRUE(corners) << "the app's dock cannot be moved";
    EXPECT_TRUE(corners->guidePanels().empty()) << "a rail never dragged holds no guides";

    // Pressed on the rail and dragged to the screen's upper left, the button held; let go where
    // the unfolded rail would reach over the pointer, the folded one not.
    ASSERT_NO_FATAL_FAILURE(dragRailToTopLeft(a, QPoint(130, 90)));
    ASSERT_EQ(corners->guidePanels().size(), 1u);
    auto& guides =
        dynamic_cast<overlays::AmbientDockGuideWindow&>(*corners->guidePanels().front()).panel();
    ASSERT_TRUE(spinUntil([&] { return mapped(x, guides.winId()); }));
    EXPECT_EQ(x.frameOf(std::uint32_t(guides.winId())),
              QGuiApplication::primaryScreen()->geometry())
        << "the guides cover the whole screen";
    EXPECT_EQ(x.active(), editorWindow) << "the guides took the focus";
    keep(QGuiApplication::primaryScreen()->geometry(), "guides");

    x.fake(XCB_BUTTON_RELEASE, 1);
    EXPECT_TRUE(spinUntil([&] { return !mapped(x, guides.winId()); }))
        << "the guides stayed after the release";
    EXPECT_EQ(model->placement().corner, overlays::AmbientDockCorner::topLeft);
    EXPECT_TRUE(spinUntil([&] { return !corners->isSettling(); }));
    EXPECT_EQ(x.active(), editorWindow);
    // Released with the pointer outside where it came to rest, the rail folds (the pointer's
    // exit happened during the drag, and no hover tells of it afterwards).
    ASSERT_TRUE(spinUntil([&] { return !model->isRepositioning(); }));
    ASSERT_FALSE(dock(a).panel().dockFrame().contains(QPointF(QCursor::pos())))
        << "the rail came to rest under the pointer";
    EXPECT_TRUE(spinUntil([&] { return !model->isRailHovered() && !model->showsIconLabels(); }))
        << "the rail stayed unfolded over its corner";
    keep(rail.geometry().adjusted(0, 0, 240, 0), "folded-after-drag");
}

// Let go where the rail comes to rest under the pointer, it opens there (the pointer is in it)
// and folds, on the screen too, once the pointer leaves it.
TEST_F(DockOnDesktop, TheRailThatComesToRestUnderThePointerFoldsWhenThePointerLeaves) {
    auto app = setUpApp();
    auto& a = *app;
    launch(a);
    auto* model = a.session().dock();
    ASSERT_TRUE(model);
    auto& rail = window(a, false);
    ASSERT_TRUE(spinUntil([&] { return rail.isVisible() && mapped(x, rail.winId()); }));
    auto* corners = dock(a).corners();
    ASSERT_TRUE(corners);
    const QPoint to(36, 40);
    ASSERT_NO_FATAL_FAILURE(dragRailToTopLeft(a, to));
    x.fake(XCB_BUTTON_RELEASE, 1);
    ASSERT_TRUE(spinUntil([&] { return !corners->isSettling() && !model->isRepositioning(); }));
    ASSERT_EQ(model->placement().corner, overlays::AmbientDockCorner::topLeft);
    ASSERT_TRUE(dock(a).panel().dockFrame().contains(QPointF(QCursor::pos())))
        << "the rail came to rest away from the pointer";
    EXPECT_TRUE(spinUntil([&] { return model->isRailHovered(); }))
        << "the rail under the pointer is not hovered";
    // The pointer leaves for the middle of the screen.
    const QPoint away = QGuiApplication::primaryScreen()->geometry().center();
    glide(to, away, 20);
    ASSERT_TRUE(spinUntil([&] { return QCursor::pos() == away; }));
    // The dock's timers run on the harness's hand-driven time: moved on as a clock would be.
    EXPECT_TRUE(spinUntil([&] {
        a.harness.timers->advance(std::chrono::milliseconds(10));
        return !model->isRailHovered() && !model->showsIconLabels();
    })) << "the rail stayed unfolded after the pointer left it";
    // And the screen shows it folded: its surface and its window back to the rail's width.
    EXPECT_TRUE(spinUntil([&] {
        a.harness.timers->advance(std::chrono::milliseconds(10));
        auto* surface = rail.findChild<QQuickItem*>("dockSurface");
        return surface && surface->width() < 60 && rail.width() < 100;
    })) << "the rail is still drawn open after it folded: "
        << rail.findChild<QQuickItem*>("dockSurface")->width() << " wide, window " << rail.width();
    keep(rail.geometry().adjusted(0, 0, 240, 0), "folded-after-leaving");
}

// What the screen shows of `area`: the share of its pixels that differ from its corner's
// colour (0 for a blank patch), and how much of the box around those pixels they fill (1 for a
// flat square, well under for a ring or a face).
struct Ink {
    double share = 0;
    double boxFill = 0;
};
Ink ink(const QRect& area) {
    const auto image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage();
    if (image.isNull() || image.width() == 0 || image.height() == 0) {
        return {};
    }
    const QColor ground = image.pixelColor(0, 0);
    int marked = 0;
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                    std::abs(c.blue() - ground.blue()) >
                60) {
                ++marked;
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    if (marked == 0) {
        return {};
    }
    return {double(marked) / (image.width() * image.height()),
            double(marked) / (box.width() * box.height())};
}
std::ostream& operator<<(std::ostream& out, const Ink& i) {
    return out << int(i.share * 100) << "% inked, " << int(i.boxFill * 100) << "% of its box";
}

// The items under `item` in the item tree (a list's rows are not its children as objects).
void collect(QQuickItem* item, std::vector<QQuickItem*>& out) {
    for (auto* child : item->childItems()) {
        out.push_back(child);
        collect(child, out);
    }
}
std::vector<QQuickItem*> itemsOf(QQuickWindow& window) {
    std::vector<QQuickItem*> out;
    collect(window.contentItem(), out);
    return out;
}
QQuickItem* named(QQuickItem* under, const QString& name) {
    std::vector<QQuickItem*> all;
    collect(under, all);
    for (auto* item : all) {
        if (item->objectName() == name) {
            return item;
        }
    }
    return nullptr;
}

// Where an item lies on the screen.
QRect onScreen(const QQuickItem& item) {
    const QPointF corner = item.mapToGlobal(QPointF(0, 0));
    return QRect(corner.toPoint(), QSize(int(item.width()), int(item.height())));
}

TEST_F(DockOnDesktop, EveryRowShowsItsIconAndTheHomeRowItsFaceAfterTheHomeCloses) {
    auto app = setUpApp();
    auto& a = *app;
    // An hour-old meeting, ended, on the host.
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    a.harness.writeScenario(
        R"({"meetings":{"snapshot":{"meetings":[{"recordingId":"m1","startedAtMs":)" +
        std::to_string(now - 3'600'000) + R"(,"endedAtMs":)" + std::to_string(now - 3'000'000) +
        R"(,"topic":"Weekly review","summary":"We went over the week."}]}}})");
    launch(a);
    auto* model = a.session().dock();
    ASSERT_TRUE(model);
    auto& rail = window(a, false);
    ASSERT_TRUE(spinUntil([&] { return rail.isVisible() && mapped(x, rail.winId()); }));
    showSuggestion(a);
    const auto iconOf = [&](const QString& prefix) -> QQuickItem* {
        for (auto* row : itemsOf(rail)) {
            if (row->objectName().startsWith(prefix)) {
                return named(row, "railIcon");
            }
        }
        return nullptr;
    };
    const auto meetingRow = [&]() -> QQuickItem* {
        for (auto* row : itemsOf(rail)) {
            if (row->objectName().startsWith("dockItem-") && row->property("hasMeeting").toBool()) {
                return row;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(spinUntil([&] { return meetingRow() && iconOf("dockItem-live-1"); }))
        << "the meeting and the suggestion never reached the rail: " << [&] {
               std::string rows;
               for (const auto& row : model->items()) {
                   rows += " " + row.id();
               }
               return rows + " of " + std::to_string(a.session().home()->items().size());
           }();
    auto* meetingIcon = named(meetingRow(), "railIcon");
    ASSERT_TRUE(meetingIcon);
    auto* home = named(rail.contentItem(), "homeIcon");
    ASSERT_TRUE(home);
    // Drawn marks: some ink in each icon's frame, never a frame filled flat.
    const auto drawn = [](const QRect& frame) {
        const Ink i = ink(frame);
        return i.share > 0.04 && i.boxFill < 0.9;
    };
    ASSERT_TRUE(spinUntil([&] { return drawn(onScreen(*iconOf("dockItem-live-1"))); }))
        << "the suggestion's row shows no icon: " << ink(onScreen(*iconOf("dockItem-live-1")));
    keep(rail.geometry(), "rows-icons");
    EXPECT_TRUE(drawn(onScreen(*meetingIcon)))
        << "the meeting's row shows no meeting mark: " << ink(onScreen(*meetingIcon));
    EXPECT_TRUE(drawn(onScreen(*home))) << "the Home row is blank: " << ink(onScreen(*home));

    // The Home window opened and closed again: the Home row keeps its face.
    a.app->show(QStringLiteral("main"));
    auto* homeWindow = a.app->window(QStringLiteral("main"));
    ASSERT_TRUE(homeWindow);
    ASSERT_TRUE(spinUntil([&] { return homeWindow->isExposed(); }));
    homeWindow->close();
    ASSERT_TRUE(spinUntil([&] { return !homeWindow->isVisible(); }));
    EXPECT_TRUE(spinUntil([&] { return drawn(onScreen(*home)); }))
        << "the Home row is blank after the Home closed: " << ink(onScreen(*home));
    EXPECT_TRUE(drawn(onScreen(*meetingIcon)))
        << "the meeting's row lost its mark: " << ink(onScreen(*meetingIcon));
    keep(rail.geometry(), "rows-icons-home-closed");
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
