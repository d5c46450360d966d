// The Home of the real app at the screen's scale (QT_SCALE_FACTOR: one run each at 1, 1.5 and
// 2), as the X server shows it: pictures of the Home with its symbol icons (sidebar, header,
// rows, composer) and of the new-chat draft before and after a thread opens beside it, and the
// draft's first line where a reader expects it, at the top left of its box, both times; the
// keyboard's focus ring; and the paused notice above the day's heading, not over it. The app
// runs in this process on the session's harness and the stand-in host. Pictures in
// build/screenshots/scale-<scale>-*.png.

#include "Torvane/capture/RecordingModel.h"
#include "Torvane/home/data/HomeModel.h"
#include "Torvane/kit/AppStyle.h"
#include "Torvane/kit/Theme.h"
#include "tests/Torvane/shell/AppHarness.h"
#include "tests/desktop/DisplayLooker.h"
#include "tests/desktop/PeerApp.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <X11/keysym.h>
#include <boost/json.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

Q_IMPORT_QML_PLUGIN(Torvane_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Torvane_Onboarding_AnchorsPlugin)

using namespace torvane;
using namespace torvane::shell;
using namespace torvane::shell::testing;
using session::AppPhase;

namespace {

std::string chat(const std::string& id, const std::string& title, const std::string& text) {
    const std::string at = "2026-01-01T09:00:00Z";
    return R"({"id": ")" + id + R"(", "title": ")" + title + R"(", "createdAt": ")" + at +
           R"(", "updatedAt": ")" + at +
           R"(", "engagements": [], "entries": [], "isUnread": false, "textedAt": [], )" +
           R"("messages": [{"id": ")" + id + R"(-m1", "role": "user", "text": )" +
           boost::json::serialize(boost::json::value(text)) + R"(, "createdAt": ")" + at +
           R"(", "capturedLocalTime": "09:00"}]})";
}

QString scaleName(qreal ratio) {
    return QString::number(ratio);
}

class ScaleOnDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        a = std::make_unique<AppHarness>([](AppDelegate::Dependencies& d) {
            d.defaults->set("hasCompletedOnboarding", true);
            d.defaults->set("onboarding.firstSuggestionV2Completed", true);
        });
        a->harness.writeScenario(R"({"chat": {"agent": false, "chats": [)" +
                                 chat("c1", "Draft the weekly update", "Draft the weekly update") +
                                 ", " + chat("c2", "Book the room for Thursday", "Book the room") +
                                 "]}}");
        a->harness.storeSignIn("u1", true);
        QSignalSpy launched(a->delegate.get(), &AppDelegate::launched);
        a->app->start({}, false);
        ASSERT_TRUE(spinUntil([&] { return launched.count() == 1; }));
        ASSERT_EQ(a->session().phase(), AppPhase::ready);
        a->probe().setRuntimeConnected(true);
        a->session().home()->setShowsDock(false);
        a->app->show("main");
        ASSERT_TRUE(spinUntil([&] { return window()->isExposed(); }));
        ASSERT_TRUE(spinUntil([&] { return !a->session().home()->items().empty(); }))
            << "the host's chats never arrived";
    }
    void TearDown() override {
        if (a) {
            a->app->quit();
            EXPECT_TRUE(spinUntil([&] { return a->exits == 1; }));
        }
    }
    QQuickWindow* window() { return a->app->window("main"); }
    // Waits until the window has drawn the same picture for a while; the picture from the X
    // server.
    QImage settled() {
        QImage last;
        QImage now;
        int same = 0;
        spinUntil([&] {
            now = window()->screen()->grabWindow(window()->winId()).toImage();
            same = !now.isNull() && now == last ? same + 1 : 0;
            last = now;
            return same >= 5;
        });
        return now;
    }
    void picture(const QString& name) {
        const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
        QDir().mkpath(dir);
        EXPECT_TRUE(settled().save(dir + "/scale-" +
                                   scaleName(window()->effectiveDevicePixelRatio()) + "-" + name +
                                   ".png"));
    }
    // Where the draft's first character lies in its box, less the box's paddings: (0, 0) is
    // where a reader looks for it.
    QPointF firstCharacterInItsBox() {
        auto* box = a->item("main", "composerTextArea");
        auto* editor = a->item("main", "composerEditor");
        EXPECT_TRUE(box && editor);
        if (!box || !editor) {
            return {};
        }
        QRectF at;
        QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, at),
                                  Q_ARG(int, 0));
        const QPointF inBox = editor->mapToItem(box, at.topLeft());
        return inBox - QPointF(box->property("leftPadding").toReal() +
                                   editor->property("leftPadding").toReal(),
                               box->property("topPadding").toReal());
    }

    std::unique_ptr<AppHarness> a;
};

// The draft stays at the top left of its box when a thread opens beside the log, and the Home's
// pictures show its icons whole at this scale.
TEST_F(ScaleOnDesktop, TheDraftStaysAtTheTopLeftOfItsBoxWhenAThreadOpens) {
    picture("home");
    a->session().home()->setProperty(
        "draft", QStringLiteral("Compare the prices of three laptops under a thousand and list "
                                "them by weight"));
    ASSERT_TRUE(spinUntil([&] {
        auto* editor = a->item("main", "composerEditor");
        return editor && !editor->property("text").toString().isEmpty();
    }));
    // The user goes on typing at its end, from the keyboard: the caret, which the box keeps in
    // sight, at the last line.
    auto* w = window();
    ASSERT_TRUE(spinUntil([&] {
        if (!w->isActive()) {
            w->requestActivate();
        }
        return w->isActive();
    }));
    auto* editor = a->item("main", "composerEditor");
    editor->forceActiveFocus();
    const torvane::testing::DisplayLooker x;
    x.tap(XK_End);
    for (const auto key : {XK_space, XK_n, XK_o, XK_w}) {
        x.tap(key);
    }
    ASSERT_TRUE(spinUntil([&] { return editor->property("text").toString().endsWith("now"); }));
    settled();
    const QPointF before = firstCharacterInItsBox();
    EXPECT_LE(std::abs(before.x()), 1.5);
    EXPECT_LE(std::abs(before.y()), 1.5);
    picture("draft");

    a->session().home()->openThreadOf(QStringLiteral("c1"));
    ASSERT_TRUE(spinUntil([&] { return a->session().home()->showsThread(); }));
    settled();
    const QPointF after = firstCharacterInItsBox();
    EXPECT_LE(std::abs(after.x()), 1.5) << "the draft moved " << after.x() << " across";
    EXPECT_LE(std::abs(after.y()), 1.5) << "the draft moved " << after.y() << " down";
    picture("draft-thread-open");
}

// The keyboard's ring as the X server shows it at this scale: Tab takes the keyboard to the
// sidebar's "All chats", whose ring (the accent's outline) is drawn whole on every side of the
// row. Picture scale-<scale>-focus-ring.png.
TEST_F(ScaleOnDesktop, TheKeyboardsFocusRingIsDrawnWholeOnEverySide) {
    auto* w = window();
    ASSERT_TRUE(spinUntil([&] {
        if (!w->isActive()) {
            w->requestActivate();
        }
        return w->isActive();
    }));
    const torvane::testing::DisplayLooker x;
    const auto focusedName = [&] {
        auto* item = w->activeFocusItem();
        auto* iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QString();
    };
    // One Tab at a time, each seen to move the keyboard before the next.
    for (int i = 0; i < 80 && focusedName() != QLatin1String("All chats"); ++i) {
        const auto* before = w->activeFocusItem();
        x.tap(XK_Tab);
        spinUntil([&] { return w->activeFocusItem() != before; }, std::chrono::seconds(2));
    }
    ASSERT_EQ(focusedName(), QStringLiteral("All chats")) << "Tab never reached the sidebar";
    auto* row = w->activeFocusItem();
    const QImage shown = settled();
    const qreal ratio = w->effectiveDevicePixelRatio();
    const QRect box =
        QRectF(row->mapToScene(QPointF(0, 0)) * ratio, row->size() * ratio).toAlignedRect();
    const QColor accent = messages::Theme::shared().accent();
    const auto ringAt = [&](QPoint from, QPoint step) {
        // Within the ring's two points inward from the edge, one device pixel is the accent.
        for (int i = 0; i < int(std::ceil(3 * ratio)); ++i) {
            const QColor c = shown.pixelColor(from + step * i);
            if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                    std::abs(c.blue() - accent.blue()) <
                40) {
                return true;
            }
        }
        return false;
    };
    const QPoint middle = box.center();
    EXPECT_TRUE(ringAt({box.left(), middle.y()}, {1, 0})) << "no ring at the row's left";
    EXPECT_TRUE(ringAt({box.right(), middle.y()}, {-1, 0})) << "no ring at the row's right";
    EXPECT_TRUE(ringAt({middle.x(), box.top()}, {0, 1})) << "no ring at the row's top";
    EXPECT_TRUE(ringAt({middle.x(), box.bottom()}, {0, -1})) << "no ring at the row's bottom";
    picture("focus-ring");
}

// While screen observation is paused, its notice at the top of the log takes its own room at
// this scale: the log, with its day's heading, starts under it, and no part of the heading (its
// title, its detail, its day arrows) lies under the notice. Picture
// scale-<scale>-paused-notice.png.
TEST_F(ScaleOnDesktop, ThePausedNoticeLiesAboveTheDaysHeadingNotOverIt) {
    auto& recording = *a->session().recording();
    auto loading = recording.load();
    ASSERT_TRUE(spinUntil([&] { return recording.hasSnapshot(); }));
    if (!recording.isPaused()) {
        auto pausing = recording.pause();
        ASSERT_TRUE(spinUntil([&] { return recording.isPaused(); }));
    }
    QQuickItem* notice = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        notice = a->item("main", "pausedNotice");
        return notice && notice->isVisible() && notice->height() > 0;
    })) << "the paused notice never showed";
    auto* list = a->item("main", "homeLogList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(spinUntil([&] {
        auto* title = a->item("main", "homeLogHeadingTitle");
        return title && title->isVisible();
    })) << "the log shows no day's heading";
    settled();
    const auto onScene = [](const QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    };
    const QRectF shown = onScene(notice);
    EXPECT_LE(shown.bottom(), onScene(list).top() + 0.5)
        << "the notice reaches " << shown.bottom() - onScene(list).top() << " into the log";
    int parts = 0;
    for (const auto* name :
         {"homeLogHeadingTitle", "homeLogHeadingDetail", "homeLogPreviousDay", "homeLogNextDay"}) {
        for (auto* part : window()->findChildren<QQuickItem*>(name)) {
            if (!part->isVisible() || part->width() <= 0) {
                continue;
            }
            ++parts;
            EXPECT_FALSE(shown.intersects(onScene(part))) << "the notice lies over " << name;
        }
    }
    EXPECT_GT(parts, 0);
    picture("paused-notice");
}

} // namespace

int main(int argc, char** argv) {
    // Drawn as the app draws its views, in software: an OpenGL context would load Mesa's driver,
    // whose leftover block the leak check reports once the driver is unloaded.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    torvane::messages::useAppStyle();
    QApplication app(argc, argv);
    return torvane::testing::runDesktopTests(argc, argv);
}
