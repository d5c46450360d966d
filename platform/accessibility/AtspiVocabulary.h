#pragma once
// How AT-SPI's roles, states and actions become the layer's vocabulary. The role table is
// in AtspiVocabulary.cpp, one row a role; what the states and interfaces answer is listed
// here, beside the functions that apply it.
//
// States (GetState) and what they answer:
//   AXEnabled    SENSITIVE or ENABLED
//   AXSelected   SELECTED
//   AXExpanded   EXPANDED; only elements that are EXPANDABLE have the attribute
//   AXFocused    FOCUSED
//   AXElementBusy  BUSY (a document still loading)
//   AXMinimized  ICONIFIED (windows)
//   AXMain       ACTIVE (windows)
//   AXValue      of check boxes, toggle buttons, radio buttons and checkable menu items:
//                1 when CHECKED, 2 when INDETERMINATE, else 0
//   AXRole       TEXT with MULTI_LINE is AXTextArea; an EDITABLE COMBO_BOX is AXComboBox
//
// Interfaces and properties:
//   AXTitle, AXDescription   the Name and Description properties; static texts (LABEL,
//                            STATIC, CAPTION, ACCELERATOR_LABEL) have no title, their name
//                            or text is their AXValue
//   AXValue                  Text.GetText of text roles, Value.CurrentValue of ranges (spin
//                            boxes, sliders, scroll bars, progress bars); text offsets count
//                            code points on the bus and UTF-16 units here
//   AXPosition, AXSize       Component.GetExtents in screen coordinates
//   AXChildren, AXParent     GetChildren and the Parent property
//   AXIdentifier             the AccessibleId property, where the app has it
//   AXPlaceholderValue       the "placeholder-text" object attribute of text inputs
//   AXSubrole                of a landmark, section, form, header or footer: the landmark its
//                            "xml-roles" object attribute names (AXLandmarkMain, ...)
//   AXURL                    Hyperlink.GetURI(0) of links; Document.GetAttributeValue("DocURL")
//                            of web documents
//   AXNumberOfCharacters, AXSelectedText, AXSelectedTextRange, AXInsertionPointLineNumber
//                            Text (CharacterCount, GetSelection, CaretOffset)
//   AXSelectedChildren       Selection (NSelectedChildren, GetSelectedChild)
//   AXMinValue, AXMaxValue, AXValueIncrement   Value (MinimumValue, MaximumValue,
//                            MinimumIncrement)
//   AXOrientation            AXVerticalOrientation for VERTICAL, AXHorizontalOrientation for
//                            HORIZONTAL
//   AXMenuItemCmdChar, AXMenuItemCmdModifiers   a menu item's shortcut, from its first
//                            action's Action.GetKeyBinding (parseKeyBinding)
//   AXMenuBar (of an app)    the first MENU_BAR in its active window (else its first window)
//   AXStringForRange, AXBoundsForRange   Text.GetText and Text.GetRangeExtents; the bounds of
//                            one character Text.GetCharacterExtents. A burst of range reads of
//                            one element reads its text (for the offsets) once
//   AXLineRangeForIndex      the range of the line that holds an offset: Text.GetStringAtOffset
//                            at line granularity (the bus numbers no lines)
//   AXVisibleCharacterRange  from the first character at the top-left corner of the element's
//                            extents, clipped to its window, to the one at the bottom-right
//                            (Text.GetOffsetAtPoint)
//   setting AXSelectedTextRange          Text.SetCaretOffset for an empty range; else
//                                        SetSelection when a selection exists, AddSelection
//                                        when there is none
//   settable AXValue         EditableText that is EDITABLE and not READ_ONLY, or Value
//   settable AXFocused       FOCUSABLE, set through Component.GrabFocus
//
// Secure text: PASSWORD_TEXT is AXTextField with the subrole AXSecureTextField, and the
// one secure-field predicate (SecureText.h) decides that no text of it is ever read, its
// length included.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvane::platform::ax::atspi {

// AT-SPI role numbers used by name in the backend (the table holds them all).
enum Role : std::uint32_t {
    roleInvalid = 0,
    roleAlert = 2,
    roleCheckBox = 7,
    roleCheckMenuItem = 8,
    roleComboBox = 11,
    roleDialog = 16,
    roleFrame = 23,
    roleLabel = 29,
    roleList = 31,
    roleListItem = 32,
    roleMenuBar = 34,
    roleMenuItem = 35,
    rolePageTab = 37,
    rolePasswordText = 40,
    roleRadioButton = 44,
    roleRadioMenuItem = 45,
    roleSpinButton = 52,
    roleText = 61,
    roleToggleButton = 62,
    roleWindow = 69,
    roleApplication = 75,
    roleEntry = 79,
    roleLink = 88,
    roleDocumentWeb = 95,
};

// AT-SPI state numbers (bits of GetState's two words).
enum State : unsigned {
    stateActive = 1,
    stateBusy = 3,
    stateChecked = 4,
    stateDefunct = 6,
    stateEditable = 7,
    stateEnabled = 8,
    stateExpandable = 9,
    stateExpanded = 10,
    stateFocusable = 11,
    stateFocused = 12,
    stateHorizontal = 16,
    stateIconified = 15,
    stateMultiLine = 17,
    stateSelected = 23,
    stateSensitive = 24,
    stateShowing = 25,
    stateVertical = 29,
    stateVisible = 30,
    stateIndeterminate = 32,
    stateReadOnly = 43,
};

struct StateSet {
    std::uint64_t bits = 0;
    bool has(State s) const { return (bits >> unsigned(s)) & 1u; }
    static StateSet fromWords(std::uint32_t low, std::uint32_t high) {
        return {std::uint64_t(low) | (std::uint64_t(high) << 32)};
    }
};

// One row of the role table.
struct RoleEntry {
    std::uint32_t role;
    const char* axRole;
    const char* axSubrole;       // null: none
    const char* roleDescription; // null: the toolkit derives the word from the role
};

// The row of a role (AXUnknown for roles the table does not know), with the state-dependent
// roles applied.
RoleEntry mapRole(std::uint32_t role, StateSet states);

// Roles whose text is their value and who have no title of their own.
bool isStaticText(std::uint32_t role);
// Roles whose AXValue is their text (Text interface), when they are not secure.
bool hasTextValue(std::uint32_t role);
// Roles whose AXValue is their check state.
bool isCheckable(std::uint32_t role);
// Roles whose elements are windows of an app.
bool isWindow(std::uint32_t role);
// Text inputs, whose object attributes may carry a placeholder.
bool isTextInput(std::uint32_t role);
// Roles that a page's landmarks come as (landmark, section, form, header, footer), whose
// "xml-roles" object attribute tells which landmark they are.
bool mayBeLandmark(std::uint32_t role);
// The landmark subrole of an "xml-roles" attribute ("main" AXLandmarkMain, "navigation",
// "banner", "complementary", "contentinfo", "search", "region", "form"); null for none.
const char* landmarkSubrole(std::string_view xmlRoles);

// A menu item's shortcut as the layer gives it (AXMenuItemCmdChar, AXMenuItemCmdModifiers):
// the key as written, and the modifiers besides Control as bits, 1 Shift, 2 Alt, 4 Super.
struct MenuShortcut {
    std::string key;
    int modifiers = 0;
    friend bool operator==(const MenuShortcut&, const MenuShortcut&) = default;
};

// The shortcut in an item's Action key binding (GetKeyBinding): Qt gives the accelerator's
// text ("Ctrl+Shift+S"), GTK "mnemonic;path;accelerator" ("s;<Alt>f:s;<Primary><Shift>s").
// Only a Control (GTK's Primary) combination with a one-character key is a shortcut; a
// mnemonic, a menu path or an accelerator without Control is none.
std::optional<MenuShortcut> parseKeyBinding(std::string_view binding);

// An AT-SPI action as the layer names it: AXPress for the primary action ("press",
// "click", "activate", "jump", and "toggle" when there is no other), AXIncrement,
// AXDecrement, AXShowMenu, the scroll actions; others as a custom action description
// ("Name:" and the action's name). Actions with no meaning to a caller ("SetFocus": focus is
// the AXFocused attribute) are dropped. The result is parallel to `names`; a dropped action
// has an empty name.
std::vector<std::string> mapActions(const std::vector<std::string>& names);

} // namespace torvane::platform::ax::atspi
