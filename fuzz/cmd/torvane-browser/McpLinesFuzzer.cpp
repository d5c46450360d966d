// Serves arbitrary bytes as the standard input of the MCP server, whose backend is unreachable
// (every tool that needs the browser fails at once). Every line the server writes is one
// JSON-RPC 2.0 response object with an "id" and either a "result" or an "error".

#include "FuzzSupport.h"
#include "cmd/torvane-browser/McpServer.h"
#include "internal/wire/Json.h"

#include <sstream>
#include <string>

using namespace torvane;
using fuzz::expect;

namespace {

browser::McpServer& server() {
    static browser::McpServer* made = [] {
        auto* s = new browser::McpServer("/nonexistent/torvane-fuzz.sock", "/nonexistent",
                                         std::chrono::seconds(1), "", "", "");
        // Polling waits never wait.
        s->runner().sleep = [](browser::Duration) {};
        return s;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    try {
        server().serve(in, out);
    } catch (const wire::Error& e) {
        fuzz::fail("serving lines under the limit fails", e.what());
    }
    std::istringstream written(out.str());
    for (std::string line; std::getline(written, line);) {
        boost::json::object response;
        try {
            response = wire::parseJsonObject(line);
        } catch (const wire::Error&) {
            fuzz::fail("a response is one JSON object", line);
        }
        expect(response.contains("id"), "a response carries an id", line);
        expect(response.at("jsonrpc") == "2.0", "a response is JSON-RPC 2.0", line);
        expect(response.contains("result") != response.contains("error"),
               "a response has a result or an error", line);
    }
    return 0;
}
