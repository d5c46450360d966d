// A symbol laid again on whole screen pixels when an ancestor moves it off the grid: the move
// asks for the frame that shows it, and that frame, which lays it, asks for no other (an empty
// frame after every frame of a moving label doubled what the app drew while anything moved),
// whichever ancestor changes and however; the icons under one ancestor share its connections.
// A symbol's tint is the fill a painter would make, to the pixel.

#include "Torvane/kit/SymbolImage.h"

#include "Torvane/kit/AppIcons.h"

#include <QIcon>
#include <QPainter>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using torvane::messages::SymbolImage;

namespace {

// An ancestor that tells how many follow its moves.
struct Ancestor : QQuickItem {
    using QQuickItem::QQuickItem;
    int followers() const { return receivers(SIGNAL(xChanged())); }
};

// A window drawn by hand through the software scene graph (it needs no graphics device of its
// own), counting the frames it is asked for, with an icon in a holder under an outer ancestor.
struct IconScene {
    IconScene() {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        window = std::make_unique<QQuickWindow>(&control);
        window->resize(120, 80);
        outer = new Ancestor(window->contentItem());
        holder = new Ancestor(outer);
        holder->setSize(QSizeF(40, 40));
        // Placed as QML places it, once made: the icon hears of its window.
        icon = new SymbolImage;
        icon->setParent(holder);
        icon->setParentItem(holder);
        icon->setName(QStringLiteral("circle"));
        icon->setColor(Qt::white);
        icon->setSize(QSizeF(16, 16));
        QObject::connect(&control, &QQuickRenderControl::sceneChanged, [this] { ++asked; });
        QObject::connect(&control, &QQuickRenderControl::renderRequested, [this] { ++asked; });
    }
    void frame() {
        control.polishItems();
        control.beginFrame();
        control.sync();
        control.render();
        control.endFrame();
    }
    QQuickRenderControl control;
    std::unique_ptr<QQuickWindow> window;
    Ancestor* outer = nullptr;
    Ancestor* holder = nullptr;
    SymbolImage* icon = nullptr;
    int asked = 0;
};

} // namespace

TEST(SymbolImage, AnAncestorsMoveIsLaidInTheFrameThatShowsItWhichAsksForNoOther) {
    IconScene scene;
    auto& asked = scene.asked;
    scene.frame();
    // Each place lies elsewhere off the pixel grid than the one before; the last on it.
    for (const double x : {10.5, 20.25, 20.75, 31.0}) {
        const int before = asked;
        scene.holder->setX(x);
        EXPECT_GT(asked, before) << "the move to " << x << " asked for no frame";
        const int moved = asked;
        scene.frame();
        EXPECT_EQ(asked, moved) << "the frame that showed the move to " << x
                                << " asked for another";
    }
}

// A hidden icon follows no ancestor (a long list's rows hold many icons shown only on hover), and
// once shown again where an ancestor moved it meanwhile, it is laid anew.
TEST(SymbolImage, AHiddenIconFollowsNoAncestorAndIsLaidAnewWhereItIsShown) {
    IconScene scene;
    auto& asked = scene.asked;
    auto* outer = scene.outer;
    auto* holder = scene.holder;
    scene.frame();
    EXPECT_EQ(outer->followers(), 1);
    EXPECT_EQ(holder->followers(), 1);

    // Hidden by itself or by an ancestor.
    for (QQuickItem* hidden :
         {static_cast<QQuickItem*>(scene.icon), static_cast<QQuickItem*>(outer)}) {
        hidden->setVisible(false);
        EXPECT_EQ(outer->followers(), 0);
        EXPECT_EQ(holder->followers(), 0);
        scene.frame();
        holder->setX(holder->x() + 10.5);
        hidden->setVisible(true);
        EXPECT_EQ(outer->followers(), 1);
        EXPECT_EQ(holder->followers(), 1);
        scene.frame();
        // Laid where it now lies: the next move off the grid asks for a frame, and that frame
        // for no other.
        const int before = asked;
        holder->setX(holder->x() + 0.25);
        EXPECT_GT(asked, before);
        const int moved = asked;
        scene.frame();
        EXPECT_EQ(asked, moved);
    }
}

// Every change of an ancestor that moves the icon off the grid is laid in the frame that shows
// it, which asks for no other: an icon that missed the change would find it only once that
// frame had begun, and ask for one more. The ancestor changed is the icon's parent, one above
// it, or one it came under later (by its parent's new parent, or by a window it left and came
// back to).
TEST(SymbolImage, EachAncestorChangeThatMovesItIsLaidInTheFrameThatShowsIt) {
    struct Case {
        std::string what;
        // Done once, and its frames drawn, before the change.
        std::function<void(IconScene&)> before;
        std::function<void(IconScene&)> change;
    };
    const std::vector<Case> cases = {
        {"its parent moves across", {}, [](IconScene& s) { s.holder->setX(10.5); }},
        {"its parent moves down", {}, [](IconScene& s) { s.holder->setY(7.25); }},
        {"an ancestor above moves across", {}, [](IconScene& s) { s.outer->setX(3.75); }},
        {"an ancestor above moves down", {}, [](IconScene& s) { s.outer->setY(0.5); }},
        {"an ancestor above is scaled",
         [](IconScene& s) { s.holder->setPosition(QPointF(21, 13)); },
         [](IconScene& s) { s.outer->setScale(1.3); }},
        {"the new ancestor of a parent that moved under it moves",
         [](IconScene& s) {
             auto* other = new Ancestor(s.window->contentItem());
             other->setObjectName(QStringLiteral("other"));
             s.holder->setParentItem(other);
         },
         [](IconScene& s) {
             s.window->contentItem()->findChild<QQuickItem*>(QStringLiteral("other"))->setX(4.5);
         }},
        {"an ancestor moves once its tree is back in the window",
         [](IconScene& s) {
             s.outer->setParentItem(nullptr);
             s.outer->setParentItem(s.window->contentItem());
         },
         [](IconScene& s) { s.outer->setY(2.25); }},
    };
    for (const auto& c : cases) {
        IconScene scene;
        scene.frame();
        if (c.before) {
            c.before(scene);
            scene.frame();
            scene.frame();
        }
        const int before = scene.asked;
        c.change(scene);
        EXPECT_GT(scene.asked, before) << c.what << ": no frame asked for";
        const int changed = scene.asked;
        scene.frame();
        EXPECT_EQ(scene.asked, changed) << c.what << ": the frame that showed it asked for another";
    }
}

// The icons under one ancestor share its connections, however many they are, and each still
// follows its moves as the others come and go; the last to go leaves none.
TEST(SymbolImage, IconsUnderOneAncestorShareItsConnectionsAndEachFollowsItsMoves) {
    IconScene scene;
    std::vector<SymbolImage*> icons = {scene.icon};
    for (int i = 0; i < 2; ++i) {
        auto* icon = new SymbolImage;
        icon->setParent(scene.holder);
        icon->setParentItem(scene.holder);
        icon->setName(QStringLiteral("circle"));
        icon->setSize(QSizeF(16, 16));
        icon->setX(3.5 * (i + 1));
        icons.push_back(icon);
    }
    scene.frame();
    EXPECT_EQ(scene.outer->followers(), 1);
    EXPECT_EQ(scene.holder->followers(), 1);

    double x = 0;
    while (!icons.empty()) {
        // Each move off the grid is laid in its frame, for every icon left.
        const int before = scene.asked;
        scene.outer->setX(x += 10.25);
        EXPECT_GT(scene.asked, before);
        const int moved = scene.asked;
        scene.frame();
        EXPECT_EQ(scene.asked, moved) << icons.size() << " icons left";
        EXPECT_EQ(scene.outer->followers(), 1);
        delete icons.back();
        icons.pop_back();
    }
    EXPECT_EQ(scene.outer->followers(), 0);
    EXPECT_EQ(scene.holder->followers(), 0);
}

// An ancestor destroyed over the icon takes its watch with it: the icon, put back under the
// ancestors left, follows their moves.
TEST(SymbolImage, AnAncestorDestroyedOverTheIconLeavesItFollowingThoseLeft) {
    IconScene scene;
    auto* middle = new Ancestor(scene.outer);
    scene.holder->setParentItem(middle);
    scene.frame();
    EXPECT_EQ(middle->followers(), 1);

    delete middle;
    scene.holder->setParentItem(scene.outer);
    scene.frame();
    EXPECT_EQ(scene.outer->followers(), 1);
    EXPECT_EQ(scene.holder->followers(), 1);
    const int before = scene.asked;
    scene.outer->setX(6.5);
    EXPECT_GT(scene.asked, before);
    const int moved = scene.asked;
    scene.frame();
    EXPECT_EQ(scene.asked, moved);
}

// A symbol's tint is the painter's "source in" fill of the colour over the drawing, to the
// pixel, for opaque and translucent colours and at more than one size.
TEST(SymbolImage, ASymbolsTintIsTheColourFilledInWhereTheDrawingCovers) {
    namespace AppIcons = torvane::messages::AppIcons;
    const QColor colours[] = {Qt::white, QColor(0x1d, 0x6f, 0xe5), QColor(200, 40, 90, 128),
                              QColor(10, 200, 30, 31), Qt::transparent};
    int drawn = 0;
    for (const QString& name : {QStringLiteral("circle"), QStringLiteral("folder.fill")}) {
        for (const int side : {16, 23}) {
            QImage drawing = QIcon(AppIcons::file(name)).pixmap(QSize(side, side), 1.0).toImage();
            if (drawing.isNull()) {
                continue;
            }
            drawing = drawing.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            drawing.setDevicePixelRatio(1.0);
            ++drawn;
            for (const QColor& colour : colours) {
                SCOPED_TRACE(
                    (name + QStringLiteral(" %1 ").arg(side) + colour.name(QColor::HexArgb))
                        .toStdString());
                QImage painted = drawing.copy();
                {
                    QPainter painter(&painted);
                    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    painter.fillRect(painted.rect(), colour);
                }
                const QImage tinted = AppIcons::tinted(name, side, colour);
                ASSERT_EQ(tinted.size(), painted.size());
                ASSERT_EQ(tinted.format(), painted.format());
                int differing = 0;
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        differing += tinted.pixel(x, y) != painted.pixel(x, y) ? 1 : 0;
                    }
                }
                EXPECT_EQ(differing, 0);
            }
        }
    }
    EXPECT_GT(drawn, 0) << "no symbol had a drawing";
}
