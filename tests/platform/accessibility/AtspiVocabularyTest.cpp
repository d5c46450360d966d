#include "platform/accessibility/AtspiVocabulary.h"

#include "platform/accessibility/SecureText.h"

#include <gtest/gtest.h>
#include <optional>

using namespace torvane::platform::ax;
using namespace torvane::platform::ax::atspi;

TEST(AtspiVocabulary, NamesEachToolkitsActionsOnce) {
    struct Case {
        const char* toolkit;
        std::vector<std::string> names;
        std::vector<std::string> mapped;
    };
    std::vector<Case> cases = {
        {"Qt button", {"Press", "SetFocus"}, {"AXPress", ""}},
        {"GTK button", {"click", "press", "release"}, {"AXPress", "", ""}},
        {"Qt check box", {"Toggle", "SetFocus"}, {"AXPress", ""}},
        {"a toggle beside a press", {"Press", "Toggle"}, {"AXPress", "Name:Toggle"}},
        {"Qt spin box", {"SetFocus", "Increase", "Decrease"}, {"", "AXIncrement", "AXDecrement"}},
        {"Chromium link", {"jump", "showContextMenu"}, {"AXPress", "AXShowMenu"}},
        {"scrolling", {"scroll_down", "Scroll Left"}, {"AXScrollDownByPage", "AXScrollLeftByPage"}},
        {"GTK expander",
         {"activate", "expand or contract"},
         {"AXPress", "Name:expand or contract"}},
    };
    for (auto& c : cases) {
        EXPECT_EQ(mapActions(c.names), c.mapped) << c.toolkit;
    }
}

namespace {

bool secure(const RoleEntry& e) {
    return isSecureTextField(std::string_view(e.axRole),
                             e.axSubrole ? std::optional<std::string_view>(e.axSubrole)
                                         : std::nullopt);
}

} // namespace

TEST(AtspiVocabulary, MapsRolesWithTheirStates) {
    EXPECT_STREQ(mapRole(rolePasswordText, {}).axRole, "AXTextField");
    EXPECT_TRUE(secure(mapRole(rolePasswordText, {})));
    EXPECT_FALSE(secure(mapRole(roleText, {})));
    EXPECT_FALSE(secure(mapRole(roleEntry, {})));

    StateSet multiLine;
    multiLine.bits = std::uint64_t(1) << stateMultiLine;
    EXPECT_STREQ(mapRole(roleText, multiLine).axRole, "AXTextArea");
    EXPECT_STREQ(mapRole(roleText, {}).axRole, "AXTextField");
    StateSet editable;
    editable.bits = std::uint64_t(1) << stateEditable;
    EXPECT_STREQ(mapRole(roleComboBox, editable).axRole, "AXComboBox");
    EXPECT_STREQ(mapRole(roleComboBox, {}).axRole, "AXPopUpButton");

    auto frame = mapRole(roleFrame, {});
    EXPECT_STREQ(frame.axRole, "AXWindow");
    EXPECT_STREQ(frame.axSubrole, "AXStandardWindow");
    EXPECT_STREQ(mapRole(roleDialog, {}).axSubrole, "AXDialog");
    EXPECT_STREQ(mapRole(roleDocumentWeb, {}).axRole, "AXWebArea");
    EXPECT_STREQ(mapRole(rolePageTab, {}).roleDescription, "tab");
    EXPECT_STREQ(mapRole(9999, {}).axRole, "AXUnknown");

    // Words that split into two 32-bit halves on the bus.
    auto states = StateSet::fromWords(1u << stateFocused, 1u << (stateReadOnly - 32));
    EXPECT_TRUE(states.has(stateFocused));
    EXPECT_TRUE(states.has(stateReadOnly));
    EXPECT_FALSE(states.has(stateChecked));
}

TEST(AtspiVocabulary, ReadsAMenuItemsShortcutFromItsKeyBinding) {
    struct Case {
        const char* binding;
        std::optional<MenuShortcut> shortcut;
    };
    const Case cases[] = {
        // Qt: the accelerator's text.
        {"Ctrl+N", MenuShortcut{"N", 0}},
        {"Ctrl+Shift+S", MenuShortcut{"S", 1}},
        {"Ctrl+Alt+P", MenuShortcut{"P", 2}},
        {"Ctrl++", MenuShortcut{"+", 0}},
        {"Meta+Ctrl+Q", MenuShortcut{"Q", 4}},
        {"Alt+F", std::nullopt}, // a menu title's mnemonic
        {"F3", std::nullopt},
        {"Ctrl+F3", std::nullopt},
        {"Ctrl+K, Ctrl+C", std::nullopt}, // a chord of two keys
        {"Ctrl+O;Ctrl+Shift+O", MenuShortcut{"O", 0}},
        // GTK: mnemonic, path, accelerator.
        {"n;<Alt>f:n;<Primary>n", MenuShortcut{"n", 0}},
        {"a;<Alt>f:a;<Primary><Shift>s", MenuShortcut{"s", 1}},
        {"q;<Alt>f:q;<Control>q", MenuShortcut{"q", 0}},
        {"l;<Alt>f:l;", std::nullopt}, // no accelerator
        {"s;<Alt>f:s;<Primary>Delete", std::nullopt},
        {"<Primary><Bogus>x", std::nullopt},
        {"<Primary>\xc3\xa9", MenuShortcut{"\xc3\xa9", 0}},
        {"", std::nullopt},
    };
    for (auto& c : cases) {
        EXPECT_EQ(parseKeyBinding(c.binding), c.shortcut) << c.binding;
    }
}
