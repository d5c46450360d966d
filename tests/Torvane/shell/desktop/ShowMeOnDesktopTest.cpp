// The walkthrough's show-me step in the whole app on the test desktop, over Mousepad, against
// the stand-in host, its script's clock moved by hand: the pretend document opens on the
// pointer's screen without taking the keys from Mousepad, is named and readable over the
// accessibility bus, types to its continue button, whose press moves the walkthrough on; the
// comment arrives, and a drag posted with XTEST from inside its first word to inside its last
// selects it whole and offers the hand-off button beside it, whose press over the bus starts a
// chat with the question. At the Ask step the peek opens with its box locked and types out the
// walkthrough's examples in it. Under a compositing manager (xcompmgr) a switch between the
// light and dark looks changes only the document's title bar: both looks are pictured once the
// frame is stable. Pictures in build/screenshots/app-showme-*.png. The whole walkthrough is
// walked by its steps' own actions and its bar, each moment pictured and its callout held to its
// rule, and on two displays the other display shows the notice and holds its presses back
// (build/screenshots/walkthrough-*.png).

#include "Torvane/home/peek/HomePeek.h"
#include "Torvane/insitu/handoff/InSituHandOffPanel.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "Torvane/onboarding/anchors/FirstSuggestionAnchor.h"
#include "Torvane/onboarding/showme/ShowMeDemo.h"
#include "Torvane/onboarding/showme/TourNotePanel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionOnboardingModel.h"
#include "Torvane/onboarding/walkthrough/FirstSuggestionSpotlightState.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/overlays/dock/AmbientDockModel.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/input/PointerPressGuard.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/PressCounter.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/SplitDisplays.h"
#include "tests/desktop/TopLevelWindow.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>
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

// Waits until each of the app's windows that the display shows has drawn a frame since now, so
// that a picture of the screen taken next shows what they show now.
void drawEveryShownWindow() {
    std::vector<std::unique_ptr<QSignalSpy>> swaps;
    for (auto* w : QGuiApplication::topLevelWindows()) {
        auto* window = qobject_cast<QQuickWindow*>(w);
        if (window && window->isVisible() && window->isExposed()) {
            swaps.push_back(std::make_unique<QSignalSpy>(window, &QQuickWindow::frameSwapped));
            window->update();
        }
    }
    EXPECT_TRUE(spinUntil([&] {
        return std::all_of(swaps.begin(), swaps.end(),
                           [](const auto& s) { return s->count() > 0; });
    })) << "a shown window drew no frame";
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
        if (beforeStart) {
            beforeStart(*app);
        }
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
    // xcompmgr, once it composites the display; none when it never starts.
    std::optional<PeerApp> startCompositor() {
        auto compositor = PeerApp::start("xcompmgr");
        if (!spinUntil([&] { return x.compositorRuns(); }, std::chrono::seconds(20))) {
            ADD_FAILURE() << "xcompmgr did not start";
            return std::nullopt;
        }
        return compositor;
    }
    TourNotePanel* panel() const {
        return dynamic_cast<TourNotePanel*>(app->session().showMe()->panel());
    }

    // What a fixture sets up on the harness before the app starts.
    std::function<void(AppHarness&)> beforeStart;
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
    const auto compositor = startCompositor();
    ASSERT_TRUE(compositor);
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

// What a moment's callout is, as the walkthrough's texts and its callout table give it: the
// start of its text, the target it points at, the axis it sits on beside the target (or the one
// side it must take), whether it carries a Next button and whether it is emphasized. Moments that
// show no callout are not listed.
struct CalloutRule {
    const char* starts;
    std::function<std::optional<onboarding::anchors::FirstSuggestionTarget>(
        const onboarding::walkthrough::FirstSuggestionOnboardingModel&)>
        target;
    enum Where { above, below, beside, aboveOrBelow } where;
    bool hasNext;
    bool emphasized;
};

const std::map<Moment, CalloutRule>& calloutRules() {
    using onboarding::anchors::FirstSuggestionTarget;
    using Model = onboarding::walkthrough::FirstSuggestionOnboardingModel;
    const auto is = [](const FirstSuggestionTarget& t) {
        return [t](const Model&) { return std::make_optional(t); };
    };
    static const std::map<Moment, CalloutRule> rules = {
        {Moment::select,
         {"Your boss is about to leave a comment.", is(FirstSuggestionTarget::tourComment()),
          CalloutRule::above, false, true}},
        {Moment::hoverRow,
         {"Your task is running in the dock. ",
          [](const Model& m) {
              const auto thread = m.handedThreadID();
              return std::make_optional(thread ? FirstSuggestionTarget::dockRow(*thread)
                                               : FirstSuggestionTarget::dock());
          },
          CalloutRule::beside, false, true}},
        {Moment::dockCard,
         {"This card shows how your task is going.", is(FirstSuggestionTarget::dockCard()),
          CalloutRule::aboveOrBelow, true, false}},
        {Moment::clickAsk,
         {"You can also ", is(FirstSuggestionTarget::askRow()), CalloutRule::beside, false, true}},
        {Moment::bar,
         {"Everything Torvane does for you shows up in Home.", is(FirstSuggestionTarget::askHome()),
          CalloutRule::above, false, true}},
        {Moment::clickThread,
         {"Here's the task you handed off.", is(FirstSuggestionTarget::homeThread()),
          CalloutRule::aboveOrBelow, false, true}},
        {Moment::thread,
         {"This thread view shows everything Torvane did for your task.",
          is(FirstSuggestionTarget::threadReply()), CalloutRule::below, true, false}},
        {Moment::suggestionOpen,
         // Below the card's run action, or above the card when the room below is short.
         {"You're all set! Click ",
          [](const Model&) { return std::optional<FirstSuggestionTarget>(); },
          CalloutRule::aboveOrBelow, true, false}},
        {Moment::allSet,
         {"You're all set! Torvane is still looking", is(FirstSuggestionTarget::mainApp()),
          CalloutRule::below, true, false}},
    };
    return rules;
}

// How many checks of the running test have failed so far.
int failures() {
    const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i) {
        n += result->GetTestPartResult(i).failed() ? 1 : 0;
    }
    return n;
}

// The moment's callout held to its rule: its text, its Next button and emphasis, and its place
// beside its target's rectangle (18 points out, on its side), unless the target fills the room
// the callout could take (the whole Home at `allSet`), where the callout is pushed inside it.
void calloutFollowsItsRule(const onboarding::walkthrough::FirstSuggestionOnboardingModel& tour,
                           const onboarding::walkthrough::FirstSuggestionSpotlightState& state,
                           Moment moment) {
    const auto& rules = calloutRules();
    const auto annotations = state.annotations();
    const auto rule = rules.find(moment);
    // At `pointer` the text follows whether the suggestion is in yet.
    if (moment == Moment::pointer) {
        ASSERT_EQ(annotations.size(), 1) << [] {
            const auto hint = onboarding::anchors::FirstSuggestionTarget::cursorHint();
            auto* w = onboarding::anchors::FirstSuggestionAnchor::window(hint);
            const auto at = onboarding::anchors::FirstSuggestionAnchor::screenFrame(hint);
            return std::string("the pointer's hint: window ") +
                   (w ? w->title().toStdString() + (w->isExposed() ? " exposed" : " not exposed")
                      : std::string("none")) +
                   (at ? ", framed" : ", no frame");
        }();
        const auto a = annotations.front().toMap();
        const bool found = tour.suggestion().has_value();
        EXPECT_TRUE(a["text"].toString().endsWith(found ? "**Right-click** to see it."
                                                        : "while it looks for something."))
            << a["text"].toString().toStdString();
        EXPECT_EQ(a["emphasized"].toBool(), found);
        EXPECT_FALSE(a["hasNext"].toBool());
        return;
    }
    if (rule == rules.end()) {
        EXPECT_TRUE(annotations.isEmpty()) << "a callout where none is due";
        return;
    }
    ASSERT_EQ(annotations.size(), 1) << "the moment's one callout is not placed";
    const auto a = annotations.front().toMap();
    EXPECT_TRUE(a["text"].toString().startsWith(QString::fromUtf8(rule->second.starts)))
        << a["text"].toString().toStdString();
    EXPECT_EQ(a["hasNext"].toBool(), rule->second.hasNext);
    EXPECT_EQ(a["emphasized"].toBool(), rule->second.emphasized);
    std::optional<onboarding::anchors::FirstSuggestionTarget> target = rule->second.target(tour);
    if (moment == Moment::suggestionOpen) {
        const auto run = onboarding::anchors::FirstSuggestionTarget::run(
            onboarding::anchors::FirstSuggestionSurface::cursor);
        const auto card = onboarding::anchors::FirstSuggestionTarget::detail(
            onboarding::anchors::FirstSuggestionSurface::cursor);
        target = state.frames().contains(run) ? run : card;
    }
    ASSERT_TRUE(target && state.frames().contains(*target))
        << "the callout's target has no rectangle";
    const QRectF at = state.frames().value(*target);
    const QRectF pill(a["x"].toDouble(), a["y"].toDouble(), a["width"].toDouble(),
                      a["height"].toDouble());
    // Where its side has no room left on the screen, the callout is pushed back inside it.
    const QRectF room = state.bounds();
    const bool fitsAbove = at.top() - 18 - pill.height() >= room.top() + 50;
    const bool fitsBelow = at.bottom() + 18 + pill.height() <= room.bottom();
    if ((rule->second.where == CalloutRule::above && !fitsAbove) ||
        (rule->second.where == CalloutRule::below && !fitsBelow)) {
        EXPECT_TRUE(room.contains(pill)) << "pushed inside the screen's room";
        return;
    }
    const int failuresBefore = failures();
    const bool isAbove = pill.bottom() <= at.top() - 17;
    const bool isBelow = pill.top() >= at.bottom() + 17;
    const bool isBeside = pill.right() <= at.left() - 17 || pill.left() >= at.right() + 17;
    switch (rule->second.where) {
    case CalloutRule::above:
        EXPECT_TRUE(isAbove);
        break;
    case CalloutRule::below:
        EXPECT_TRUE(isBelow);
        break;
    case CalloutRule::beside:
        EXPECT_TRUE(isBeside);
        break;
    case CalloutRule::aboveOrBelow:
        EXPECT_TRUE(isAbove || isBelow);
        break;
    }
    if (failures() > failuresBefore) {
        std::cout << "callout (" << pill.x() << ", " << pill.y() << ", " << pill.width() << " x "
                  << pill.height() << ") beside its target (" << at.x() << ", " << at.y() << ", "
                  << at.width() << " x " << at.height() << ")\n";
    }
}

// Every callout's text lies within its pill: drawn in no more lines than its measure gave, and
// none of them wider.
void textFitsItsPill(QQuickWindow& spotlight) {
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (QString::fromLatin1(item->metaObject()->className())
                .startsWith(QStringLiteral("FirstSuggestionCalloutText")) &&
            item->isVisible() && item->parentItem()) {
            // The text sits 10 below its surface's top and keeps 10 below it.
            EXPECT_LE(item->implicitHeight(), item->parentItem()->height() - 20 + 1)
                << "a callout's text runs out of its pill";
            // Nor is a line drawn wider than the room its measure gave it.
            for (auto* line : item->childItems()) {
                EXPECT_LE(line->width(), item->width() + 1)
                    << "a callout's line runs out of its pill";
            }
        }
        for (auto* child : item->childItems()) {
            visit(child);
        }
    };
    visit(spotlight.contentItem());
}

// How the walk goes on from a moment: by the step's own action where the user has one (the
// document's continue button, a drag over the comment and the hand-off button, the real pointer
// over the task's row in the dock), else as the moment moves on by itself, else by the bar's Next.
struct Walk {
    Looker& x;
    AppHarness& app;
    std::function<void(double)> advance;
    bool handsOff = true;

    onboarding::walkthrough::FirstSuggestionOnboardingModel& tour() const {
        return *app.session().firstSuggestionOnboarding();
    }
    bool movedOn(std::optional<Moment> from, double limit) const {
        for (double spent = 0; spent < limit; spent += 0.1) {
            if (tour().moment() != from) {
                return true;
            }
            advance(0.1);
        }
        return tour().moment() != from;
    }
    void step() const {
        const auto at = tour().moment();
        auto* showMe = app.session().showMe();
        if (handsOff && at == Moment::doc) {
            // The scene plays to its end.
            if (movedOn(at, 60)) {
                return;
            }
        } else if (handsOff && at == Moment::read) {
            showMe->note().pressContinue();
            if (movedOn(at, 1)) {
                return;
            }
        } else if (handsOff && at == Moment::select) {
            if (selectAndHandOff()) {
                return;
            }
        } else if (handsOff && at == Moment::hoverRow) {
            if (hoverTheTasksRow()) {
                return;
            }
        } else if (movedOn(at, 3)) {
            return;
        }
        tour().goForward();
        movedOn(at, 3);
    }
    bool selectAndHandOff() const {
        auto* showMe = app.session().showMe();
        for (double spent = 0; spent < 5 && !showMe->note().selectable(); spent += 0.1) {
            advance(0.1);
        }
        const auto stops = showMe->note().stops();
        showMe->note().drag((stops[1] + stops[2]) / 2, stops[29]);
        showMe->note().letGo();
        if (!showMe->offered()) {
            ADD_FAILURE() << "the selected comment offered no hand-off";
            return false;
        }
        advance(0.6);
        app.session().handOff()->view().send(0);
        return movedOn(Moment::select, 5);
    }
    // What each side holds of the pointer over the dock: the display's pointer and the rail
    // window's frame, the toolkit's frame of it and the row's hover, the dock's model.
    std::string dockState(const std::string& thread) const {
        auto* dock = app.session().dock();
        std::string s = "pointer at " + [] {
            const auto p = QCursor::pos();
            return std::to_string(p.x()) + "," + std::to_string(p.y());
        }();
        auto* w = qobject_cast<QQuickWindow*>(onboarding::anchors::FirstSuggestionAnchor::window(
            onboarding::anchors::FirstSuggestionTarget::dockRow(thread)));
        if (w) {
            const auto g = w->geometry();
            const auto f = x.frameOf(std::uint32_t(w->winId()));
            const auto m = w->mask().boundingRect();
            s += "; rail window (toolkit) " + std::to_string(g.x()) + "," + std::to_string(g.y()) +
                 " " + std::to_string(g.width()) + "x" + std::to_string(g.height()) +
                 " (display) " + std::to_string(f.x()) + "," + std::to_string(f.y()) + " " +
                 std::to_string(f.width()) + "x" + std::to_string(f.height()) + " mask " +
                 std::to_string(m.x()) + "," + std::to_string(m.y()) + " " +
                 std::to_string(m.width()) + "x" + std::to_string(m.height()) +
                 (w->flags().testFlag(Qt::WindowTransparentForInput) ? " ignoring the mouse" : "");
            if (auto* row = w->contentItem()->findChild<QQuickItem*>(
                    QString::fromStdString("dockItem-" + thread))) {
                const auto r = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
                s += "; row in the window " + std::to_string(int(r.x())) + "," +
                     std::to_string(int(r.y())) + " " + std::to_string(int(r.width())) + "x" +
                     std::to_string(int(r.height())) +
                     (row->property("pointerOn").toBool() ? " hovered" : " not hovered");
            } else {
                s += "; no row item";
            }
        }
        if (dock) {
            s += "; dock: hovered \"" + dock->hoveredItemIDText().toStdString() + "\" pinned \"" +
                 dock->pinnedItemIDText().toStdString() + "\" open \"" +
                 dock->openItemIDText().toStdString() + "\" walkthrough \"" +
                 dock->walkthroughItemIDText().toStdString() + "\"" +
                 (dock->isRailHovered() ? " rail hovered" : "") +
                 (dock->isRepositioning() ? " repositioning" : "");
        }
        return s;
    }
    bool hoverTheTasksRow() const {
        const auto thread = tour().handedThreadID();
        std::optional<QRectF> row;
        for (double spent = 0; spent < 5 && thread && !row; spent += 0.1) {
            row = onboarding::anchors::FirstSuggestionAnchor::screenFrame(
                onboarding::anchors::FirstSuggestionTarget::dockRow(*thread));
            advance(0.1);
        }
        if (!row) {
            ADD_FAILURE() << "the handed-off task has no row in the dock";
            return false;
        }
        // The pointer follows the row while the rail still settles, as a user's hand would.
        QPoint at;
        // What moved meanwhile, told when no card opens: the pointer, the rail window's frame
        // and the dock's hovered item.
        std::string moves;
        double clockNow = 0;
        auto* railWindow = onboarding::anchors::FirstSuggestionAnchor::window(
            onboarding::anchors::FirstSuggestionTarget::dockRow(*thread));
        QObject probe;
        auto logFrame = [&] {
            const auto g = railWindow->geometry();
            moves += " [win " + std::to_string(g.x()) + "," + std::to_string(g.y()) + " " +
                     std::to_string(g.width()) + "x" + std::to_string(g.height()) + " at " +
                     std::to_string(int(clockNow * 1000)) + "]";
        };
        if (railWindow) {
            logFrame();
            QObject::connect(railWindow, &QWindow::xChanged, &probe, logFrame);
            QObject::connect(railWindow, &QWindow::yChanged, &probe, logFrame);
            QObject::connect(railWindow, &QWindow::widthChanged, &probe, logFrame);
            QObject::connect(railWindow, &QWindow::heightChanged, &probe, logFrame);
        }
        QObject::connect(
            app.session().dock(), &overlays::AmbientDockModel::hoveredItemIDChanged, &probe, [&] {
                moves += " [hovered '" + app.session().dock()->hoveredItemIDText().toStdString() +
                         "' at " + std::to_string(int(clockNow * 1000)) + "]";
            });
        for (double spent = 0; spent < 5 && tour().moment() == Moment::hoverRow; spent += 0.1) {
            clockNow = spent;
            if (const auto now = onboarding::anchors::FirstSuggestionAnchor::screenFrame(
                    onboarding::anchors::FirstSuggestionTarget::dockRow(*thread))) {
                row = now;
            }
            if (row->center().toPoint() != at) {
                at = row->center().toPoint();
                x.movePointer(at.x(), at.y());
                x.sync();
                moves += " [pointer to " + std::to_string(at.x()) + "," + std::to_string(at.y()) +
                         " at " + std::to_string(int(spent * 1000)) + "]";
                // The motion comes through the display server and the toolkit's reader on
                // the wall clock, which a loaded machine holds back while the session's clock
                // runs on by hand: the row is given the time to hear the pointer before the
                // clock moves on without it.
                auto* dock = app.session().dock();
                const auto id = QString::fromStdString(*thread);
                if (!spinUntil([&] { return dock->hoveredItemIDText() == id; },
                               std::chrono::seconds(10))) {
                    moves += " [no hover heard within 10 s]";
                }
            }
            advance(0.1);
        }
        EXPECT_EQ(tour().moment(), Moment::dockCard)
            << "hovering the task's row opened no card; under the pointer " << x.underPointer()
            << " (" << torvane::testing::topLevelOf(x, x.underPointer()) << "), the row's window "
            <<
            [&] {
                auto* w = onboarding::anchors::FirstSuggestionAnchor::window(
                    onboarding::anchors::FirstSuggestionTarget::dockRow(*thread));
                return w ? std::to_string(w->winId()) + " " + w->title().toStdString()
                         : std::string("none");
            }()
            << "; our windows:" <<
            [] {
                std::string all;
                for (auto* w : QGuiApplication::topLevelWindows()) {
                    if (w->isVisible()) {
                        all += " " + std::to_string(w->winId()) + " \"" + w->title().toStdString() +
                               "\"";
                    }
                }
                return all;
            }()
            << "; meanwhile (ms of the clock):" << moves << "; " << dockState(*thread);
        return tour().moment() != Moment::hoverRow;
    }
};

// Each moment of the walkthrough that a user meets, pictured in both looks, with and without a
// compositing manager, in build/screenshots/walkthrough-<moment>-<look>-<composited|solid>.png
// (a run in which the host has found nothing yet adds "-still-looking"), each callout held to its
// rule. Without a compositing manager the spotlight window is cut to what it draws: each
// callout's rounded corners are left out of the cut (they showed as black squares), its middle
// is kept. `opening` is not met: the document is up as the step begins.
std::vector<Moment> pictureTheWalkthrough(Looker& x, AppHarness& app,
                                          const std::function<void(double)>& advance,
                                          bool composited, bool handsOff = true,
                                          const QString& suffix = {}) {
    // The session's clocks: the scripts' continuous one and the one its animations (the peek
    // growing into the Home) and the dock's delays run on.
    const auto both = [&](double seconds) {
        for (double done = 0; done < seconds; done += 0.02) {
            app.harness.timers->advance(std::chrono::milliseconds(20));
            advance(0.02);
        }
    };
    const Walk walk{x, app, both, handsOff};
    auto& tour = walk.tour();
    x.movePointer(300, 300);
    x.sync();
    tour.startAfterSetup();
    auto& theme = Theme::shared();
    const auto was = theme.scheme();
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    std::vector<Moment> seen;
    int callouts = 0;
    auto picture = [&] {
        const auto moment = tour.moment();
        if (!moment || std::find(seen.begin(), seen.end(), *moment) != seen.end()) {
            return;
        }
        seen.push_back(*moment);
        const auto name = QString::fromUtf8(onboarding::walkthrough::name(*moment).data());
        SCOPED_TRACE(name.toStdString());
        // A callout that is due shows once its target's view is on screen.
        const bool due = calloutRules().count(*moment) > 0 || *moment == Moment::pointer;
        for (double spent = 0; due && spent < 3 && tour.moment() == moment; spent += 0.1) {
            const auto shown = shownSpotlight();
            if (shown.window && !shown.state->annotations().isEmpty()) {
                break;
            }
            both(0.1);
        }
        for (const auto scheme : {Theme::Scheme::light, Theme::Scheme::dark}) {
            const char* look = scheme == Theme::Scheme::dark ? "dark" : "light";
            theme.setScheme(scheme);
            both(0.5);
            if (composited) {
                // The compositing manager paints the screen after the windows' frames, on its
                // own.
                spinUntil([] { return false; }, std::chrono::milliseconds(300));
            } else {
                drawEveryShownWindow();
            }
            const auto picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            EXPECT_TRUE(picture.save(dir + "/walkthrough-" + name + "-" + look + "-" +
                                     (composited ? "composited" : "solid") + suffix + ".png"));
        }
        const auto spot = shownSpotlight();
        if (!spot.window) {
            // Without a compositing manager the spotlight shows only while it draws.
            EXPECT_TRUE(!composited && !calloutRules().count(*moment) && *moment != Moment::pointer)
                << "no spotlight shows";
            return;
        }
        // A moment that moved on meanwhile shows the next one's callout.
        if (tour.moment() == moment) {
            calloutFollowsItsRule(tour, *spot.state, *moment);
        }
        // The targets drawn where they are on screen, once a view that still moves has come to
        // rest: the window lies where its frames were reckoned from.
        std::string misdrawn;
        for (double spent = 0; spent < 2; spent += 0.1) {
            misdrawn.clear();
            const QPointF origin = QRectF(x.frameOf(std::uint32_t(spot.window->winId()))).topLeft();
            const auto& frames = spot.state->frames();
            for (auto it = frames.constBegin(); it != frames.constEnd(); ++it) {
                const auto lies = onboarding::anchors::FirstSuggestionAnchor::screenFrame(it.key());
                const QPointF drawn = it.value().topLeft() + origin;
                if (lies && (drawn - lies->topLeft()).manhattanLength() > 2) {
                    misdrawn += " " + it.key().description() + " drawn at (" +
                                std::to_string(drawn.x()) + ", " + std::to_string(drawn.y()) +
                                ") lies at (" + std::to_string(lies->x()) + ", " +
                                std::to_string(lies->y()) + ")";
                }
            }
            if (misdrawn.empty()) {
                break;
            }
            both(0.1);
        }
        EXPECT_EQ(misdrawn, "");
        textFitsItsPill(*spot.window);
        if (composited) {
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
    // The moments that follow by themselves or by the steps' own actions, then the bar's Next,
    // to the end.
    for (int step = 0; step < 24 && tour.moment(); ++step) {
        picture();
        if (tour.endsHere()) {
            break;
        }
        walk.step();
    }
    picture();
    theme.setScheme(was);
    if (tour.moment()) {
        tour.exit("test");
    }
    std::string names;
    for (auto m : seen) {
        names += std::string(onboarding::walkthrough::name(m)) + " ";
    }
    if (!composited) {
        EXPECT_GT(callouts, 0) << "no callout was placed; moments pictured: " << names;
    }
    std::cout << "moments pictured: " << names << "(" << callouts << " callouts checked)\n";
    return seen;
}

// The walk with a suggestion that the host finds: every moment after the document's opening.
void pictureEveryMoment(Looker& x, AppHarness& app, const std::function<void(double)>& advance,
                        bool composited) {
    const auto seen = pictureTheWalkthrough(x, app, advance, composited);
    for (const auto m : onboarding::walkthrough::allMoments()) {
        if (m != Moment::opening && m != Moment::allSet) {
            EXPECT_NE(std::find(seen.begin(), seen.end(), m), seen.end())
                << "not pictured: " << onboarding::walkthrough::name(m);
        }
    }
}

// The host's first suggestion, found as the session begins.
void hostFindsASuggestion(AppHarness& app) {
    app.harness.writeScenario(
        R"({"suggestions":{"firstSuggestion":"live","firstSuggestionMs":0}})");
}

} // namespace

class ShowMeWalkOnDesktop : public ShowMeOnDesktop {
protected:
    void SetUp() override {
        beforeStart = hostFindsASuggestion;
        ShowMeOnDesktop::SetUp();
    }
};

// A host that has not found anything yet: the last step still looks when Next wraps it up.
class ShowMeWalkStillLooking : public ShowMeOnDesktop {
protected:
    void SetUp() override {
        // A scenario that names no first suggestion: the host finds none and says nothing.
        beforeStart = [](AppHarness& harness) { harness.harness.writeScenario("{}"); };
        ShowMeOnDesktop::SetUp();
    }
};

TEST_F(ShowMeWalkOnDesktop, EveryMomentIsPicturedInBothLooksWithoutACompositor) {
    pictureEveryMoment(
        x, *app, [this](double s) { advance(s); }, false);
}

TEST_F(ShowMeWalkOnDesktop, EveryMomentIsPicturedInBothLooksUnderACompositor) {
    const auto compositor = startCompositor();
    ASSERT_TRUE(compositor);
    pictureEveryMoment(
        x, *app, [this](double s) { advance(s); }, true);
}

// While nothing is found yet, the last step looks, and Next wraps it up at `allSet` over the
// Home.
TEST_F(ShowMeWalkStillLooking, TheLastStepLooksThenWrapsUpPicturedWithAndWithoutACompositor) {
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composited" : "solid");
        const auto compositor = composited ? startCompositor() : std::optional<PeerApp>();
        ASSERT_EQ(compositor.has_value(), composited);
        const auto seen = pictureTheWalkthrough(
            x, *app, [this](double s) { advance(s); }, composited, false, "-still-looking");
        EXPECT_NE(std::find(seen.begin(), seen.end(), Moment::pointer), seen.end());
        EXPECT_EQ(seen.back(), Moment::allSet);
    }
}

namespace {

// The app's shown windows of a title, as the display has them.
std::vector<overlays::InteractionOverlayPanel*> shownPanels(const QString& title) {
    std::vector<overlays::InteractionOverlayPanel*> out;
    for (auto* w : QGuiApplication::topLevelWindows()) {
        auto* panel = qobject_cast<overlays::InteractionOverlayPanel*>(w);
        if (panel && panel->isVisible() && panel->title() == title) {
            out.push_back(panel);
        }
    }
    return out;
}

} // namespace

// The test desktop's screen as two displays side by side, from before the app starts.
class ShowMeOnTwoDisplays : public ShowMeOnDesktop {
protected:
    void SetUp() override {
        torvane::testing::splitDisplays();
        ASSERT_TRUE(spinUntil([] { return platform::applicationScreens().screens().size() == 2; }))
            << "the two displays never showed";
        ShowMeOnDesktop::SetUp();
    }
    void TearDown() override {
        ShowMeOnDesktop::TearDown();
        torvane::testing::joinDisplays();
    }
};

// On two displays the walkthrough shows on the display of its step's targets (the document
// opens on the pointer's display), the other display shows that the step is elsewhere, dimmed
// too where a compositing manager blends, and a press on another program there is held back
// while the moment shows and reaches it once the walkthrough has ended. Pictures in
// build/screenshots/walkthrough-two-displays-<left|right>-<solid|composited>.png.
TEST_F(ShowMeOnTwoDisplays, TheOtherDisplayShowsTheNoticeAndHoldsItsPressesBack) {
    auto* tour = app->session().firstSuggestionOnboarding();
    const QRect left(0, 0, 1280, 1600);
    const QRect right(1280, 0, 1280, 1600);
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "composited" : "solid");
        const auto compositor = composited ? startCompositor() : std::optional<PeerApp>();
        ASSERT_EQ(compositor.has_value(), composited);
        for (const bool onLeft : {true, false}) {
            SCOPED_TRACE(onLeft ? "the document on the left" : "the document on the right");
            const QRect here = onLeft ? left : right;
            const QRect other = onLeft ? right : left;
            x.movePointer(here.x() + 300, 300);
            x.sync();
            tour->startAfterSetup();
            ASSERT_NE(panel(), nullptr);
            ASSERT_TRUE(spinUntil([&] { return panel()->isExposed(); }));
            EXPECT_TRUE(here.contains(panel()->geometry())) << "on the pointer's display";
            // The select step's callout over the comment, on the document's display.
            tour->goForward();
            ASSERT_TRUE(advanceUntil([&] { return tour->moment() == Moment::select; }, 20));
            Spotlight spot;
            ASSERT_TRUE(advanceUntil(
                [&] {
                    spot = shownSpotlight();
                    return spot.window && !spot.state->annotations().isEmpty();
                },
                5))
                << "no callout showed";
            EXPECT_EQ(spot.window->geometry(), here) << "the spotlight covers the targets' display";
            const auto a = spot.state->annotations().front().toMap();
            EXPECT_TRUE(here.contains(QPoint(spot.window->x() + int(a["x"].toDouble()),
                                             spot.window->y() + int(a["y"].toDouble()))));
            const auto bars = shownPanels(QStringLiteral("Tutorial"));
            ASSERT_EQ(bars.size(), 1U);
            EXPECT_TRUE(here.contains(bars.front()->geometry())) << "the bar on the same display";
            // One backdrop a display where they dim; without a compositing manager only the
            // other display's notice, cut to its rounded surface in the display's middle.
            std::vector<overlays::InteractionOverlayPanel*> backdrops;
            const bool laidOut = advanceUntil(
                [&] {
                    backdrops = shownPanels(QStringLiteral("Walkthrough backdrop"));
                    return backdrops.size() == (composited ? 2U : 1U);
                },
                5);
            ASSERT_TRUE(laidOut) << backdrops.size() << " backdrops show";
            if (composited) {
                std::vector<QRect> frames;
                frames.reserve(backdrops.size());
                for (auto* b : backdrops) {
                    frames.push_back(b->geometry());
                }
                std::sort(frames.begin(), frames.end(),
                          [](const QRect& p, const QRect& q) { return p.x() < q.x(); });
                EXPECT_EQ(frames, (std::vector<QRect>{left, right}));
            } else {
                auto* notice = backdrops.front();
                EXPECT_EQ(notice->geometry(), other);
                const QRect cut = notice->mask().boundingRect();
                EXPECT_FALSE(cut.isEmpty());
                EXPECT_LT(cut.width(), 600) << "cut to the notice, not the display";
                EXPECT_NEAR(cut.center().x(), other.width() / 2.0, 2);
                EXPECT_NEAR(cut.center().y(), other.height() / 2.0, 2);
            }
            EXPECT_TRUE(reader.waitFor("Walkthrough backdrop", "AXStaticText",
                                       "The next step is on a different monitor"))
                << "the notice is not readable";
            advance(0.5);
            spinUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
                dir + "/walkthrough-two-displays-" + (onLeft ? "left" : "right") + "-" +
                (composited ? "composited" : "solid") + ".png"));

            // Another program's window on the other display gets no press while the moment
            // shows, and gets the next one once the walkthrough has ended.
            torvane::testing::PressCounter elsewhere(QRect(other.x() + 100, 1100, 240, 200));
            ASSERT_TRUE(spinUntil([&] { return elsewhere.mapped(); }));
            // The guard decides it on its own thread: the GUI thread (this one) does not turn
            // until the press is swallowed; a press asked of it would go on after 50 ms.
            auto* guard = dynamic_cast<platform::input::X11PointerPressGuard*>(
                platform::desktopBackends().pressGuard);
            ASSERT_NE(guard, nullptr);
            // Once the panel has worked out where presses go on since the last change.
            ASSERT_TRUE(spinUntil([&] { return guard->published() != nullptr; }));
            const int swallowed = guard->swallowed();
            const int timedOut = guard->timedOut();
            x.movePointer(other.x() + 220, 1200);
            x.click(1);
            x.sync();
            EXPECT_TRUE(torvane::testing::waitUntil([&] { return guard->swallowed() > swallowed; },
                                                    std::chrono::seconds(5)))
                << "the press was not decided while the GUI thread was busy";
            EXPECT_EQ(guard->timedOut(), timedOut);
            spinUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_EQ(elsewhere.presses(), 0) << "a press on the other display went through";
            tour->exit("test");
            ASSERT_TRUE(spinUntil([] { return !shownSpotlight().window; }));
            x.movePointer(other.x() + 220, 1200);
            x.click(1);
            x.sync();
            EXPECT_TRUE(spinUntil([&] { return elsewhere.presses() > 0; }))
                << "presses never reached the other program after the walkthrough";
            EXPECT_EQ(elsewhere.presses(), 1);
        }
    }
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
