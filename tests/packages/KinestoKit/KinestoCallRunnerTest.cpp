// The call runner on the simulated desktop: a single call, sequences that share one service,
// stop at the first error result and pause only between successful calls, malformed input
// refused before any tool runs, and output that cannot be written as JSON text.

#include "KinestoKit/program/KinestoCallRunner.h"

#include "tests/packages/KinestoKit/ToolSupport.h"

using namespace kinesto;
using namespace kinesto::testing;

namespace {

struct Pauses {
    std::vector<double> seconds;
    std::function<void(double)> handler() {
        return [this](double s) { seconds.push_back(s); };
    }
};

KinestoCallSequence sequence(const std::string& calls, double pause) {
    return {calls, std::nullopt, pause};
}

std::string text(const json::value& result) {
    return std::string(result.at("content").at(0).at("text").as_string());
}

} // namespace

TEST(KinestoCallRunner, ASingleCallAnswersTheResultsJsonForm) {
    ToolWorld w;
    w.directory.lines = {"Editor \u2014 org.example.editor [running]", "Notes \u2014 n [running]"};
    Pauses pauses;
    // No arguments at all: the tool gets an empty object.
    auto output = runKinestoCall(KinestoSingleCall{"list_apps", std::nullopt, std::nullopt},
                                 w.tools(), pauses.handler());
    EXPECT_FALSE(output.hasToolError);
    EXPECT_EQ(output.jsonObject,
              json::parse(R"({"content":[{"type":"text","text":"Editor \u2014 )"
                          R"(org.example.editor [running]\nNotes \u2014 n [running]"}],)"
                          R"("isError":false})"));

    // A tool's failure is a result, not a failure of the run.
    output = runKinestoCall(KinestoSingleCall{"get_app_state", "{\"app\":\"Nowhere\"}", {}},
                            w.tools(), pauses.handler());
    EXPECT_TRUE(output.hasToolError);
    EXPECT_EQ(output.jsonObject.at("isError"), true);
    EXPECT_EQ(text(output.jsonObject), "appNotFound(\"Nowhere\")");
    EXPECT_TRUE(pauses.seconds.empty());
}

TEST(KinestoCallRunner, ASequenceSharesItsServiceAndStopsAtTheFirstErrorResult) {
    ToolWorld w;
    Pauses pauses;
    const std::string calls =
        R"([{"tool":"get_app_state","args":{"app":"Editor"}},)"
        R"({"name":"get_app_state","arguments":{"app":"Editor"}},)"
        R"({"tool":"click","args":{"app":"Editor","element_index":"999999"}},)"
        R"({"tool":"list_apps"}])";
    auto output = runKinestoCall(sequence(calls, 0.5), w.tools(), pauses.handler());
    EXPECT_TRUE(output.hasToolError);
    const auto& results = output.jsonObject.as_array();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].at("tool"), "get_app_state");
    EXPECT_EQ(results[0].at("result").at("isError"), false);
    // The second snapshot of the same service is a diff against the first.
    EXPECT_NE(text(results[1].at("result")).find("base_snapshot_id: "), std::string::npos)
        << text(results[1].at("result"));
    EXPECT_EQ(results[2],
              json::parse(R"j({"tool":"click","result":{"content":[{"type":"text",)j"
                          R"j("text":"invalidArguments(\"unknown element_index '999999'\")"}],)j"
                          R"j("isError":true}})j"));
    // Between the successful calls, never after the call that failed.
    EXPECT_EQ(pauses.seconds, (std::vector<double>{0.5, 0.5}));

    // No pause of 0; none after the last call; an empty list runs nothing.
    pauses.seconds.clear();
    output = runKinestoCall(sequence(R"([{"tool":"list_apps"},{"tool":"list_apps"}])", 0),
                            w.tools(), pauses.handler());
    EXPECT_FALSE(output.hasToolError);
    EXPECT_EQ(output.jsonObject.as_array().size(), 2u);
    output = runKinestoCall(sequence(R"([{"tool":"list_apps"}])", 2), w.tools(), pauses.handler());
    EXPECT_TRUE(pauses.seconds.empty());
    output = runKinestoCall(sequence("[]", 1), w.tools(), pauses.handler());
    EXPECT_EQ(output.jsonObject, json::array{});
    EXPECT_FALSE(output.hasToolError);
}

TEST(KinestoCallRunner, MalformedInputRunsNoToolAtAll) {
    ToolWorld w;
    Pauses pauses;
    struct Case {
        KinestoCallInvocation invocation;
        std::string message;
    };
    const std::vector<Case> cases = {
        {sequence(R"([{"tool":"get_app_state","args":{"app":"Editor"}},{"tool":"a"},)"
                  R"({"tool":"b"},{"tool":"c"},{"tool":"d","args":"x"}])",
                  0),
         "call sequence item #5 args must be a JSON object"},
        {KinestoCallSequence{"[]", "calls.json", 0},
         "Use either inline JSON or a JSON file, not both"},
        {KinestoSingleCall{"get_app_state", "[{\"app\":\"Editor\"}]", std::nullopt},
         "--args must be a JSON object"},
        {KinestoSingleCall{"get_app_state", "{\"app\":\"Editor\"}", "args.json"},
         "Use either inline JSON or a JSON file, not both"},
    };
    for (const auto& c : cases) {
        try {
            runKinestoCall(c.invocation, w.tools(), pauses.handler());
            ADD_FAILURE() << "ran, expected " << c.message;
        } catch (const KinestoCLIError& e) {
            EXPECT_EQ(e.message(), c.message);
            EXPECT_EQ(e.helpCommand(), "call");
        }
    }
    EXPECT_TRUE(w.directory.resolved.empty());
    EXPECT_TRUE(pauses.seconds.empty());
}

TEST(KinestoCallRunner, OutputThatIsNotUtf8IsRefusedAsJsonText) {
    ToolWorld w;
    // A desktop entry's name in Latin-1, say: the bytes reach the result as they are.
    w.directory.lines = {"Caf\xe9 \u2014 org.example.cafe [running]"};
    auto output =
        runKinestoCall(KinestoSingleCall{"list_apps", std::nullopt, std::nullopt}, w.tools(), {});
    expectError([&] { output.jsonText(); }, ComputerUseError::Kind::message,
                "Failed to encode call output as JSON.");
}
