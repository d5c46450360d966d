// The root record of the runtime contracts: every type under its own name, strictly read.

#include "Torvane/runtime/RuntimeContracts.h"

#include "tests/Torvane/contracts/DecodingFailure.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::decode;
using torvane::contracts::DecodingError;
using torvane::contracts::encode;
using torvane::contracts::testing::decodingFails;

namespace {

using Kind = DecodingError::Kind;

::testing::AssertionResult fails(const boost::json::value& json, Kind kind, const char* path,
                                 const std::string& description) {
    return decodingFails([&] { decode<RuntimeContracts>(json); }, kind, path, description);
}

TEST(RuntimeContracts, WritesEveryTypeUnderItsNameAndReadsItBack) {
    RuntimeContracts catalogue;
    catalogue.browserTab = {.id = 7, .title = "Flights", .url = "https://example.com"};
    catalogue.operationPoint = torvane::contracts::OperationPoint::googleDocs;
    catalogue.urlParameters = {.url = "https://example.com/a"};
    const auto json = encode(catalogue);
    const auto& object = json.as_object();
    EXPECT_EQ(object.size(), 162u);
    EXPECT_TRUE(object.contains("AgentBackend"));
    EXPECT_TRUE(object.contains("UIEventParameters"));
    EXPECT_TRUE(object.contains("URLParameters"));
    EXPECT_FALSE(object.contains("uiEventParameters"));
    EXPECT_EQ(object.at("OperationPoint"), "google_docs");
    EXPECT_EQ(decode<RuntimeContracts>(json), catalogue);

    auto changed = catalogue;
    changed.browserTab.id = 8;
    EXPECT_FALSE(changed == catalogue);

    // Keys beside the catalogue's own are ignored.
    auto extra = json;
    extra.as_object()["Unrelated"] = 1;
    EXPECT_EQ(decode<RuntimeContracts>(extra), catalogue);
}

TEST(RuntimeContracts, TheFirstMissingOrNullKeyIsNamed) {
    const auto json = encode(RuntimeContracts{});
    auto withoutAutoRun = json;
    withoutAutoRun.as_object().erase("AutoRun");
    EXPECT_TRUE(
        fails(withoutAutoRun, Kind::keyNotFound, "", "No value associated with key \"AutoRun\"."));
    auto withoutBoth = withoutAutoRun;
    withoutBoth.as_object().erase("AgentBackend");
    EXPECT_TRUE(fails(withoutBoth, Kind::keyNotFound, "",
                      "No value associated with key \"AgentBackend\"."));
    auto nullMember = json;
    nullMember.as_object()["WorkspaceWriteGrantParameters"] = nullptr;
    EXPECT_TRUE(fails(nullMember, Kind::valueNotFound, "WorkspaceWriteGrantParameters",
                      "Expected a value but found null instead."));
    auto badMember = json;
    badMember.as_object()["ChatRole"] = "narrator";
    EXPECT_TRUE(fails(badMember, Kind::dataCorrupted, "ChatRole",
                      "Cannot initialize ChatRole from invalid string value \"narrator\"."));

    // Keyed by member names instead of type names.
    boost::json::object byMember;
    for (const auto& entry : json.as_object()) {
        std::string key(entry.key());
        key[0] = static_cast<char>(std::tolower(key[0]));
        byMember[key] = entry.value();
    }
    EXPECT_TRUE(
        fails(byMember, Kind::keyNotFound, "", "No value associated with key \"AgentBackend\"."));

    struct Case {
        const char* json;
        Kind kind;
        const char* description;
    };
    for (const auto& c : {
             Case{"[]", Kind::typeMismatch, "Expected an object but found an array instead."},
             Case{R"("catalogue")", Kind::typeMismatch,
                  "Expected an object but found a string instead."},
             Case{"3", Kind::typeMismatch, "Expected an object but found a number instead."},
             Case{"null", Kind::valueNotFound, "Expected an object but found null instead."},
         }) {
        EXPECT_TRUE(fails(boost::json::parse(c.json), c.kind, "", c.description)) << c.json;
    }
}

} // namespace
