// The turn of hit-test passes: given in order, and given up on every way out of a pass.

#include "Torvane/insitu/follow/InSituHitTurn.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <stdexcept>
#include <string>
#include <vector>

using namespace torvane::insitu;

namespace {

// A wait the test ends by hand.
struct Gate {
    std::coroutine_handle<> handle;
    bool open = false;
    auto wait() {
        struct Awaiter {
            Gate& gate;
            bool await_ready() const { return gate.open; }
            void await_suspend(std::coroutine_handle<> h) { gate.handle = h; }
            void await_resume() const {}
        };
        return Awaiter{*this};
    }
    void release() {
        open = true;
        if (auto h = std::exchange(handle, {})) {
            h.resume();
        }
    }
};

QCoro::Task<void> pass(InSituHitTurn& turn, Gate& gate, std::vector<std::string>& log,
                       std::string name, bool throws) {
    auto held = co_await turn.take();
    log.push_back(name + " took");
    co_await gate.wait();
    if (throws) {
        throw std::runtime_error(name + " failed");
    }
    log.push_back(name + " gave up");
}

void settleTurns(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

} // namespace

TEST(InSituHitTurn, WaitingPassesTakeTheTurnInOrderAfterAHolderThatThrew) {
    InSituHitTurn turn;
    Gate a, b, c;
    std::vector<std::string> log;
    auto first = pass(turn, a, log, "a", true);
    auto second = pass(turn, b, log, "b", false);
    auto third = pass(turn, c, log, "c", false);
    EXPECT_TRUE(turn.isHeld());
    EXPECT_EQ(turn.waiting(), 2u);
    // The holder throws: the turn is given up on the way out all the same.
    a.release();
    settleTurns([&] { return log.size() >= 2; });
    ASSERT_EQ(log, (std::vector<std::string>{"a took", "b took"}));
    b.release();
    settleTurns([&] { return log.size() >= 4; });
    c.release();
    settleTurns([&] { return log.size() >= 5; });
    EXPECT_EQ(log,
              (std::vector<std::string>{"a took", "b took", "b gave up", "c took", "c gave up"}));
    EXPECT_FALSE(turn.isHeld());
    EXPECT_EQ(turn.waiting(), 0u);
}

QCoro::Task<void> releasing(InSituHitTurn& turn, Gate& gate, std::vector<std::string>& log) {
    auto held = co_await turn.take();
    held.release();
    log.push_back("gave up early");
    co_await gate.wait();
    log.push_back("ended");
}

TEST(InSituHitTurn, ATurnGivenUpEarlyIsNotGivenUpAgainWhenItsPassEnds) {
    InSituHitTurn turn;
    Gate a, b;
    std::vector<std::string> log;
    auto first = releasing(turn, a, log);
    EXPECT_FALSE(turn.isHeld());
    auto second = pass(turn, b, log, "b", false);
    EXPECT_TRUE(turn.isHeld());
    a.release();
    // The early pass ended: the turn stays with the pass that holds it now.
    EXPECT_TRUE(turn.isHeld());
    b.release();
    EXPECT_FALSE(turn.isHeld());
    EXPECT_EQ(log, (std::vector<std::string>{"gave up early", "b took", "ended", "b gave up"}));
}
