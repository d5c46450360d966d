#pragma once

#include "internal/host/Relay.h"
#include "internal/wire/Conn.h"
#include "tests/internal/host/FdStream.h"

#include <atomic>
#include <functional>
#include <future>
#include <thread>

namespace torvane::testing {

using host::Config;
using host::Logger;
using host::Relay;
using wire::Conn;
using wire::parseJson;
namespace json = boost::json;

// A relay served on its own thread, with the test standing in for the extension on the other
// ends of its standard input and output.
class RunningRelay {
public:
    explicit RunningRelay(Config config, Relay::Limits limits = {})
        : logger_(logPipe_.write) {
        relay_ = std::make_unique<Relay>(std::move(config), logger_, toRelay_.releaseRead(),
                                         fromRelay_.releaseWrite(), limits);
        extensionIn.fd = fromRelay_.read;
        extensionOut.fd = toRelay_.write;
        result_ = std::async(std::launch::async, [this]() -> std::string {
            try {
                relay_->serve();
                return "";
            } catch (const std::exception& e) {
                return e.what();
            }
        });
        // The first log line says the socket is listening.
        FdStream log{logPipe_.read};
        std::string line;
        char c;
        boost::system::error_code ec;
        while (log.read_some(asio::buffer(&c, 1), ec) == 1 && c != '\n') {
            line += c;
        }
        firstLogLine = line;
        path = relay_->listeningPath();
    }

    ~RunningRelay() {
        if (result_.valid()) {
            relay_->stop();
            result_.wait();
        }
    }

    std::unique_ptr<Conn> connect() { return Conn::dial(path, std::chrono::seconds(10)); }

    // The next frame the extension receives.
    json::value extensionReceives() { return parseJson(wire::readFrame(extensionIn, 0)); }
    void extensionSends(std::string_view payload) { wire::writeFrame(extensionOut, payload); }

    // Closes standard input and returns what serve ended with ("" for an orderly end).
    std::string endInput() {
        toRelay_.closeWrite();
        extensionOut.fd = -1;
        return result_.get();
    }
    std::string waitResult() { return result_.get(); }

    Pipe toRelay_;
    Pipe fromRelay_;
    Pipe logPipe_;
    Logger logger_;
    std::unique_ptr<Relay> relay_;
    std::future<std::string> result_;
    FdStream extensionIn;
    FdStream extensionOut;
    std::string path;
    std::string firstLogLine;
};

// Answers the relay's requests the way the extension does, on its own thread: "getInfo" with
// the configured metadata, "fail" with an error, anything else with an echo of its method and
// params. Stops when the relay's output ends or when it is destroyed.
class FakeExtension {
public:
    // A handler result that leaves the request unanswered.
    static constexpr const char* kNoReply = "(no reply)";
    std::mutex seenMutex;
    std::vector<json::object> seen;
    std::vector<std::string> seenText; // the requests as they arrived
    json::object metadata;
    std::function<std::optional<json::value>(const json::object&)> handler;
    // A result given as JSON text, written into the reply as it is.
    std::function<std::optional<std::string>(const json::object&)> textResult;

    explicit FakeExtension(RunningRelay& relay)
        : relay_(relay) {}
    void start() {
        thread_ = std::thread([this] { loop(); });
    }
    ~FakeExtension() {
        if (thread_.joinable()) {
            relay_.relay_->stop();
            thread_.join();
        }
    }

private:
    void loop() {
        for (;;) {
            json::object request;
            std::string text;
            try {
                FdStream in{relay_.extensionIn.fd, 60000};
                text = wire::readFrame(in, 0);
                request = wire::parseJsonObject(text);
            } catch (const std::exception&) {
                return;
            }
            {
                std::lock_guard lock(seenMutex);
                seen.push_back(request);
                seenText.push_back(text);
            }
            const auto* id = request.if_contains("id");
            if (!id) {
                continue;
            }
            if (auto result = textResult ? textResult(request) : std::nullopt) {
                try {
                    relay_.extensionSends(R"({"id":)" + wire::compactJson(*id) +
                                          R"(,"jsonrpc":"2.0","result":)" + *result + "}");
                } catch (const std::exception&) {
                    return;
                }
                continue;
            }
            json::object reply;
            reply["jsonrpc"] = "2.0";
            reply["id"] = *id;
            const std::string method(request.at("method").as_string());
            std::optional<json::value> custom = handler ? handler(request) : std::nullopt;
            if (custom && custom->is_string() && custom->get_string() == kNoReply) {
                continue;
            }
            if (custom) {
                reply["result"] = *custom;
            } else if (method == "getInfo") {
                json::object result;
                result["version"] = "0.1.76";
                result["metadata"] = metadata;
                reply["result"] = result;
            } else if (method == "fail") {
                reply["error"] = json::object{{"code", 1}};
            } else {
                json::object result;
                result["method"] = method;
                result["params"] = request.contains("params") ? request.at("params") : nullptr;
                reply["result"] = result;
            }
            try {
                relay_.extensionSends(wire::compactJson(reply));
            } catch (const std::exception&) {
                return;
            }
        }
    }
    RunningRelay& relay_;
    std::thread thread_;
};

} // namespace torvane::testing
