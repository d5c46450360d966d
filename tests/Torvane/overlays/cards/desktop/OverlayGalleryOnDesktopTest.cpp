// The overlay gallery on the test desktop: every card of gallery/ in a real overlay panel over
// another app (zenity), at card zoom 1 and 1.5, each panel sized from its card's height reports
// as a host sizes it. Read and pressed through our AT-SPI backend: every control the card names
// is on the bus, every button has a name and a press action, and pressing each enabled one acts
// on the card. A click with XTEST acts without taking the focus from the app underneath, and a
// drag of a card's strip moves its panel. Screenshots: build/screenshots/overlays-gallery-*.png.

#include "Torvane/kit/AppStyle.h"
#include "Torvane/overlays/cards/InteractionOverlayPanel.h"
#include "Torvane/shell/ControlAccessible.h"
#include "platform/windows/ActiveWindowMonitor.h"
#include "platform/windows/OverlayWindows.h"
#include "tests/desktop/PeerApp.h"
#include "tests/desktop/ScreenReader.h"
#include "tests/desktop/ScreenTree.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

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
using torvane::testing::Heard;
using torvane::testing::ScreenReader;
using torvane::testing::waitUntil;

namespace {

// Another program's look at the display and its hand on the pointer.
struct Onlooker {
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
    ~Onlooker() { xcb_disconnect(conn); }

    std::uint32_t active() const {
        auto* a = xcb_intern_atom_reply(conn, xcb_intern_atom(conn, 0, 18, "_NET_ACTIVE_WINDOW"),
                                        nullptr);
        auto* r = xcb_get_property_reply(
            conn, xcb_get_property(conn, 0, root, a ? a->atom : 0, XCB_ATOM_WINDOW, 0, 1), nullptr);
        std::uint32_t out = 0;
        if (r && xcb_get_property_value_length(r) == 4) {
            std::memcpy(&out, xcb_get_property_value(r), 4);
        }
        free(r);
        free(a);
        return out;
    }
    void sync() const { free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr)); }
    void moveTo(QPoint p) const {
        xcb_test_fake_input(conn, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(p.x()),
                            std::int16_t(p.y()), 0);
        xcb_flush(conn);
        sync();
    }
    void button(bool down) const {
        xcb_test_fake_input(conn, down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME,
                            root, 0, 0, 0);
        xcb_flush(conn);
        sync();
    }
};

bool spinUntil(const std::function<bool()>& condition) {
    return waitUntil([&] {
        QCoreApplication::processEvents();
        return condition();
    });
}

// One card of the gallery in its panel.
struct Shown {
    QString name;
    double zoom = 1;
    std::unique_ptr<InteractionOverlayPanel> panel;
    QQuickItem* card = nullptr;
    std::string title() const {
        return QStringLiteral("Overlay gallery: %1 at %2").arg(name).arg(zoom).toStdString();
    }
    QStringList log() const { return card->property("log").toStringList(); }
    QPoint centreOf(const char* objectName) const {
        auto* item = card->findChild<QQuickItem*>(objectName);
        if (!item) {
            ADD_FAILURE() << "no " << objectName;
            return {};
        }
        return item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
};

// Resizes its panel to each height its card reports, as a host does.
class PanelFitter : public QObject {
    Q_OBJECT
public:
    explicit PanelFitter(InteractionOverlayPanel* panel)
        : QObject(panel)
        , panel_(panel) {}
public slots:
    void fit(double height) {
        if (height > 0) {
            panel_->resize(panel_->width(), int(std::ceil(height)));
        }
    }

private:
    InteractionOverlayPanel* panel_;
};

class Gallery {
public:
    Gallery() { engine_.addImportPath(QStringLiteral(":/qt/qml")); }

    static QStringList files() {
        return QDir(QStringLiteral(TORVANE_OVERLAY_GALLERY))
            .entryList({"*.qml"}, QDir::Files, QDir::Name);
    }

    // The card of `file` at `zoom` in a panel at `at`, its height taken from its reports.
    std::unique_ptr<Shown> show(const QString& file, double zoom, QPoint at) {
        auto shown = std::make_unique<Shown>();
        shown->name = QFileInfo(file).baseName().mid(7); // after "Gallery"
        shown->zoom = zoom;
        shown->panel = std::make_unique<InteractionOverlayPanel>(
            InteractionOverlayPanel::Dependencies{&windows_, &active_, nullptr, nullptr});
        auto* panel = shown->panel.get();
        panel->setTitle(QString::fromStdString(shown->title()));
        QQmlComponent component(
            &engine_,
            QUrl::fromLocalFile(QDir(QStringLiteral(TORVANE_OVERLAY_GALLERY)).filePath(file)));
        auto* made = component.createWithInitialProperties({{"zoom", zoom}});
        EXPECT_TRUE(made) << component.errorString().toStdString();
        shown->card = qobject_cast<QQuickItem*>(made);
        if (!shown->card) {
            return shown;
        }
        shown->card->setParent(panel->contentItem());
        shown->card->setParentItem(panel->contentItem());
        // As a host does: the panel follows the card's reported height.
        panel->setGeometry(at.x(), at.y(), int(std::ceil(shown->card->implicitWidth())),
                           int(std::ceil(std::max(1.0, shown->card->implicitHeight()))));
        QObject::connect(
            shown->card, &QQuickItem::implicitWidthChanged, panel, [panel, shown = shown.get()] {
                panel->resize(int(std::ceil(shown->card->implicitWidth())), panel->height());
            });
        reportTo(shown->card, panel);
        panel->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel));
        return shown;
    }

private:
    // Resizes `panel` on every height the card reports.
    static void reportTo(QQuickItem* card, InteractionOverlayPanel* panel) {
        const auto* meta = card->metaObject();
        const int signal = meta->indexOfSignal("heightReported(double)");
        ASSERT_GE(signal, 0);
        auto* fitter = new PanelFitter(panel);
        QObject::connect(
            card, meta->method(signal), fitter,
            fitter->metaObject()->method(fitter->metaObject()->indexOfSlot("fit(double)")));
        fitter->fit(card->property("reportedHeight").toDouble());
    }

private:
    QQmlEngine engine_;
    platform::windows::X11OverlayWindows windows_;
    platform::windows::X11ActiveWindowMonitor active_;
};

// The screen's part that holds every panel, with a margin.
QImage shot(const std::vector<std::unique_ptr<Shown>>& shown) {
    QRect all;
    for (const auto& s : shown) {
        all = all.united(s->panel->geometry());
    }
    all.adjust(-20, -20, 20, 20);
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, all.x(), all.y(), all.width(), all.height())
        .toImage();
}

} // namespace

TEST(OverlayGalleryOnDesktop, EveryCardIsNamedPressableAndDrawnAtBothZooms) {
    const auto files = Gallery::files();
    ASSERT_GE(files.size(), 5) << TORVANE_OVERLAY_GALLERY;

    // The user's app, underneath and active.
    Onlooker display;
    const auto before = display.active();
    auto zenity = torvane::testing::PeerApp::start("zenity", {"--info", "--title", "The user's app",
                                                              "--text", "Working here", "--width",
                                                              "1600", "--height", "1200"});
    ASSERT_TRUE(spinUntil([&] { return display.active() != 0 && display.active() != before; }))
        << "zenity never became active";
    const auto user = display.active();

    Gallery gallery;
    ScreenReader reader;
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);

    for (double zoom : {1.0, 1.5}) {
        SCOPED_TRACE(zoom);
        std::vector<std::unique_ptr<Shown>> shown;
        int column = 0, rowTop = 60, rowHeight = 0;
        for (const auto& file : files) {
            const int width = int(std::ceil(346 * zoom));
            if (column == 3) {
                column = 0;
                rowTop += rowHeight + 30;
                rowHeight = 0;
            }
            shown.push_back(gallery.show(file, zoom, {80 + column * (width + 30), rowTop}));
            ASSERT_TRUE(shown.back()->card) << file.toStdString();
            // Panels fit their cards: 340 + 3 on each side, wide.
            EXPECT_EQ(shown.back()->panel->width(), width);
            ASSERT_TRUE(spinUntil([&] {
                return std::abs(shown.back()->panel->height() -
                                std::ceil(shown.back()->card->implicitHeight())) < 1;
            })) << file.toStdString();
            rowHeight = std::max(rowHeight, shown.back()->panel->height());
            ++column;
        }
        EXPECT_EQ(display.active(), user) << "showing the cards took the focus";
        // No compositor draws the test desktop: each panel is cut to its card's rounded shape.
        for (const auto& s : shown) {
            EXPECT_FALSE(s->panel->translucent());
            EXPECT_TRUE(spinUntil([&] {
                return s->panel->mask() == InteractionOverlayPanel::roundedRegion(
                                               QRect(QPoint(0, 0), s->panel->size()), 13 * zoom);
            })) << s->title();
        }

        for (const auto& s : shown) {
            SCOPED_TRACE(s->title());
            // Every control the card names, on the bus.
            const auto expected = s->card->property("expected").toStringList();
            const auto hears = [&](const std::vector<Heard>& heard, const QString& name) {
                return std::any_of(heard.begin(), heard.end(), [&](const Heard& e) {
                    return e.name == name.toStdString() && e.has("showing");
                });
            };
            std::vector<Heard> heard;
            waitUntil([&] {
                heard = reader.elements(s->title());
                return std::all_of(expected.begin(), expected.end(),
                                   [&](const QString& name) { return hears(heard, name); });
            });
            for (const auto& name : expected) {
                EXPECT_TRUE(hears(heard, name)) << "no " << name.toStdString();
            }
            torvane::testing::walkScreen(reader, s->panel.get());
            // A rating says which one is chosen as a checked state (the reply's card is rated
            // useful), and its press rates.
            for (const auto& one : {std::pair{std::string("Useful result"), true},
                                    std::pair{std::string("Not useful"), false}}) {
                const std::string name = one.first;
                const bool chosen = one.second;
                const auto rating = std::find_if(heard.begin(), heard.end(), [&](const Heard& e) {
                    return e.name == name && e.has("showing");
                });
                if (rating == heard.end()) {
                    continue;
                }
                EXPECT_EQ(rating->has("checked"), chosen) << name << " " << rating->role;
                const auto logged = s->log().size();
                EXPECT_EQ(reader.act(*rating, "AXPress"), platform::ax::AXError::success);
                EXPECT_TRUE(spinUntil([&] { return s->log().size() == logged + 1; }))
                    << name << " did not rate";
                EXPECT_TRUE(
                    reader.waitFor(s->title(), rating->role, name,
                                   [&](const Heard& e) { return e.has("checked") == chosen; }))
                    << "the press left " << name << " checked by its own toggle";
            }
            // Every button named, with a press that acts while it is enabled.
            for (const auto& e : heard) {
                if (e.role != "AXButton" || !e.has("showing")) {
                    continue;
                }
                EXPECT_FALSE(e.name.empty()) << "a button without a name";
                EXPECT_NE(std::find(e.actions.begin(), e.actions.end(), "AXPress"), e.actions.end())
                    << e.name;
                const auto logged = s->log().size();
                EXPECT_EQ(reader.act(e, "AXPress"), platform::ax::AXError::success) << e.name;
                if (e.enabled) {
                    EXPECT_TRUE(spinUntil([&] { return s->log().size() == logged + 1; }))
                        << e.name << " did nothing";
                } else {
                    QCoreApplication::processEvents();
                    EXPECT_EQ(s->log().size(), logged) << e.name << " acted while disabled";
                }
            }
        }
        // While a run starts its button reports itself disabled.
        for (const auto& s : shown) {
            if (s->name == "Running") {
                EXPECT_TRUE(reader.waitFor(s->title(), "AXButton", "Run suggestion",
                                           [](const Heard& e) { return !e.enabled; }));
            }
        }
        EXPECT_EQ(display.active(), user) << "pressing over the bus took the focus";

        const auto image = shot(shown);
        EXPECT_TRUE(image.save(dir + QStringLiteral("/overlays-gallery-%1.png").arg(zoom)));
    }
}

TEST(OverlayGalleryOnDesktop, AClickActsWithoutTheFocusAndTheStripMovesThePanel) {
    Onlooker display;
    const auto before = display.active();
    auto zenity = torvane::testing::PeerApp::start(
        "zenity", {"--info", "--title", "The user's app", "--text", "Working here"});
    ASSERT_TRUE(spinUntil([&] { return display.active() != 0 && display.active() != before; }));
    const auto user = display.active();

    Gallery gallery;
    auto shown = gallery.show("GallerySuggestion.qml", 1, {900, 500});
    ASSERT_TRUE(shown->card);

    display.moveTo(shown->centreOf("overlayRunSuggestion"));
    display.button(true);
    display.button(false);
    EXPECT_TRUE(spinUntil([&] { return shown->log() == QStringList{"run"}; })) << "the click";
    EXPECT_EQ(display.active(), user);

    // A drag of the strip: the panel follows the pointer by as much as it moved.
    const QPoint origin = shown->panel->position();
    const QPoint from = shown->centreOf("overlayDragStrip");
    display.moveTo(from);
    display.button(true);
    // Each step handled before the next, as a hand moves.
    for (int step = 1; step <= 10; ++step) {
        display.moveTo(from + QPoint(6 * step, 4 * step));
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    EXPECT_TRUE(spinUntil([&] { return shown->panel->position() == origin + QPoint(60, 40); }))
        << "at " << shown->panel->position().x() << "," << shown->panel->position().y()
        << (shown->panel->isMoving() ? ", moving" : ", never moved");
    display.button(false);
    EXPECT_TRUE(spinUntil([&] { return !shown->panel->isMoving(); }));
    EXPECT_EQ(shown->log(), QStringList{"run"}) << "the drag reached no control";
    EXPECT_EQ(display.active(), user);
}

TEST(OverlayGalleryOnDesktop, UnderACompositorTheCardIsTranslucentAndUncut) {
    Onlooker display;
    auto zenity = torvane::testing::PeerApp::start("zenity", {"--info", "--title", "The user's app",
                                                              "--text", "Working here", "--width",
                                                              "900", "--height", "700"});
    platform::windows::X11OverlayWindows windows;
    auto compositor = torvane::testing::PeerApp::start("xcompmgr");
    ASSERT_TRUE(spinUntil([&] { return windows.composited(); })) << "xcompmgr never composited";

    Gallery gallery;
    auto shown = gallery.show("GalleryResult.qml", 1, {120, 120});
    ASSERT_TRUE(shown->card);
    EXPECT_TRUE(shown->panel->translucent());
    EXPECT_TRUE(shown->panel->mask().isEmpty());

    // The card is drawn (its dark surface inside), and what is under its corner shows through
    // the corner: the corner's pixel is the one beside it, outside the panel.
    const QRect area(shown->panel->position() - QPoint(20, 20), QSize(400, 200));
    const QPoint corner(20, 20), beside(10, 10), inside(60, 60);
    // The minimize disc's middle: 3 + 4 + 12 across and 3 + 5 + 9 down.
    const QPoint disc(20 + 19, 20 + 17);
    QImage image;
    EXPECT_TRUE(spinUntil([&] {
        image = QGuiApplication::primaryScreen()
                    ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                    .toImage();
        return !image.isNull() && image.pixelColor(inside) != image.pixelColor(beside) &&
               image.pixelColor(corner) == image.pixelColor(beside);
    })) << "inside "
        << image.pixelColor(inside).name().toStdString() << ", corner "
        << image.pixelColor(corner).name().toStdString() << ", beside "
        << image.pixelColor(beside).name().toStdString();
    const auto dir = QString::fromLocal8Bit(qgetenv("TORVANE_BINARY_DIR")) + "/screenshots";
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QStringLiteral("/overlays-gallery-composited.png")));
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

#include "OverlayGalleryOnDesktopTest.moc"
