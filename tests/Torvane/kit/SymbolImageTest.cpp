// A symbol laid again on whole screen pixels when an ancestor moves it off the grid: the move
// asks for the frame that shows it, and that frame, which lays it, asks for no other (an empty
// frame after every frame of a moving label doubled what the app drew while anything moved).

#include "Torvane/kit/SymbolImage.h"

#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <gtest/gtest.h>
#include <memory>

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
