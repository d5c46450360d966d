// A symbol laid again on whole screen pixels when an ancestor moves it off the grid: the move
// asks for the frame that shows it, and that frame, which lays it, asks for no other (an empty
// frame after every frame of a moving label doubled what the app drew while anything moved).

#include "Torvane/kit/SymbolImage.h"

#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickWindow>
#include <gtest/gtest.h>

using torvane::messages::SymbolImage;

TEST(SymbolImage, AnAncestorsMoveIsLaidInTheFrameThatShowsItWhichAsksForNoOther) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickRenderControl control;
    QQuickWindow window(&control);
    window.resize(120, 80);
    auto* holder = new QQuickItem(window.contentItem());
    holder->setSize(QSizeF(40, 40));
    // Placed as QML places it, once made: the icon hears of its window.
    auto* icon = new SymbolImage;
    icon->setParent(holder);
    icon->setParentItem(holder);
    icon->setName(QStringLiteral("circle"));
    icon->setColor(Qt::white);
    icon->setSize(QSizeF(16, 16));
    // The software scene graph needs no graphics device of its own.
    int asked = 0;
    QObject::connect(&control, &QQuickRenderControl::sceneChanged, [&] { ++asked; });
    QObject::connect(&control, &QQuickRenderControl::renderRequested, [&] { ++asked; });
    const auto frame = [&] {
        control.polishItems();
        control.beginFrame();
        control.sync();
        control.render();
        control.endFrame();
    };
    frame();
    // Each place lies elsewhere off the pixel grid than the one before; the last on it.
    for (const double x : {10.5, 20.25, 20.75, 31.0}) {
        const int before = asked;
        holder->setX(x);
        EXPECT_GT(asked, before) << "the move to " << x << " asked for no frame";
        const int moved = asked;
        frame();
        EXPECT_EQ(asked, moved) << "the frame that showed the move to " << x
                                << " asked for another";
    }
}

namespace {
// An ancestor that tells how many follow its moves.
struct Ancestor : QQuickItem {
    using QQuickItem::QQuickItem;
    int followers() const { return receivers(SIGNAL(xChanged())); }
};
} // namespace

// A hidden icon follows no ancestor (a long list's rows hold many icons shown only on hover), and
// once shown again where an ancestor moved it meanwhile, it is laid anew.
TEST(SymbolImage, AHiddenIconFollowsNoAncestorAndIsLaidAnewWhereItIsShown) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QQuickRenderControl control;
    QQuickWindow window(&control);
    window.resize(120, 80);
    auto* outer = new Ancestor(window.contentItem());
    auto* holder = new Ancestor(outer);
    holder->setSize(QSizeF(40, 40));
    auto* icon = new SymbolImage;
    icon->setParent(holder);
    icon->setParentItem(holder);
    icon->setName(QStringLiteral("circle"));
    icon->setSize(QSizeF(16, 16));
    int asked = 0;
    QObject::connect(&control, &QQuickRenderControl::renderRequested, [&] { ++asked; });
    QObject::connect(&control, &QQuickRenderControl::sceneChanged, [&] { ++asked; });
    const auto frame = [&] {
        control.polishItems();
        control.beginFrame();
        control.sync();
        control.render();
        control.endFrame();
    };
    frame();
    EXPECT_EQ(outer->followers(), 1);
    EXPECT_EQ(holder->followers(), 1);

    // Hidden by itself or by an ancestor.
    for (QQuickItem* hidden : {static_cast<QQuickItem*>(icon), static_cast<QQuickItem*>(outer)}) {
        hidden->setVisible(false);
        EXPECT_EQ(outer->followers(), 0);
        EXPECT_EQ(holder->followers(), 0);
        frame();
        holder->setX(holder->x() + 10.5);
        hidden->setVisible(true);
        EXPECT_EQ(outer->followers(), 1);
        EXPECT_EQ(holder->followers(), 1);
        frame();
        // Laid where it now lies: the next move off the grid asks for a frame, and that frame
        // for no other.
        const int before = asked;
        holder->setX(holder->x() + 0.25);
        EXPECT_GT(asked, before);
        const int moved = asked;
        frame();
        EXPECT_EQ(asked, moved);
    }
}
