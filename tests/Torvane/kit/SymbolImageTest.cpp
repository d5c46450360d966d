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
