// The two costs of a feedback report's attachment, each beside its limit in the same run:
//   fit/chat_5mb: cutting a 5 MB chat record down to the 500,000 bytes a report carries, timed
//     against a bare parse and serialise of the same JSON in the same iterations; within
//     (passes + 1) times that (counters fit_over_bare and limit, passes the halvings it took).
//   send/attachment_500kb: the report's reading of a 500,000-byte attachment on Send, against a
//     bare Boost.JSON parse of it in the same iterations; within 2 times (counters
//     send_over_parse and limit).

#include "Torvane/kit/FeedbackRequest.h"
#include "Torvane/sharing/FeedbackSurvey.h"

#include <benchmark/benchmark.h>
#include <boost/json.hpp>
#include <chrono>
#include <string>

namespace torvane::sharing {
namespace {

using Clock = std::chrono::steady_clock;

// A chat record of about `bytes` bytes: its messages, entries and engagements in the ratio a
// long chat has them.
std::string chatOf(std::size_t bytes) {
    boost::json::object chat{{"id", "chat_long"},
                             {"title", "A long conversation"},
                             {"createdAt", "2026-01-10T09:00:00.123Z"},
                             {"updatedAt", "2026-03-10T09:00:00.123Z"}};
    boost::json::array messages, entries, engagements;
    std::size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        boost::json::object m{{"id", "6F1C2A3B-4D5E-4F60-8A7B-" + std::to_string(100000 + i)},
                              {"createdAt", "2026-01-10T09:00:00.123Z"},
                              {"role", i % 2 ? "assistant" : "user"},
                              {"text", "Could you find a café near Köln Hbf for Thursday, party "
                                       "of four? Something quiet, by the window, please."}};
        size += boost::json::serialize(m).size();
        messages.push_back(std::move(m));
        if (i % 3 == 0) {
            entries.push_back(boost::json::object{{"kind", "execution"},
                                                  {"executionId", "x_" + std::to_string(i)},
                                                  {"status", "succeeded"},
                                                  {"text", "Sent the reply to Ana."}});
            size += 90;
        }
        if (i % 10 == 0) {
            engagements.push_back(
                boost::json::object{{"at", "2026-01-10T09:00:00Z"}, {"kind", "replied"}});
            size += 50;
        }
    }
    chat["messages"] = std::move(messages);
    chat["entries"] = std::move(entries);
    chat["engagements"] = std::move(engagements);
    return boost::json::serialize(chat);
}

// How many halvings `fitted` takes for `json`.
int passesOf(const std::string& json) {
    auto value = boost::json::parse(json);
    auto& o = value.as_object();
    int passes = 0;
    for (;;) {
        ++passes;
        for (const char* key : {"messages", "entries", "engagements"}) {
            auto& a = o.at(key).as_array();
            if (a.size() >= 2) {
                a.erase(a.begin(),
                        a.begin() + static_cast<std::ptrdiff_t>(a.size() - a.size() / 2));
            }
        }
        o["truncated"] = true;
        if (boost::json::serialize(value).size() <= FeedbackRequest::Attachment::jsonLimit) {
            return passes;
        }
    }
}

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void fitChat(benchmark::State& state) {
    static const std::string json = chatOf(5 * 1000 * 1000);
    const int passes = passesOf(json);
    double fit = 0, bare = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto out = FeedbackRequest::Attachment::fitted(json);
        fit += seconds(Clock::now() - start);
        if (!out || out->size() > FeedbackRequest::Attachment::jsonLimit) {
            state.SkipWithError("the chat did not fit");
            return;
        }
        benchmark::DoNotOptimize(out);
        start = Clock::now();
        boost::json::monotonic_resource scratch;
        auto parsed = boost::json::parse(json, &scratch);
        auto again = boost::json::serialize(parsed);
        bare += seconds(Clock::now() - start);
        benchmark::DoNotOptimize(again);
    }
    state.counters["bytes"] = static_cast<double>(json.size());
    state.counters["passes"] = passes;
    state.counters["fit_over_bare"] = fit / bare;
    state.counters["limit"] = passes + 1;
}

void sendAttachment(benchmark::State& state) {
    static const std::string json = [] {
        auto text = chatOf(480 * 1000);
        return text;
    }();
    const FeedbackRequest request(
        FeedbackRequest::Trigger::toolbar, std::nullopt, "chat_long", std::nullopt,
        FeedbackRequest::Attachment(FeedbackRequest::Attachment::Kind::chat, "transcript", json),
        "Bench/FeedbackBench.cpp", 1);
    if (!request.attachment->json || *request.attachment->json != json) {
        state.SkipWithError("the attachment was cut");
        return;
    }
    double send = 0, parse = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        auto report =
            FeedbackSurvey::report(request, "problem", "failed", "It broke.", "", std::nullopt);
        send += seconds(Clock::now() - start);
        benchmark::DoNotOptimize(report);
        start = Clock::now();
        auto parsed = boost::json::parse(json);
        parse += seconds(Clock::now() - start);
        benchmark::DoNotOptimize(parsed);
    }
    state.counters["bytes"] = static_cast<double>(json.size());
    state.counters["send_over_parse"] = send / parse;
    state.counters["limit"] = 2;
}

BENCHMARK(fitChat)->Name("fit/chat_5mb")->Unit(benchmark::kMillisecond);
BENCHMARK(sendAttachment)->Name("send/attachment_500kb")->Unit(benchmark::kMillisecond);

} // namespace
} // namespace torvane::sharing

BENCHMARK_MAIN();
