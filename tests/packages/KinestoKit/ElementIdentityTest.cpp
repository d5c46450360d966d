#include "KinestoKit/snapshot/ElementIdentity.h"

#include "KinestoKit/support/ComputerUseError.h"
#include "tests/packages/KinestoKit/TestSupport.h"

#include <gtest/gtest.h>

using namespace kinesto;
using kinesto::testing::Sim;

namespace {

const char* kIdentityFixture = R"({
  "apps": [{ "pid": 501, "name": "Notes", "windows": [{
    "id": "win", "role": "AXWindow", "title": "Notes", "children": [
      { "id": "label", "role": "AXStaticText", "value": "Total" },
      { "id": "field", "role": "AXTextField", "value": "abc", "identifier": "name-field" },
      { "id": "save", "role": "AXButton", "title": "Save" },
      { "id": "numeric", "role": "AXButton", "title": 42 },
      { "id": "pw", "role": "AXStaticText", "subrole": "AXSecureTextField", "value": "secret" }
    ] }] }]
})";

std::optional<ElementIdentity> recorded(Sim& sim, const char* id) {
    auto e = sim[id];
    auto role = stringValue(e, "AXRole");
    std::optional<std::string> value;
    if (role && ElementIdentity::valueIsName(*role)) {
        value = stringValue(e, "AXValue");
    }
    return ElementIdentity(role, stringValue(e, "AXSubrole"), stringValue(e, "AXTitle"),
                           stringValue(e, "AXDescription"), stringValue(e, "AXIdentifier"), value);
}

void expectRefused(const std::optional<ElementIdentity>& a,
                   const std::optional<ElementIdentity>& b) {
    try {
        ElementIdentity::validate("12", a, b);
        FAIL() << "expected a refusal";
    } catch (const ComputerUseError& e) {
        EXPECT_EQ(e.kind(), ComputerUseError::Kind::stateUnavailable);
        EXPECT_STREQ(e.what(),
                     "element 12 no longer has the identity the snapshot showed, or could not be "
                     "checked; call get_app_state again (nothing was sent)");
    }
}

} // namespace

TEST(ElementIdentity, NormalisesGivenTexts) {
    ElementIdentity a("AXButton", " ", "  ", "Save", std::nullopt, "ignored");
    EXPECT_EQ(a.role, "AXButton");
    EXPECT_FALSE(a.subrole);
    EXPECT_EQ(a.name, "Save"); // blank title gives way to the description
    EXPECT_FALSE(a.value);     // buttons are not named by their value
    EXPECT_EQ(a.described(), "AXButton \"Save\"");

    ElementIdentity spaces("   ", std::nullopt, " Save ", std::nullopt, std::nullopt, std::nullopt);
    EXPECT_FALSE(spaces.role);
    EXPECT_EQ(spaces.name, " Save "); // kept untrimmed, so it differs from "Save"
    EXPECT_NE(spaces, ElementIdentity(std::nullopt, std::nullopt, "Save", std::nullopt,
                                      std::nullopt, std::nullopt));
    EXPECT_EQ(ElementIdentity().described(), "");
}

TEST(ElementIdentity, CheckFollowsValueChangesOnlyForRolesNamedByTheirValue) {
    Sim sim(kIdentityFixture);
    auto label = recorded(sim, "label");
    auto field = recorded(sim, "field");
    sim.ax.applyChange(boost::json::parse(
        R"({"op":"set","element":"label","attribute":"AXValue","value":"Subtotal"})"));
    sim.ax.applyChange(boost::json::parse(
        R"({"op":"set","element":"field","attribute":"AXValue","value":"changed"})"));
    expectRefused(label, ElementIdentity::read(sim["label"]));
    EXPECT_NO_THROW(ElementIdentity::validate("3", field, ElementIdentity::read(sim["field"])));
}

TEST(ElementIdentity, TitleGoneButDescriptionStillNamesTheButton) {
    Sim sim(kIdentityFixture);
    auto save = recorded(sim, "save");
    sim.ax.applyChange(
        boost::json::parse(R"({"op":"set","element":"save","attribute":"AXTitle","value":null})"));
    sim.ax.applyChange(boost::json::parse(
        R"({"op":"set","element":"save","attribute":"AXDescription","value":"Save"})"));
    EXPECT_NO_THROW(ElementIdentity::validate("2", save, ElementIdentity::read(sim["save"])));
}

TEST(ElementIdentity, EdgeCasesOfTheCheck) {
    Sim sim(kIdentityFixture);
    // A title of the wrong kind: recorded without it, live read gives nothing.
    auto numeric = recorded(sim, "numeric");
    ASSERT_TRUE(numeric);
    EXPECT_FALSE(numeric->name);
    EXPECT_FALSE(ElementIdentity::read(sim["numeric"]));
    expectRefused(numeric, ElementIdentity::read(sim["numeric"]));

    // Secure fields never carry a value, recorded or live.
    EXPECT_FALSE(recorded(sim, "pw")->value);
    EXPECT_FALSE(ElementIdentity::read(sim["pw"])->value);

    // A recorded identity without a role always fails; two absent identities pass.
    ElementIdentity roleless(std::nullopt, std::nullopt, "x", std::nullopt, std::nullopt,
                             std::nullopt);
    expectRefused(roleless, roleless);
    EXPECT_NO_THROW(ElementIdentity::validate("1", std::nullopt, std::nullopt));
    expectRefused(std::nullopt, recorded(sim, "save"));

    // A removed element can no longer be read, so the check fails.
    auto save = recorded(sim, "save");
    auto handle = sim["save"];
    sim.ax.applyChange(boost::json::parse(R"({"op":"remove","element":"save"})"));
    expectRefused(save, ElementIdentity::read(handle));
}
