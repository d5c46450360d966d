// The root record of the runtime contracts: every type under its own name, strictly read.

#include "Torvane/runtime/RuntimeContracts.h"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

using namespace torvane::runtime;
using torvane::contracts::decode;
using torvane::contracts::DecodingError;
using torvane::contracts::encode;

namespace {

std::string failure(const boost::json::value& json) {
    try {
        decode<RuntimeContracts>(json);
    } catch (const DecodingError& e) {
        return e.what();
    }
    return "decoded";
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
    EXPECT_NE(failure(withoutAutoRun).find("AutoRun"), std::string::npos);
    auto withoutBoth = withoutAutoRun;
    withoutBoth.as_object().erase("AgentBackend");
    EXPECT_NE(failure(withoutBoth).find("AgentBackend"), std::string::npos);
    EXPECT_EQ(failure(withoutBoth).find("AutoRun"), std::string::npos);
    auto nullMember = json;
    nullMember.as_object()["WorkspaceWriteGrantParameters"] = nullptr;
    EXPECT_NE(failure(nullMember).find("WorkspaceWriteGrantParameters"), std::string::npos);
    auto badMember = json;
    badMember.as_object()["ChatRole"] = "narrator";
    EXPECT_NE(failure(badMember).find("ChatRole"), std::string::npos);

    // Keyed by member names instead of type names.
    boost::json::object byMember;
    for (const auto& entry : json.as_object()) {
        std::string key(entry.key());
        key[0] = static_cast<char>(std::tolower(key[0]));
        byMember[key] = entry.value();
    }
    EXPECT_NE(failure(byMember).find("AgentBackend"), std::string::npos);

    for (const char* other : {"[]", R"("catalogue")", "null", "3"}) {
        EXPECT_THROW(decode<RuntimeContracts>(boost::json::parse(other)), DecodingError);
    }
}

} // namespace
