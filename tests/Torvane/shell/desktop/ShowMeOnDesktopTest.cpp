// The walkthrough's show-me step in the whole app on the test desktop, over Mousepad, against
// the stand-in host, its script's clock moved by hand: the pretend document opens on the
// pointer's screen without taking the keys from Mousepad, is named and readable over the
// accessibility bus, types to its continue button, whose press moves the walkthrough on; the
// comment arrives, and a drag posted with XTEST from inside its first word to inside its last
// selects it whole and offers the hand-off button beside it, whose press over the bus starts a
// chat with the question. At the Ask step the peek opens with its box locked and types out the
// walkthrough's examples in it. Under a compositing manager (xcompmgr) a switch between the
// light and dark looks changes only the document's title bar: both looks are pictured once the
// frame is stable. Pictures in build/screenshots/app-showme-*.png.

#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/insitu/handoff/InSituHandOffPanel.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/onboarding/showme/TourNotePanel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightState.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "platform/desktop/DesktopBackends.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using onboarding::showme::TourNote;
using onboarding::showme::TourNotePanel;
using onboarding::walkthrough::Moment;
using torvane::messages::Theme;
using torvane::testing::PeerApp;
using torvane::testing::ScreenReader;

namespace {

using Looker = torvane::testing::DisplayLooker;
constexpr const char* docTitle = "Pretend Doc - Schmoogle Docs";

// The screen under the window and 30 px around it, as the user sees it.
void keepScreen(const QQuickWindow& window, const QString& name) {
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    const QRect area =
        window.geometry().adjusted(-30, -30, 30, 30) & QGuiApplication::primaryScreen()->geometry();
    const auto image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                           .toImage();
    EXPECT_TRUE(image.save(dir + "/app-showme-" + name + ".png"));
}

// Waits until the window has drawn a frame, then keeps a picture of it.
void keepDrawn(QQuickWindow& window, const QString& name) {
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    // The root item draws nothing of its own: asked to update, it asks for no frame.
    window.update();
    EXPECT_TRUE(spinUntil([&] { return swapped.count() > 0; }));
    keepScreen(window, name);
}

// The window's own drawing once two drawings in a row are alike (animations and the
// walkthrough's dimming settle first); a null image when it never settles.
QImage stableDrawing(QQuickWindow& window) {
    QImage last;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        auto now = window.grabWindow();
        if (!now.isNull() && now == last) {
            return now;
        }
        last = now;
        spinUntil([] { return false; }, std::chrono::milliseconds(150));
    }
    return {};
}

class ShowMeOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        continuous = std::make_shared<runtime::ManualTimerSource>();
        app = std::make_unique<AppHarness>([this](AppDelegate::Dependencies& d) {
            d.session.continuousTimers = continuous;
            // The desktop's own screens, as the app places its panels on.
            d.session.screens = &platform::applicationScreens();
            d.defaults->set("hasCompletedOnboarding", true);
        });
        app->harness.storeSignIn("u1", true);
        QSignalSpy launched(app->delegate.get(), &AppDelegate::launched);
        app->app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(app->session().phase(), session::AppPhase::ready)
            << app->session().startupErrorText().toStdString();
        editor.emplace(PeerApp::start("mousepad", {"--disable-server"}));
        ASSERT_TRUE(spinUntil(
            [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(editor->pid()); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        editorWindow = x.active();
    }
    void TearDown() override {
        if (app && app->session().showMe()) {
            app->session().showMe()->close();
        }
        app.reset();
        editor.reset();
    }
    // Moves the script's clock on in small steps, letting the views draw between them.
    void advance(double seconds) {
        for (double done = 0; done < seconds; done += 0.02) {
            continuous->advance(std::chrono::milliseconds(20));
            QCoreApplication::processEvents();
        }
    }
    bool advanceUntil(const std::function<bool()>& done, double limit) {
        for (double spent = 0; spent < limit; spent += 0.1) {
            if (done()) {
                return true;
            }
            advance(0.1);
        }
        return done();
    }
    TourNotePanel* panel() const {
        return dynamic_cast<TourNotePanel*>(app->session().showMe()->panel());
    }

    Looker x;
    ScreenReader reader;
    std::shared_ptr<runtime::ManualTimerSource> continuous;
    std::unique_ptr<AppHarness> app;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
};

} // namespace

TEST_F(ShowMeOnDesktop, OpensTypesMovesOnAndADragSelectsTheComment) {
    auto* showMe = app->session().showMe();
    ASSERT_NE(showMe, nullptr);
    auto* tour = app->session().firstSuggestionOnboarding();
    x.movePointer(300, 300);
    x.sync();
    tour->startAfterSetup();
    ASSERT_EQ(tour->moment(), Moment::doc) << "the document is up at once";
    ASSERT_NE(panel(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return panel()->isExposed(); }));
    const QRect frame = panel()->geometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(frame)) << "on the pointer's screen";
    EXPECT_EQ(frame.center().x(), screen.center().x());
    keepDrawn(*panel(), "opening");

    // The opening, then the typing to the continue button; Mousepad keeps the keys.
    advance(0.3);
    keepDrawn(*panel(), "face");
    ASSERT_TRUE(advanceUntil([&] { return showMe->note().typed() > 40; }, 10));
    keepDrawn(*panel(), "typing");
    EXPECT_EQ(x.active(), editorWindow);
    ASSERT_TRUE(advanceUntil([&] { return showMe->note().awaitsContinue(); }, 40));
    EXPECT_EQ(tour->moment(), Moment::read);
    EXPECT_EQ(showMe->note().typed(), TourNote::halfway());
    advance(0.4);
    keepDrawn(*panel(), "continue");
    // Over the bus: the document's window, its text and its button, which moves on.
    ASSERT_TRUE(spinUntil([&] { return reader.hasWindow(docTitle); }, std::chrono::seconds(20)));
    const auto button = reader.waitFor(docTitle, "AXButton", "Got it");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->enabled);
    bool readsNote = false;
    for (const auto& e : reader.elements(docTitle)) {
        readsNote = readsNote || e.name.find("So you can ask it to do things like:") == 0;
    }
    EXPECT_TRUE(readsNote) << "the typed lines are readable";
    ASSERT_EQ(reader.act(*button, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return tour->moment() == Moment::writing; }));

    // The rest is typed, the column opens and the comment comes in.
    ASSERT_TRUE(advanceUntil([&] { return tour->moment() == Moment::select; }, 20));
    ASSERT_TRUE(advanceUntil([&] { return showMe->note().selectable(); }, 5));
    advance(0.6);
    keepDrawn(*panel(), "comment");
    const auto question =
        reader.waitFor(docTitle, "AXStaticText", "What did you get done this week?");
    ASSERT_TRUE(question) << "the question is readable";
    EXPECT_EQ(reader.text(*question), "What did you get done this week?");
    // The guide plays over it until it is touched, on the window's frames.
    advance(2.4);
    auto* guide = panel()->view()->findChild<QObject*>(QStringLiteral("guide"));
    ASSERT_NE(guide, nullptr);
    ASSERT_TRUE(spinUntil([&] { return guide->property("t").toDouble() > 2.9; }));
    EXPECT_EQ(guide->property("pointer").toString(), QStringLiteral("arrow"));
    // The hand-off button drawn still beside the question: a picture, never a control.
    auto* still = panel()->view()->findChild<QQuickItem*>(QStringLiteral("guideButton"));
    ASSERT_NE(still, nullptr);
    EXPECT_TRUE(still->isVisible());
    EXPECT_FALSE(still->isEnabled());
    keepDrawn(*panel(), "guide");

    // A posted drag from inside "What" to inside "week?" selects the whole question.
    const auto stops = showMe->note().stops();
    const QPoint origin = panel()->geometry().topLeft();
    const int y = origin.y() + int(showMe->note().targetTop() + 9.5);
    x.movePointer(origin.x() + int((stops[1] + stops[2]) / 2), y);
    x.fake(XCB_BUTTON_PRESS, 1);
    for (int i = 1; i <= 10; ++i) {
        x.movePointer(origin.x() + int(stops[2] + (stops[29] - stops[2]) * i / 10), y);
        x.sync();
        QCoreApplication::processEvents();
    }
    x.fake(XCB_BUTTON_RELEASE, 1);
    x.sync();
    ASSERT_TRUE(spinUntil([&] {
        return showMe->note().selection() == std::make_optional(TourNote::clickRange());
    })) << "snapped to the whole question";
    keepDrawn(*panel(), "selected");
    EXPECT_EQ(x.active(), editorWindow) << "a drag over the document takes no keys";

    // The selection offers the real hand-off button beside the question's end, above the
    // document; a press on its face over the bus hands the question to a new chat, and the
    // walkthrough moves on. Mousepad keeps the keys throughout.
    auto* watcher = app->session().handOff();
    ASSERT_TRUE(showMe->offered());
    advance(0.6);
    ASSERT_EQ(watcher->view().phase(), insitu::InSituHandOffState::Phase::shown);
    auto* handOffPanel = dynamic_cast<insitu::InSituHandOffPanel*>(watcher->surface());
    ASSERT_NE(handOffPanel, nullptr);
    ASSERT_TRUE(spinUntil([&] { return handOffPanel->isExposed(); }));
    EXPECT_NEAR(watcher->button().x(), origin.x() + stops.back() + 24, 1);
    EXPECT_NEAR(watcher->button().y(), origin.y() + showMe->note().targetTop() + 9.5, 1);
    EXPECT_GT(handOffPanel->level(), panel()->level());
    keepDrawn(*handOffPanel, "offered");
    const auto face = reader.waitFor("Send to Torvane", "AXButton", "Send to Torvane");
    ASSERT_TRUE(face) << "the face is named over the bus";
    EXPECT_EQ(x.active(), editorWindow);
    ASSERT_EQ(reader.act(*face, "AXPress"), platform::ax::AXError::success);
    ASSERT_TRUE(advanceUntil([&] { return tour->moment() == Moment::landing; }, 5))
        << "moment " << (tour->moment() ? int(*tour->moment()) : -1) << ", watcher "
        << int(watcher->phase()) << ", view " << int(watcher->view().phase()) << ", collapsing "
        << watcher->collapse().hasID() << [&] {
               std::string all;
               for (const auto& e : reader.elements("Send to Torvane")) {
                   all += " [" + e.role + " " + e.name + (e.enabled ? " on" : " off");
                   for (const auto& a : e.actions) {
                       all += " " + a;
                   }
                   all += "]";
               }
               return all;
           }();
    ASSERT_TRUE(spinUntil([&] {
        return !session::testing::sentParams(app->session(), "chat.sendWithCurrentScreen").empty();
    }));
    const auto sent = session::testing::sentParams(app->session(), "chat.sendWithCurrentScreen");
    const auto text = sent.front().member("text");
    ASSERT_TRUE(text && text->stringValue());
    EXPECT_NE(std::string(*text->stringValue()).find("What did you get done this week?"),
              std::string::npos);

    // Leaving the step closes the document.
    tour->exit("test");
    EXPECT_EQ(showMe->panel(), nullptr);
}

TEST_F(ShowMeOnDesktop, UnderACompositorALookSwitchChangesOnlyTheTitleBar) {
    auto compositor = PeerApp::start("xcompmgr");
    ASSERT_TRUE(spinUntil([&] { return x.compositorRuns(); }, std::chrono::seconds(20)))
        << "xcompmgr did not start";
    auto* showMe = app->session().showMe();
    ASSERT_NE(showMe, nullptr);
    auto* tour = app->session().firstSuggestionOnboarding();
    x.movePointer(300, 300);
    x.sync();
    tour->startAfterSetup();
    ASSERT_NE(panel(), nullptr);
    ASSERT_TRUE(spinUntil([&] { return panel()->isExposed(); }));
    ASSERT_TRUE(advanceUntil([&] { return showMe->note().awaitsContinue(); }, 40));
    advance(0.6);
    auto& theme = Theme::shared();
    const auto was = theme.scheme();
    std::map<Theme::Scheme, QImage> drawn;
    for (const auto scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
        const char* look = scheme == Theme::Scheme::dark ? "dark" : "light";
        SCOPED_TRACE(look);
        theme.setScheme(scheme);
        drawn[scheme] = stableDrawing(*panel());
        ASSERT_FALSE(drawn[scheme].isNull()) << "the document never settled";
        keepScreen(*panel(), QStringLiteral("continue-composited-") + look);
    }
    theme.setScheme(was);
    EXPECT_EQ(x.active(), editorWindow) << "the document took the keys";
    // Pixels that differ between the looks: all in the 30-point title bar.
    const auto& light = drawn[Theme::Scheme::light];
    const auto& dark = drawn[Theme::Scheme::dark];
    ASSERT_EQ(light.size(), dark.size());
    const int bar = int(std::ceil(30 * light.devicePixelRatio()));
    int inBar = 0;
    int below = 0;
    QPoint first;
    for (int y = 0; y < light.height(); ++y) {
        for (int xx = 0; xx < light.width(); ++xx) {
            if (light.pixel(xx, y) == dark.pixel(xx, y)) {
                continue;
            }
            if (y < bar) {
                ++inBar;
            } else if (below++ == 0) {
                first = QPoint(xx, y);
            }
        }
    }
    EXPECT_GT(inBar, 0) << "the title bar does not follow the look";
    EXPECT_EQ(below, 0) << "the look changed the document below its title bar, first at ("
                        << first.x() << ", " << first.y() << ")";
    tour->exit("test");
}

TEST_F(ShowMeOnDesktop, AtTheAskStepThePeeksLockedBoxTypesTheExamples) {
    auto* tour = app->session().firstSuggestionOnboarding();
    auto* peek = app->session().peek();
    ASSERT_NE(peek, nullptr);
    tour->startAfterSetup();
    ASSERT_TRUE(advanceUntil([&] { return tour->moment() == Moment::read; }, 40));
    tour->goForward();
    ASSERT_TRUE(advanceUntil([&] { return tour->moment() == Moment::select; }, 20));
    tour->goForward();
    ASSERT_EQ(tour->moment(), Moment::clickAsk);
    // Next at the Ask step asks as the user would: the peek opens over the Home.
    tour->goForward();
    ASSERT_TRUE(spinUntil([&] { return peek->isPeeking() && peek->panel(); }))
        << "the Ask step did not open the peek";
    auto* panel = peek->panel();
    ASSERT_TRUE(spinUntil([&] { return panel->isExposed(); }));
    advance(0.4);

    // The card lies in the panel as a view, not as an object the panel owns.
    const std::function<QQuickItem*(QQuickItem*, const QString&)> named =
        [&](QQuickItem* in, const QString& name) -> QQuickItem* {
        if (in->objectName() == name) {
            return in;
        }
        for (auto* child : in->childItems()) {
            if (auto* found = named(child, name)) {
                return found;
            }
        }
        return nullptr;
    };
    auto* composer = named(panel->contentItem(), QStringLiteral("homeLogComposer"));
    ASSERT_NE(composer, nullptr);
    auto* examples = named(composer, QStringLiteral("composerExamples"));
    ASSERT_NE(examples, nullptr);
    EXPECT_TRUE(composer->property("locked").toBool()) << "the walkthrough holds the draft";
    EXPECT_TRUE(examples->isVisible()) << "the empty box shows the examples, not the placeholder";
    EXPECT_FALSE(
        composer->findChild<QQuickItem*>(QStringLiteral("composerPlaceholder"))->isVisible());
    // Typed out on the app's own clock, a character every 60 ms.
    const QString first = peek->tourExamples().value(0);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_TRUE(spinUntil([&] { return examples->property("typed").toString().size() >= 6; }))
        << "nothing was typed";
    EXPECT_TRUE(first.startsWith(examples->property("typed").toString()));
    keepDrawn(*panel, "peek-examples");

    tour->exit("test");
    EXPECT_TRUE(peek->tourExamples().isEmpty());
}

namespace {

// The walkthrough's spotlight window over the screen while it shows, with its view's state.
struct Spotlight {
    overlays::InteractionOverlayPanel* window = nullptr;
    onboarding::walkthrough::FirstSuggestionSpotlightState* state = nullptr;
};

Spotlight shownSpotlight() {
    for (auto* w : QGuiApplication::topLevelWindows()) {
        auto* panel = qobject_cast<overlays::InteractionOverlayPanel*>(w);
        if (!panel || !panel->isVisible() || panel->title() != "Walkthrough spotlight") {
            continue;
        }
        for (auto* view : panel->contentItem()->childItems()) {
            if (auto* state =
                    view->property("state")
                        .value<onboarding::walkthrough::FirstSuggestionSpotlightState*>()) {
                return {panel, state};
            }
        }
    }
    return {};
}

} // namespace

// Each step the bar reaches, and the moments that follow on by themselves, pictured in both
// looks, with and without a compositing manager, in build/screenshots/walkthrough-<moment>-
// <look>-<composited|solid>.png. Without one the spotlight window is cut to what it draws: each
// callout's rounded corners are left out of the cut (they showed as black squares), its middle
// is kept.
void pictureTheWalkthrough(Looker& x, AppHarness& app, const std::function<void(double)>& advance,
                           bool composited) {
    auto* tour = app.session().firstSuggestionOnboarding();
    x.movePointer(300, 300);
    x.sync();
    tour->startAfterSetup();
    auto& theme = Theme::shared();
    const auto was = theme.scheme();
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    std::vector<Moment> seen;
    int callouts = 0;
    auto picture = [&] {
        const auto moment = tour->moment();
        if (!moment || std::find(seen.begin(), seen.end(), *moment) != seen.end()) {
            return;
        }
        seen.push_back(*moment);
        const auto name = QString::fromUtf8(onboarding::walkthrough::name(*moment).data());
        SCOPED_TRACE(name.toStdString());
        for (const auto scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            const char* look = scheme == Theme::Scheme::dark ? "dark" : "light";
            theme.setScheme(scheme);
            advance(0.5);
            spinUntil([] { return false; }, std::chrono::milliseconds(300));
            const auto picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(picture.save(dir + "/walkthrough-" + name + "-" + look + "-" +
                                     (composited ? "composited" : "solid") + ".png"));
        }
        const auto spot = shownSpotlight();
        if (!spot.window || composited) {
            return;
        }
        const QRegion cut = spot.window->mask();
        for (const auto& entry : spot.state->annotations()) {
            const auto a = entry.toMap();
            const QRectF frame(a["x"].toDouble(), a["y"].toDouble(), a["width"].toDouble(),
                               a["height"].toDouble());
            if (frame.isEmpty()) {
                continue;
            }
            ++callouts;
            const QPoint corner = frame.topLeft().toPoint();
            EXPECT_TRUE(cut.contains(QPoint(corner.x() + 30, int(frame.center().y()))))
                << "a callout's middle is cut away";
            EXPECT_FALSE(cut.contains(corner))
                << "a callout's corner at (" << corner.x() << ", " << corner.y() << ") shows black";
        }
    };
    auto movedOn = [&](std::optional<Moment> from, double limit) {
        for (double spent = 0; spent < limit; spent += 0.1) {
            if (tour->moment() != from) {
                return true;
            }
            advance(0.1);
        }
        return tour->moment() != from;
    };
    // The moments that follow by themselves, then the bar's Next, to the end.
    for (int step = 0; step < 24 && tour->moment(); ++step) {
        picture();
        const auto at = tour->moment();
        if (!movedOn(at, 3)) {
            tour->goForward();
            movedOn(at, 3);
        }
    }
    picture();
    theme.setScheme(was);
    if (tour->moment()) {
        tour->exit("test");
    }
    std::string names;
    for (auto m : seen) {
        names += std::string(onboarding::walkthrough::name(m)) + " ";
    }
    EXPECT_GE(seen.size(), 4U) << "moments pictured: " << names;
    if (!composited) {
        EXPECT_GT(callouts, 0) << "no callout was placed; moments pictured: " << names;
    }
    std::cout << "moments pictured: " << names << "(" << callouts << " callouts checked)\n";
}

TEST_F(ShowMeOnDesktop, EveryStepIsPicturedInBothLooksWithoutACompositor) {
    pictureTheWalkthrough(
        x, *app, [this](double s) { advance(s); }, false);
}

TEST_F(ShowMeOnDesktop, EveryStepIsPicturedInBothLooksUnderACompositor) {
    auto compositor = PeerApp::start("xcompmgr");
    ASSERT_TRUE(spinUntil([&] { return x.compositorRuns(); }, std::chrono::seconds(20)))
        << "xcompmgr did not start";
    pictureTheWalkthrough(
        x, *app, [this](double s) { advance(s); }, true);
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
