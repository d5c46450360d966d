// The hand-off of a selection in the whole app on the test desktop, over Mousepad, against the
// stand-in host: a user past setup with the recorder on and the hand-off on drags across words
// of Mousepad's text with XTEST; the hand-off button shows beside the selection's end without
// taking the keys from Mousepad; its face pressed over the accessibility bus hands the words to
// a new chat ("chat.sendWithCurrentScreen"). A second drag, the pointer on the face (the pill
// grows, its tooltip above it) and an XTEST click on it hand those words over too. Pictures in
// build/screenshots/app-handoff-<scale>-*.png.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/insitu/handoff/InSituHandOffPanel.h"
#include "Torvane/insitu/handoff/InSituHandOffWatcher.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/dock/DockHop.h"
#include "platform/desktop/DesktopBackends.h"
#include "platform/windows/DisplayScreens.h"
#include "tests/Torvane/session/SessionTest.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using torvane::testing::PeerApp;
using torvane::testing::ScreenReader;

namespace {

using Looker = torvane::testing::DisplayLooker;
using Phase = insitu::InSituHandOffState::Phase;
using Watcher = insitu::InSituHandOffWatcher;
namespace ax = platform::ax;

constexpr const char* firstLine = "Handing these words to the agent is one press away";
constexpr const char* secondLine = "A second line with other words to send along";

QString scaleName() {
    const auto scale = qgetenv("QT_SCALE_FACTOR");
    return scale.isEmpty() ? QStringLiteral("1") : QString::fromLocal8Bit(scale);
}

// Keeps a picture of the screen around `area` (the toolkit's points) once `window` has drawn.
void keepDrawn(QQuickWindow& window, const QRect& area, const QString& name) {
    QSignalSpy swapped(&window, &QQuickWindow::frameSwapped);
    // The window itself: its root item has no contents of its own, so asking it for an update
    // asks for no frame.
    window.update();
    EXPECT_TRUE(spinUntil([&] { return swapped.count() > 0; })) << name.toStdString();
    QCoreApplication::processEvents();
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    const QRect cut = area & QGuiApplication::primaryScreen()->geometry();
    const auto image = QGuiApplication::primaryScreen()
                           ->grabWindow(0, cut.x(), cut.y(), cut.width(), cut.height())
                           .toImage();
    EXPECT_TRUE(image.save(dir + "/app-handoff-" + scaleName() + "-" + name + ".png"));
}

class HandOffOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
            // A user past setup and its walkthrough, with the hand-off on (its default).
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("onboarding.firstSuggestionV2Completed", true);
            d.session.screens = &platform::applicationScreens();
        });
        app->harness.writeScenario(R"({"recorder": {"state": "recording"}})");
        app->harness.storeSignIn("u1", true);
        QSignalSpy launched(app->delegate.get(), &AppDelegate::launched);
        app->app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(app->session().phase(), session::AppPhase::ready)
            << app->session().startupErrorText().toStdString();
        watcher = app->session().handOff();
        ASSERT_NE(watcher, nullptr);
        QObject::connect(watcher, &insitu::InSituHandOffWatcher::noted,
                         [this](const QString& what, const QString& properties) {
                             notes += (what + " " + properties + "\n").toStdString();
                         });
        ASSERT_TRUE(spinUntil([&] {
            return app->session().recording()->stateText() == "recording";
        })) << "the recorder never ran";
        ASSERT_TRUE(spinUntil([&] { return watcher->installed(); })) << "the hand-off is off";

        const auto file = dir.filePath("words.txt").toStdString();
        {
            std::ofstream out(file);
            out << firstLine << "\n" << secondLine << "\n";
        }
        editor.emplace(PeerApp::start("mousepad", {"--disable-server", file}));
        ASSERT_TRUE(spinUntil(
            [&] { return x.active() != 0 && x.pidOf(x.active()) == std::uint32_t(editor->pid()); },
            std::chrono::seconds(60)))
            << "Mousepad did not come to the front";
        editorWindow = x.active();
        ASSERT_TRUE(spinUntil(
            [&] {
                text = textArea();
                return text.has_value();
            },
            std::chrono::seconds(30)))
            << "Mousepad's text is not on the bus";
    }
    void TearDown() override {
        app.reset();
        editor.reset();
    }

    // Mousepad's focused text, once it holds the file.
    std::optional<ax::Element> textArea() const {
        return reader.offThread<std::optional<ax::Element>>([&]() -> std::optional<ax::Element> {
            const auto& bus = reader.bus();
            const auto focused = bus.copyAttributeValue(
                bus.applicationElement(ax::ProcessID(editor->pid())), "AXFocusedUIElement");
            const auto* e = focused.isOk() ? std::get_if<ax::Element>(&*focused.value) : nullptr;
            if (!e) {
                return std::nullopt;
            }
            const auto value = bus.copyAttributeValue(*e, "AXValue");
            const auto* s = value.isOk() ? std::get_if<std::string>(&*value.value) : nullptr;
            return s && s->find(firstLine) == 0 ? std::optional(*e) : std::nullopt;
        });
    }
    // One character's box in Mousepad's text, in the display's pixels.
    ax::Rect character(std::int64_t at) const {
        return reader.offThread<ax::Rect>([&] {
            const auto box = reader.bus().copyParameterizedAttributeValue(*text, "AXBoundsForRange",
                                                                          ax::Range{at, 1});
            const auto* r = box.isOk() ? std::get_if<ax::Rect>(&*box.value) : nullptr;
            return r ? *r : ax::Rect{};
        });
    }
    std::string selectedText() const {
        return reader.offThread<std::string>([&] {
            const auto s = reader.bus().copyAttributeValue(*text, "AXSelectedText");
            const auto* t = s.isOk() ? std::get_if<std::string>(&*s.value) : nullptr;
            return t ? *t : std::string();
        });
    }
    // A posted drag from the left of character `from` to the right of character `to`, sent as a
    // quick hand would make it, with nothing waited for on the way; gives the release point.
    QPoint drag(std::int64_t from, std::int64_t to) const {
        const auto a = character(from);
        const auto b = character(to);
        const QPoint press(int(a.x + 1), int(a.y + a.height / 2));
        const QPoint release(int(b.x + b.width - 1), int(b.y + b.height / 2));
        x.movePointer(press.x(), press.y());
        QCoreApplication::processEvents();
        x.fake(XCB_BUTTON_PRESS, 1);
        for (int i = 1; i <= 10; ++i) {
            x.movePointer(press.x() + (release.x() - press.x()) * i / 10,
                          press.y() + (release.y() - press.y()) * i / 10);
        }
        x.fake(XCB_BUTTON_RELEASE, 1);
        return release;
    }
    // The toolkit's point of a point in the display's pixels.
    static QPointF points(QPointF pixels) { return platform::windows::pointsFromPixels(pixels); }
    // Moves the session's hand-driven time on in steps, letting the desktop answer between them.
    void advance(double seconds) {
        for (double done = 0; done < seconds; done += 0.01) {
            app->harness.timers->advance(std::chrono::milliseconds(10));
            QCoreApplication::processEvents();
        }
    }
    insitu::InSituHandOffPanel* panel() const {
        return dynamic_cast<insitu::InSituHandOffPanel*>(watcher->surface());
    }
    bool buttonUp() const {
        return watcher->view().phase() == Phase::shown && panel() && panel()->isExposed();
    }
    std::vector<std::string> sentTexts() {
        std::vector<std::string> out;
        for (const auto& p :
             session::testing::sentParams(app->session(), "chat.sendWithCurrentScreen")) {
            const auto t = p.member("text");
            out.push_back(t && t->stringValue() ? std::string(*t->stringValue()) : "");
        }
        return out;
    }
    QRect around() const {
        return panel()->geometry().adjusted(-20, 0, 20, 0) |
               QRect(points(QPointF(character(0).x, character(0).y)).toPoint(), QSize(1, 1));
    }

    QTemporaryDir dir;
    Looker x;
    ScreenReader reader;
    std::unique_ptr<AppHarness> app;
    insitu::InSituHandOffWatcher* watcher = nullptr;
    std::string notes;
    std::optional<PeerApp> editor;
    std::uint32_t editorWindow = 0;
    std::optional<ax::Element> text;
};

} // namespace

TEST_F(HandOffOnDesktop, ADragAcrossWordsOffersTheButtonWhoseFaceHandsThemToANewChat) {
    // "these words to the agent": characters 8 to 31 of the first line.
    const std::string words = "these words to the agent";
    const auto from = std::int64_t(std::string(firstLine).find(words));
    const std::int64_t to = from + std::int64_t(words.size()) - 1;
    const QPoint letGo = drag(from, to);
    ASSERT_TRUE(spinUntil([&] { return selectedText() == words; }))
        << "Mousepad selected \"" << selectedText() << "\"";
    ASSERT_TRUE(spinUntil([&] { return buttonUp(); }, std::chrono::seconds(10)))
        << "no button; notes:\n"
        << notes;
    EXPECT_NE(notes.find("hand-off: selected"), std::string::npos) << notes;
    ASSERT_TRUE(watcher->selection());
    EXPECT_EQ(watcher->selection()->text, words);
    EXPECT_FALSE(watcher->selection()->readOnly) << "Mousepad's text is editable";

    // Beside the end of the selection: 24 points right of its last character's right edge, on
    // its middle, the pill growing right; the panel's face lies there.
    const auto last = character(to);
    const QPointF end = points(QPointF(last.x + last.width, last.y + last.height / 2));
    EXPECT_NEAR(watcher->button().x(), end.x() + 24, 2) << "release at " << letGo.x();
    EXPECT_NEAR(watcher->button().y(), end.y(), 2);
    EXPECT_FALSE(watcher->view().growsLeft());
    // Drawn there, also where the window is kept inside the screen.
    auto* drawnFace = panel()->view()->findChild<QQuickItem*>(QStringLiteral("handOffFace"));
    ASSERT_NE(drawnFace, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        const QPointF c = drawnFace->mapToGlobal(QPointF(14, 14));
        return std::abs(c.x() - watcher->button().x()) <= 1 &&
               std::abs(c.y() - watcher->button().y()) <= 1;
    })) << "the face is drawn at "
        << drawnFace->mapToGlobal(QPointF(14, 14)).x() << ","
        << drawnFace->mapToGlobal(QPointF(14, 14)).y() << ", not at " << watcher->button().x()
        << "," << watcher->button().y();
    EXPECT_EQ(x.active(), editorWindow) << "the button takes no keys";
    keepDrawn(*panel(), around(), "offered");

    // The face, named over the bus, pressed there: the words go to a new chat.
    const auto face = reader.waitFor("Send to Torvane", "AXButton", "Send to Torvane");
    ASSERT_TRUE(face) << "the face is not on the bus";
    ASSERT_EQ(reader.act(*face, "AXPress"), ax::AXError::success);
    ASSERT_TRUE(spinUntil([&] { return !sentTexts().empty(); })) << notes;
    EXPECT_NE(sentTexts().front().find("\u201C" + words + "\u201D"), std::string::npos)
        << sentTexts().front();
    EXPECT_NE(notes.find("hand-off: handed"), std::string::npos) << notes;
    EXPECT_EQ(x.active(), editorWindow);
    // The pill collapses into the dock's dot on the session's hand-driven clock.
    EXPECT_TRUE(spinUntil([&] {
        advance(0.02);
        return watcher->view().phase() == Phase::hidden && !watcher->collapse().hasID() &&
               !app->session().dockHop()->isBusy();
    })) << notes;

    // Another drag, over the second line; the pointer on the face grows the pill, whose tooltip
    // rises above the face inside the window's cut; an XTEST click on the face hands it over.
    const std::string more = "other words";
    const std::int64_t second = std::int64_t(std::string(firstLine).size()) + 1;
    const std::int64_t at = second + std::int64_t(std::string(secondLine).find(more));
    drag(at, at + std::int64_t(more.size()) - 1);
    ASSERT_TRUE(spinUntil([&] { return selectedText() == more; }))
        << "Mousepad selected \"" << selectedText() << "\"";
    ASSERT_TRUE(spinUntil([&] { return buttonUp(); }, std::chrono::seconds(10)))
        << "no second button: phase " << int(watcher->phase()) << ", view "
        << int(watcher->view().phase()) << ", window " << (panel() && panel()->isVisible())
        << (panel() && panel()->isExposed()) << "; notes:\n"
        << notes;
    // The pill grows when the pointer comes onto the face, not at a first look that finds it
    // there: on, off (each seen by the watcher's look at the pointer), then on again.
    const QPointF faceAt = platform::windows::pixelsFromPoints(watcher->button());
    const auto onFace = [&] {
        return watcher->view().hovered() == insitu::InSituHandOffState::Part::face;
    };
    x.movePointer(int(faceAt.x()), int(faceAt.y()));
    ASSERT_TRUE(spinUntil(onFace));
    x.movePointer(int(faceAt.x()), int(faceAt.y() + 60));
    ASSERT_TRUE(spinUntil([&] { return !onFace(); }));
    x.movePointer(int(faceAt.x()), int(faceAt.y()));
    ASSERT_TRUE(spinUntil([&] {
        return watcher->view().phase() == Phase::expanded &&
               watcher->view().hovered() == insitu::InSituHandOffState::Part::face;
    })) << "the pill did not grow under the pointer; notes:\n"
        << notes;
    auto* tooltip = panel()->view()->findChild<QQuickItem*>(QStringLiteral("handOffTooltip"));
    ASSERT_NE(tooltip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return tooltip->isVisible(); }));
    const QRectF bubble = tooltip->mapRectToScene(tooltip->boundingRect());
    const QPointF shown = tooltip->mapToGlobal(tooltip->boundingRect().center());
    EXPECT_LT(shown.y() + bubble.height() / 2, watcher->button().y() - 14) << "above the face";
    EXPECT_NEAR(shown.x(), watcher->button().x(), 1);
    if (!panel()->translucent()) {
        EXPECT_TRUE(panel()->mask().contains(bubble.center().toPoint()))
            << "the tooltip is cut away";
    }
    EXPECT_EQ(x.active(), editorWindow) << "a grown pill takes no keys until its field is entered";
    keepDrawn(*panel(), around().adjusted(0, -10, 0, 0), "tooltip");
    x.click(1);
    ASSERT_TRUE(spinUntil([&] { return sentTexts().size() == 2; })) << notes;
    EXPECT_NE(sentTexts().back().find("\u201C" + more + "\u201D"), std::string::npos)
        << sentTexts().back();
    EXPECT_TRUE(spinUntil([&] {
        advance(0.02);
        return watcher->view().phase() == Phase::hidden && !watcher->collapse().hasID();
    })) << notes;
    EXPECT_TRUE(spinUntil([&] { return x.active() == editorWindow; }))
        << "Mousepad did not keep the keys";
}

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
