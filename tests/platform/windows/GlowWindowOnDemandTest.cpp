// The glow layer made on demand: nothing is made before it is first asked something of the
// display, it is made once, what it is asked and what it hears pass through, and a layer that
// could not be made refuses everything.

#include "platform/windows/GlowWindow.h"

#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace torvane::platform::windows;

namespace {

TEST(GlowWindowOnDemand, MakesTheLayerOnceAtTheFirstAskAndHandsEverythingToIt) {
    struct Case {
        const char* what;
        std::function<void(GlowWindow&)> first;
    };
    for (const auto& c : std::vector<Case>{
             {"available", [](GlowWindow& g) { EXPECT_TRUE(g.available()); }},
             {"displays", [](GlowWindow& g) { EXPECT_EQ(g.displays().size(), 1u); }},
             {"frame", [](GlowWindow& g) { EXPECT_EQ(g.frame(7), QRect(10, 20, 300, 200)); }},
             {"watch", [](GlowWindow& g) { g.watch(7); }},
             {"create", [](GlowWindow& g) { EXPECT_TRUE(g.create()); }},
         }) {
        SCOPED_TRACE(c.what);
        int made = 0;
        SimulatedGlowWindow* real = nullptr;
        auto layer = glowWindowOnDemand([&] {
            ++made;
            auto sim = std::make_unique<SimulatedGlowWindow>();
            sim->targets[7] = {QRect(10, 20, 300, 200), true, 1, 2u};
            real = sim.get();
            return sim;
        });
        std::vector<std::pair<GlowWindow::Event, std::uint32_t>> heard;
        layer->onEvent = [&](GlowWindow::Event e, std::uint32_t w) { heard.emplace_back(e, w); };
        // What asks nothing of the display makes nothing.
        EXPECT_FALSE(layer->exists());
        EXPECT_EQ(layer->windowID(), 0u);
        layer->unmap();
        EXPECT_EQ(made, 0);

        c.first(*layer);
        EXPECT_EQ(made, 1);
        ASSERT_NE(real, nullptr);
        layer->watch(7);
        EXPECT_EQ(real->watched, std::optional<std::uint32_t>(7));
        EXPECT_TRUE(layer->isShown(7));
        EXPECT_EQ(layer->level(7), 1);
        EXPECT_EQ(layer->desktop(7), std::optional<std::uint32_t>(2));
        EXPECT_TRUE(layer->create());
        EXPECT_TRUE(layer->exists());
        EXPECT_TRUE(layer->place(QRect(5, 5, 50, 50), 7));
        EXPECT_TRUE(layer->moveTo(QPoint(6, 6)));
        EXPECT_TRUE(layer->draw(QImage(), Qt::blue));
        EXPECT_TRUE(layer->map());
        layer->setOpacity(0.5);
        layer->unmap();
        EXPECT_EQ(made, 1) << "one layer";
        EXPECT_EQ(real->placed, QRect(6, 6, 50, 50));
        EXPECT_EQ(real->opacity, 0.5);
        EXPECT_FALSE(real->mapped);
        // Its events reach the listener, also one set after it was made.
        real->post(GlowWindow::Event::move, 7);
        std::vector<std::pair<GlowWindow::Event, std::uint32_t>> later;
        layer->onEvent = [&](GlowWindow::Event e, std::uint32_t w) { later.emplace_back(e, w); };
        real->post(GlowWindow::Event::close, 7);
        EXPECT_EQ(heard, (std::vector<std::pair<GlowWindow::Event, std::uint32_t>>{
                             {GlowWindow::Event::move, 7}}));
        EXPECT_EQ(later, (std::vector<std::pair<GlowWindow::Event, std::uint32_t>>{
                             {GlowWindow::Event::close, 7}}));
    }
}

TEST(GlowWindowOnDemand, ALayerThatCouldNotBeMadeIsNotAvailableAndRefusesEverything) {
    int made = 0;
    auto layer = glowWindowOnDemand([&]() -> std::unique_ptr<GlowWindow> {
        ++made;
        return nullptr;
    });
    EXPECT_FALSE(layer->available());
    EXPECT_FALSE(layer->composited());
    EXPECT_TRUE(layer->displays().empty());
    EXPECT_EQ(layer->frame(7), std::nullopt);
    EXPECT_FALSE(layer->isShown(7));
    layer->watch(7);
    EXPECT_FALSE(layer->create());
    EXPECT_FALSE(layer->exists());
    EXPECT_FALSE(layer->setShape(std::nullopt));
    EXPECT_FALSE(layer->place(QRect(0, 0, 1, 1), 7));
    EXPECT_FALSE(layer->map());
    layer->unmap();
    EXPECT_EQ(made, 1) << "tried once";
}

} // namespace
