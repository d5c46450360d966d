#pragma once
// The computer-use tools as an MCP server: JSON-RPC 2.0, one message a line, on standard input
// and output. It answers the handshake, lists the ten tools and runs tool calls through one
// dispatcher on the caller's service, one at a time and in arrival order. A line that cannot
// be served gets an answer that says why (or none, for what is no request), and the server
// goes on; only the end of input ends it.
//
// A message without an id is a notification and is never answered: the server acts on
// "notifications/turn-ended" and "notifications/cancelled" and ignores every other one. A
// cancelled request that has not started is dropped; one being served stops where it can
// (ComputerUseService::setCancellation), and its late answer is dropped too.
//
// A session (the agent's turn) ends on the client's "notifications/turn-ended", on the
// host's turn-ended signal from outside the protocol (`turnEnded`), and when input ends: the
// agent cursor is reset and the embedding program's background state is cleared.

#include "KinestoKit/service/ComputerUseToolDispatcher.h"

#include <boost/json/object.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <istream>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace kinesto {

// What the server tells a client in its handshake about using the tools.
extern const std::string_view computerUseServerInstructions;

class StdioMCPServer {
public:
    inline static constexpr std::string_view protocolVersion = "2025-03-26";
    inline static constexpr std::string_view serverName = "kinesto";

    StdioMCPServer(ComputerUseService& service, std::function<void()> backgroundStateReset);

    // The reply to one line, without line end; none when the line asks for none. A tool call
    // stops where it can once `cancellation` asks it to.
    std::optional<std::string> handle(std::string_view line, std::stop_token cancellation = {});
    // Resets the agent cursor, then clears the background state.
    void endSession();
    // From any thread: the session ends on the serving thread once the line being served, if
    // any, is answered.
    void turnEnded();

    // Serves the lines of `input` until it ends, handing each reply with its line feed to
    // `write` in one piece; then ends the session once more. Blank lines are skipped; a line
    // may end in CR LF.
    void run(std::istream& input, const std::function<void(std::string_view)>& write);
    // The same on standard input and output; a reply is one write of its bytes.
    void run();

private:
    // `id` is none for a notification (a message without an id); else the reply's id as JSON
    // text, none when the line's id cannot be written back.
    std::optional<std::string> answer(const std::optional<std::optional<std::string>>& id,
                                      std::string_view method, const boost::json::object& params,
                                      std::stop_token cancellation);
    // On the reading thread: a request cancelled before it was served is taken out of the
    // queue; the one being served is asked to stop, and its answer will be dropped.
    void cancel(const boost::json::value& requestID);

    ComputerUseToolDispatcher dispatcher_;
    std::function<void()> backgroundStateReset_;

    // What the serving thread does next: a line to answer, the end of a session, or (none) the
    // end of input.
    struct Event {
        enum class Kind { line, turnEnded, endOfInput } kind;
        std::string line;
        // The request's id, when the line is a request.
        std::optional<boost::json::value> id;
    };
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Event> events_;
    // The request being served, and how to stop it.
    std::optional<boost::json::value> servingID_;
    std::stop_source serving_;
    bool servingCancelled_ = false;
};

} // namespace kinesto
