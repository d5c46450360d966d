// The event stream's one consumer: woken through its context's event loop, and free to be
// destroyed while it waits, also once an event has woken it but before that wake has run.

#include "Torvane/runtime/RuntimeEventStream.h"

#include "RuntimeTestSupport.h"
#include "Torvane/runtime/RuntimeProtocol.h"
#include "Torvane/session/OwnedTask.h"

#include <QCoreApplication>
#include <QObject>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace torvane::runtime;
using namespace torvane::runtime::testing;
using torvane::session::OwnedTask;

namespace {

RuntimeEvent acting(bool on) {
    auto message = IncomingMessage::decodeLine(
        std::string(R"({"kind":"event","event":{"type":"agent.acting","acting":)") +
        (on ? "true" : "false") + "}}");
    if (!message.event) {
        throw std::logic_error("no event");
    }
    return std::move(*message.event);
}

// Reads the stream for as long as it is held, as the session and the harnesses do.
OwnedTask consume(RuntimeEventStream& stream, std::vector<bool>& taken) {
    for (;;) {
        auto next = stream.next();
        RuntimeEvent event = co_await next;
        taken.push_back(event.get<RuntimeEvent::AgentActing>()->acting);
    }
}

TEST(RuntimeEventStream, AConsumerDestroyedWhileItWaitsIsNeverResumedAndItsEventStays) {
    app();
    const struct {
        const char* name;
        // The event comes before the consumer goes (its wake is then queued), or after.
        bool eventFirst;
    } cases[] = {{"woken, its wake not yet run", true}, {"waiting", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QObject context;
        RuntimeEventStream stream(&context);
        std::vector<bool> taken;
        std::optional<OwnedTask> reading(consume(stream, taken));
        // A live consumer is woken through the loop, not by the yield itself.
        stream.yield(acting(true));
        EXPECT_TRUE(taken.empty());
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(taken, std::vector<bool>{true});

        if (c.eventFirst) {
            stream.yield(acting(false));
        }
        reading.reset();
        if (!c.eventFirst) {
            stream.yield(acting(false));
        }
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(taken, std::vector<bool>{true}) << "the destroyed consumer ran again";

        // The next consumer takes the event the destroyed one never read.
        ASSERT_EQ(stream.buffered(), 1u);
        std::vector<bool> later;
        auto again = consume(stream, later);
        EXPECT_EQ(later, std::vector<bool>{false});
        EXPECT_EQ(stream.consumed(), 2u);
    }
}

} // namespace
