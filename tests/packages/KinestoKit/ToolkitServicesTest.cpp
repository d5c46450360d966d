#include "KinestoKit/program/FixtureBridge.h"
#include "KinestoKit/service/TextSelectionResolver.h"
#include "KinestoKit/snapshot/ElementAttributeHelpers.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "tests/packages/KinestoKit/BuilderSupport.h"
#include "tests/packages/KinestoKit/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kinesto;
using kinesto::testing::Sim;
namespace json = boost::json;

namespace {

void expectBridgeError(const std::function<void()>& body, const std::string& message) {
    kinesto::testing::expectFailure<FixtureBridgeError>(body, message);
}

} // namespace

TEST(TextSelectionResolver, ResolvesOneOccurrence) {
    using TSR = TextSelectionResolverError;
    auto expectError = [](auto body, TSR expected) {
        try {
            body();
            ADD_FAILURE() << "no error";
        } catch (const TSR& e) {
            EXPECT_EQ(e, expected) << e.what();
        }
    };
    expectError(
        [] { TextSelectionResolver::resolve("abc", "", "a", "c", TextSelectionMode::text); },
        TSR::emptyText());
    expectError([] { TextSelectionResolver::resolve("", "a", {}, {}, TextSelectionMode::text); },
                TSR::notFound());
    expectError(
        [] {
            TextSelectionResolver::resolve("to be or not to be", "be", {}, {},
                                           TextSelectionMode::text);
        },
        TSR::ambiguous(2));
    expectError(
        [] { TextSelectionResolver::resolve("aaa", "aa", {}, {}, TextSelectionMode::text); },
        TSR::ambiguous(2));
    expectError(
        [] { TextSelectionResolver::resolve("Hello", "hello", {}, {}, TextSelectionMode::text); },
        TSR::notFound());

    auto t = TextSelectionResolver::resolve("to be or not to be", "be", std::string("not to "),
                                            std::string(""), TextSelectionMode::text);
    EXPECT_EQ(t, (TextSelectionTarget{16, 2, 16, 2, TextSelectionMode::text}));
    auto emoji =
        TextSelectionResolver::resolve("\U0001F600hi", "hi", {}, {}, TextSelectionMode::text);
    EXPECT_EQ(emoji.matchedLocation, 2);
    std::string value = "0123456789abcde-rest";
    auto after =
        TextSelectionResolver::resolve(value, "abcde", {}, {}, TextSelectionMode::cursorAfter);
    EXPECT_EQ(after, (TextSelectionTarget{15, 0, 10, 5, TextSelectionMode::cursorAfter}));
    auto before =
        TextSelectionResolver::resolve(value, "abcde", {}, {}, TextSelectionMode::cursorBefore);
    EXPECT_EQ(before, (TextSelectionTarget{10, 0, 10, 5, TextSelectionMode::cursorBefore}));
    // A decomposed quote finds the composed text.
    auto composed = TextSelectionResolver::resolve("caf\u00e9 au lait", "cafe\u0301", {}, {},
                                                   TextSelectionMode::text);
    EXPECT_EQ(composed.matchedLength, 4);
    // A composed quote finds the decomposed text; the range is in the value's own units.
    auto decomposed = TextSelectionResolver::resolve(
        "x cafe\u0301 au lait", "caf\u00e9", std::string("x "), {}, TextSelectionMode::cursorAfter);
    EXPECT_EQ(decomposed, (TextSelectionTarget{7, 0, 2, 5, TextSelectionMode::cursorAfter}));
    // Both spellings count as occurrences; a letter inside an accented one is no occurrence.
    expectError(
        [] {
            TextSelectionResolver::resolve("caf\u00e9 / cafe\u0301", "caf\u00e9", {}, {},
                                           TextSelectionMode::text);
        },
        TSR::ambiguous(2));
    expectError(
        [] { TextSelectionResolver::resolve("caf\u00e9", "e", {}, {}, TextSelectionMode::text); },
        TSR::notFound());
    EXPECT_EQ(textSelectionMode("cursor_before"), TextSelectionMode::cursorBefore);
    EXPECT_FALSE(textSelectionMode("Cursor_Before"));
    EXPECT_EQ(allTextSelectionModes().size(), 3u);
}

TEST(ElementAttributeHelpers, ReadsSettableChecksAndRoles) {
    Sim sim(kinesto::testing::oneWindow(json::array{
        json::object{{"id", "pw"},
                     {"role", "AXTextField"},
                     {"subrole", "AXSecureTextField"},
                     {"value", "hunter2"},
                     {"title", "Password"}},
        json::object{{"id", "num"},
                     {"role", "AXButton"},
                     {"roleDescription", 5},
                     {"settable", json::array{"AXValue"}}},
    }));
    EXPECT_FALSE(ComputerUseService::stringValue(sim["pw"], "AXValue"));
    EXPECT_EQ(sim.ax.singleReads("AXValue"), 0);
    EXPECT_EQ(ComputerUseService::stringValue(sim["pw"], "AXTitle"), "Password");
    EXPECT_FALSE(ComputerUseService::stringValue(sim["num"], "AXRoleDescription"));
    EXPECT_TRUE(ComputerUseService::isSettableForSetValue(sim["num"], "AXValue"));
    sim.ax.setResponsiveness(501, ax::SimulatedAccessibility::Responsiveness::unresponsive);
    kinesto::testing::expectError(
        [&] { ComputerUseService::isSettableForSetValue(sim["num"], "AXValue"); },
        ComputerUseError::Kind::message,
        "isAttributeSettable(AXValue) on the accessibility bus failed with -25204");
    EXPECT_TRUE(ComputerUseService::isTextEntryRole(std::string("AXTextArea")));
    EXPECT_FALSE(ComputerUseService::isTextEntryRole(std::string("AXTextView")));
    EXPECT_FALSE(ComputerUseService::isTextEntryRole(std::nullopt));
    AppSnapshot s;
    s.app.name = "Mail";
    EXPECT_EQ(ComputerUseService::inputFallbackLine("click", "element 3", s),
              "[kinesto] global pointer fallback tool=click app=Mail target=element 3\n");
}

class FixtureBridgeTest : public ::testing::Test {
protected:
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kinesto-bridge-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::remove_all(dir); }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }
};

TEST_F(FixtureBridgeTest, DecodesRequiredAndOptionalMembers) {
    const char* minimal = R"({"windowTitle":"W","windowBounds":{"x":0,"y":0,"width":10,"height":10},
        "elements":[{"identifier":"a","index":0,"role":"AXButton","actions":[],
                     "frame":{"x":1,"y":2,"width":3,"height":4}}]})";
    auto state = FixtureBridge::decodeState(json::parse(minimal));
    EXPECT_FALSE(state.isActive);
    EXPECT_FALSE(state.processIdentifier);
    EXPECT_EQ(state.elements[0].frame, (FixtureRect{1, 2, 3, 4}));
    for (const char* missing : {"windowTitle", "windowBounds", "elements"}) {
        auto value = json::parse(minimal);
        value.as_object().erase(missing);
        expectBridgeError([&] { FixtureBridge::decodeState(value); },
                          std::string("fixture state: missing ") + missing);
    }
    for (const char* missing : {"identifier", "index", "role", "actions", "frame"}) {
        auto value = json::parse(minimal);
        value.at("elements").at(0).as_object().erase(missing);
        expectBridgeError([&] { FixtureBridge::decodeState(value); },
                          std::string("fixture state: missing elements[0].") + missing);
    }
    auto wrongKind = json::parse(minimal);
    wrongKind.at("elements").at(0).as_object()["index"] = "first";
    expectBridgeError([&] { FixtureBridge::decodeState(wrongKind); },
                      "fixture state: elements[0].index must be an integer");
    FixtureCommand press;
    press.kind = "press_key";
    press.identifier = "fixture-key-capture";
    press.value = "cmd+a";
    EXPECT_EQ(json::serialize(FixtureBridge::encodeCommand(press)),
              R"({"kind":"press_key","identifier":"fixture-key-capture","value":"cmd+a"})");
    EXPECT_EQ(FixtureRect::fromRect(5, 6, -10, 4), (FixtureRect{5, 6, 10, 4}));
}

TEST_F(FixtureBridgeTest, WritesAtomicallyIntoAPrivateFolderAndReadsBack) {
    torvane::platform::ManualClock clock;
    EXPECT_FALSE(FixtureBridge::readState(dir, clock));
    FixtureAppState state;
    state.windowTitle = "Fixture";
    state.processIdentifier = 77;
    state.selectedText = "x";
    state.elements = {
        {"fixture-input", 1, "AXTextField", std::nullopt, std::string("v"), {}, {1, 2, 3, 4}}};
    FixtureBridge::writeState(state, dir);
    struct stat st {};
    ASSERT_EQ(::stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(FixtureBridge::readState(dir, clock), state);
    EXPECT_EQ(clock.sleepCount(), 0);
}

TEST_F(FixtureBridgeTest, RefusesLinksAndSharedFoldersAndRetriesBadFiles) {
    torvane::platform::ManualClock clock;
    FixtureAppState state;
    state.windowTitle = "Fixture";
    FixtureBridge::writeState(state, dir);

    // A state file that stays broken is retried 5 times, 0.05 s apart, then reported.
    {
        std::ofstream(FixtureBridge::stateFileURL(dir)) << "{ not json";
        double start = clock.now();
        expectBridgeError([&] { FixtureBridge::readState(dir, clock); },
                          "fixture state " + FixtureBridge::stateFileURL(dir).string() +
                              " is not JSON: syntax error");
        EXPECT_NEAR(clock.now() - start, 0.2, 1e-9);
    }
    // A symbolic link in place of the file is not followed.
    auto elsewhere =
        dir.parent_path() / ("kinesto-elsewhere-" + std::to_string(::getpid()) + ".json");
    std::ofstream(elsewhere) << json::serialize(FixtureBridge::encodeState(state));
    std::filesystem::remove(FixtureBridge::stateFileURL(dir));
    std::filesystem::create_symlink(elsewhere, FixtureBridge::stateFileURL(dir));
    expectBridgeError([&] { FixtureBridge::readState(dir, clock); },
                      "fixture state " + FixtureBridge::stateFileURL(dir).string() +
                          " cannot be opened: Too many levels of symbolic links");
    std::filesystem::remove(elsewhere);
    std::filesystem::remove(FixtureBridge::stateFileURL(dir));

    // A folder others can reach is refused for reading and writing.
    FixtureBridge::writeState(state, dir);
    std::filesystem::permissions(
        dir, std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
        std::filesystem::perm_options::add);
    const std::string notPrivate =
        "fixture state folder " + dir.string() + " is not private to this user";
    expectBridgeError([&] { FixtureBridge::readState(dir, clock); }, notPrivate);
    expectBridgeError([&] { FixtureBridge::writeState(state, dir); }, notPrivate);
}
