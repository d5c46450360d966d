#include "platform/accessibility/AtspiVocabulary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace torvane::platform::ax::atspi {

namespace {

// Every AT-SPI role (numbered as at-spi2-core 2.46 numbers them) and what the layer calls it.
// Containers without a counterpart are groups; the role description keeps what they are
// where the outline would otherwise lose it (a tab, a heading, a toggle button).
// clang-format off
constexpr std::array<RoleEntry, 130> roleTable{{
    {0,   "AXUnknown",           nullptr,              nullptr},            // invalid
    {1,   "AXStaticText",        nullptr,              nullptr},            // accelerator label
    {2,   "AXWindow",            "AXDialog",           "alert"},            // alert
    {3,   "AXImage",             nullptr,              "animation"},        // animation
    {4,   "AXImage",             nullptr,              "arrow"},            // arrow
    {5,   "AXGroup",             nullptr,              nullptr},            // calendar
    {6,   "AXGroup",             nullptr,              nullptr},            // canvas
    {7,   "AXCheckBox",          nullptr,              nullptr},            // check box
    {8,   "AXMenuItem",          nullptr,              nullptr},            // check menu item
    {9,   "AXColorWell",         nullptr,              nullptr},            // color chooser
    {10,  "AXCell",              nullptr,              "column header"},    // column header
    {11,  "AXPopUpButton",       nullptr,              nullptr},            // combo box
    {12,  "AXDateField",         nullptr,              nullptr},            // date editor
    {13,  "AXImage",             nullptr,              "desktop icon"},     // desktop icon
    {14,  "AXGroup",             nullptr,              nullptr},            // desktop frame
    {15,  "AXSlider",            nullptr,              "dial"},             // dial
    {16,  "AXWindow",            "AXDialog",           nullptr},            // dialog
    {17,  "AXGroup",             nullptr,              nullptr},            // directory pane
    {18,  "AXGroup",             nullptr,              nullptr},            // drawing area
    {19,  "AXWindow",            "AXDialog",           "file chooser"},     // file chooser
    {20,  "AXGroup",             nullptr,              nullptr},            // filler
    {21,  "AXGroup",             nullptr,              nullptr},            // focus traversable
    {22,  "AXGroup",             nullptr,              nullptr},            // font chooser
    {23,  "AXWindow",            "AXStandardWindow",   nullptr},            // frame
    {24,  "AXGroup",             nullptr,              nullptr},            // glass pane
    {25,  "AXGroup",             nullptr,              nullptr},            // html container
    {26,  "AXImage",             nullptr,              "icon"},             // icon
    {27,  "AXImage",             nullptr,              nullptr},            // image
    {28,  "AXGroup",             nullptr,              nullptr},            // internal frame
    {29,  "AXStaticText",        nullptr,              nullptr},            // label
    {30,  "AXGroup",             nullptr,              nullptr},            // layered pane
    {31,  "AXList",              nullptr,              nullptr},            // list
    {32,  "AXRow",               nullptr,              nullptr},            // list item
    {33,  "AXMenu",              nullptr,              nullptr},            // menu
    {34,  "AXMenuBar",           nullptr,              nullptr},            // menu bar
    {35,  "AXMenuItem",          nullptr,              nullptr},            // menu item
    {36,  "AXGroup",             nullptr,              nullptr},            // option pane
    {37,  "AXRadioButton",       "AXTabButton",        "tab"},              // page tab
    {38,  "AXTabGroup",          nullptr,              nullptr},            // page tab list
    {39,  "AXGroup",             nullptr,              nullptr},            // panel
    {40,  "AXTextField",         "AXSecureTextField",  "secure text field"},// password text
    {41,  "AXMenu",              nullptr,              nullptr},            // popup menu
    {42,  "AXProgressIndicator", nullptr,              nullptr},            // progress bar
    {43,  "AXButton",            nullptr,              nullptr},            // push button
    {44,  "AXRadioButton",       nullptr,              nullptr},            // radio button
    {45,  "AXMenuItem",          nullptr,              nullptr},            // radio menu item
    {46,  "AXGroup",             nullptr,              nullptr},            // root pane
    {47,  "AXCell",              nullptr,              "row header"},       // row header
    {48,  "AXScrollBar",         nullptr,              nullptr},            // scroll bar
    {49,  "AXScrollArea",        nullptr,              nullptr},            // scroll pane
    {50,  "AXSplitter",          nullptr,              "separator"},        // separator
    {51,  "AXSlider",            nullptr,              nullptr},            // slider
    {52,  "AXIncrementor",       nullptr,              "spin box"},         // spin button
    {53,  "AXSplitGroup",        nullptr,              nullptr},            // split pane
    {54,  "AXGroup",             nullptr,              nullptr},            // status bar
    {55,  "AXTable",             nullptr,              nullptr},            // table
    {56,  "AXCell",              nullptr,              nullptr},            // table cell
    {57,  "AXCell",              nullptr,              "column header"},    // table column header
    {58,  "AXCell",              nullptr,              "row header"},       // table row header
    {59,  "AXMenuItem",          nullptr,              nullptr},            // tearoff menu item
    {60,  "AXTextArea",          nullptr,              "terminal"},         // terminal
    {61,  "AXTextField",         nullptr,              nullptr},            // text
    {62,  "AXCheckBox",          "AXToggle",           "toggle button"},    // toggle button
    {63,  "AXToolbar",           nullptr,              nullptr},            // tool bar
    {64,  "AXHelpTag",           nullptr,              "tool tip"},         // tool tip
    {65,  "AXOutline",           nullptr,              nullptr},            // tree
    {66,  "AXOutline",           nullptr,              nullptr},            // tree table
    {67,  "AXUnknown",           nullptr,              nullptr},            // unknown
    {68,  "AXGroup",             nullptr,              nullptr},            // viewport
    {69,  "AXWindow",            nullptr,              nullptr},            // window
    {70,  "AXUnknown",           nullptr,              nullptr},            // extended
    {71,  "AXGroup",             nullptr,              nullptr},            // header
    {72,  "AXGroup",             nullptr,              nullptr},            // footer
    {73,  "AXGroup",             nullptr,              nullptr},            // paragraph
    {74,  "AXRuler",             nullptr,              nullptr},            // ruler
    {75,  "AXApplication",       nullptr,              nullptr},            // application
    {76,  "AXComboBox",          nullptr,              nullptr},            // autocomplete
    {77,  "AXTextField",         nullptr,              nullptr},            // edit bar
    {78,  "AXGroup",             nullptr,              nullptr},            // embedded
    {79,  "AXTextField",         nullptr,              nullptr},            // entry
    {80,  "AXImage",             nullptr,              "chart"},            // chart
    {81,  "AXStaticText",        nullptr,              nullptr},            // caption
    {82,  "AXGroup",             nullptr,              nullptr},            // document frame
    {83,  "AXHeading",           nullptr,              "heading"},          // heading
    {84,  "AXGroup",             nullptr,              nullptr},            // page
    {85,  "AXGroup",             nullptr,              nullptr},            // section
    {86,  "AXUnknown",           nullptr,              nullptr},            // redundant object
    {87,  "AXGroup",             nullptr,              nullptr},            // form
    {88,  "AXLink",              nullptr,              nullptr},            // link
    {89,  "AXWindow",            nullptr,              nullptr},            // input method window
    {90,  "AXRow",               nullptr,              nullptr},            // table row
    {91,  "AXRow",               "AXOutlineRow",       nullptr},            // tree item
    {92,  "AXGroup",             nullptr,              nullptr},            // document spreadsheet
    {93,  "AXGroup",             nullptr,              nullptr},            // document presentation
    {94,  "AXTextArea",          nullptr,              "document"},         // document text
    {95,  "AXWebArea",           nullptr,              "HTML content"},     // document web
    {96,  "AXGroup",             nullptr,              nullptr},            // document email
    {97,  "AXGroup",             nullptr,              nullptr},            // comment
    {98,  "AXList",              nullptr,              nullptr},            // list box
    {99,  "AXGroup",             nullptr,              nullptr},            // grouping
    {100, "AXImage",             nullptr,              "image map"},        // image map
    {101, "AXGroup",             nullptr,              nullptr},            // notification
    {102, "AXGroup",             nullptr,              nullptr},            // info bar
    {103, "AXLevelIndicator",    nullptr,              nullptr},            // level bar
    {104, "AXGroup",             nullptr,              nullptr},            // title bar
    {105, "AXGroup",             nullptr,              nullptr},            // block quote
    {106, "AXGroup",             nullptr,              nullptr},            // audio
    {107, "AXGroup",             nullptr,              nullptr},            // video
    {108, "AXGroup",             nullptr,              nullptr},            // definition
    {109, "AXGroup",             nullptr,              nullptr},            // article
    {110, "AXGroup",             nullptr,              nullptr},            // landmark
    {111, "AXGroup",             nullptr,              nullptr},            // log
    {112, "AXGroup",             nullptr,              nullptr},            // marquee
    {113, "AXGroup",             nullptr,              nullptr},            // math
    {114, "AXLevelIndicator",    nullptr,              "rating"},           // rating
    {115, "AXGroup",             nullptr,              nullptr},            // timer
    {116, "AXStaticText",        nullptr,              nullptr},            // static
    {117, "AXGroup",             nullptr,              nullptr},            // math fraction
    {118, "AXGroup",             nullptr,              nullptr},            // math root
    {119, "AXGroup",             nullptr,              nullptr},            // subscript
    {120, "AXGroup",             nullptr,              nullptr},            // superscript
    {121, "AXList",              nullptr,              nullptr},            // description list
    {122, "AXStaticText",        nullptr,              nullptr},            // description term
    {123, "AXGroup",             nullptr,              nullptr},            // description value
    {124, "AXGroup",             nullptr,              nullptr},            // footnote
    {125, "AXGroup",             nullptr,              nullptr},            // content deletion
    {126, "AXGroup",             nullptr,              nullptr},            // content insertion
    {127, "AXGroup",             nullptr,              nullptr},            // mark
    {128, "AXGroup",             nullptr,              nullptr},            // suggestion
    {129, "AXMenuButton",        nullptr,              nullptr},            // push button menu
}};
// clang-format on

constexpr bool tableIsIndexed() {
    for (std::size_t i = 0; i < roleTable.size(); ++i) {
        if (roleTable[i].role != i) {
            return false;
        }
    }
    return true;
}
static_assert(tableIsIndexed(), "the role table has one row a role, in role order");

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

} // namespace

RoleEntry mapRole(std::uint32_t role, StateSet states) {
    if (role >= roleTable.size()) {
        return {role, "AXUnknown", nullptr, nullptr};
    }
    RoleEntry entry = roleTable[role];
    if (role == roleText && states.has(stateMultiLine)) {
        entry.axRole = "AXTextArea";
    }
    if (role == roleComboBox && states.has(stateEditable)) {
        entry.axRole = "AXComboBox";
    }
    return entry;
}

bool isStaticText(std::uint32_t role) {
    return role == 1 || role == roleLabel || role == 81 || role == 116 || role == 122;
}

bool hasTextValue(std::uint32_t role) {
    switch (role) {
    case roleText:
    case roleEntry:
    case roleComboBox:
    case 60: // terminal
    case 76: // autocomplete
    case 77: // edit bar
    case 94: // document text
    case 12: // date editor
        return true;
    default:
        return isStaticText(role);
    }
}

bool isCheckable(std::uint32_t role) {
    return role == roleCheckBox || role == roleToggleButton || role == roleRadioButton ||
           role == roleCheckMenuItem || role == roleRadioMenuItem || role == rolePageTab;
}

bool isWindow(std::uint32_t role) {
    return role < roleTable.size() && std::string_view(roleTable[role].axRole) == "AXWindow";
}

bool mayBeLandmark(std::uint32_t role) {
    switch (role) {
    case 71:  // header
    case 72:  // footer
    case 85:  // section
    case 87:  // form
    case 110: // landmark
        return true;
    default:
        return false;
    }
}

const char* landmarkSubrole(std::string_view xmlRoles) {
    static constexpr std::pair<std::string_view, const char*> table[] = {
        {"main", "AXLandmarkMain"},
        {"navigation", "AXLandmarkNavigation"},
        {"banner", "AXLandmarkBanner"},
        {"complementary", "AXLandmarkComplementary"},
        {"contentinfo", "AXLandmarkContentInfo"},
        {"search", "AXLandmarkSearch"},
        {"region", "AXLandmarkRegion"},
        {"form", "AXLandmarkForm"},
    };
    // The attribute may list several roles, separated by spaces: the first landmark counts.
    std::size_t at = 0;
    while (at < xmlRoles.size()) {
        const auto end = std::min(xmlRoles.find(' ', at), xmlRoles.size());
        const auto token = xmlRoles.substr(at, end - at);
        for (const auto& [word, subrole] : table) {
            if (token == word) {
                return subrole;
            }
        }
        at = end + 1;
    }
    return nullptr;
}

bool isTextInput(std::uint32_t role) {
    return role == roleText || role == roleEntry || role == rolePasswordText ||
           role == roleComboBox || role == 76 || role == 77 || role == roleSpinButton;
}

namespace {

// One accelerator: GTK's "<Primary><Shift>s" or Qt's "Ctrl+Shift+S".
std::optional<MenuShortcut> parseAccelerator(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    bool control = false;
    int modifiers = 0;
    auto modifier = [&](std::string name) {
        name = lowered(name);
        if (name == "control" || name == "ctrl" || name == "primary" || name == "ctl") {
            control = true;
        } else if (name == "shift" || name == "shft") {
            modifiers |= 1;
        } else if (name == "alt" || name == "mod1" || name == "option") {
            modifiers |= 2;
        } else if (name == "super" || name == "meta" || name == "mod4" || name == "hyper") {
            modifiers |= 4;
        } else {
            return false;
        }
        return true;
    };
    std::string key;
    if (!text.empty() && text.front() == '<') {
        while (!text.empty() && text.front() == '<') {
            auto close = text.find('>');
            if (close == std::string_view::npos ||
                !modifier(std::string(text.substr(1, close - 1)))) {
                return std::nullopt;
            }
            text.remove_prefix(close + 1);
        }
        key = std::string(text);
    } else {
        // "Ctrl+Shift+S"; the last part is the key, which may itself be "+" ("Ctrl++").
        while (true) {
            auto plus = text.find('+', 1);
            if (plus == std::string_view::npos) {
                break;
            }
            if (!modifier(std::string(text.substr(0, plus)))) {
                return std::nullopt;
            }
            text.remove_prefix(plus + 1);
        }
        key = std::string(text);
    }
    // One character: one byte, or one UTF-8 sequence.
    bool oneCharacter =
        !key.empty() && (key.size() == 1 || ((unsigned char)key[0] >= 0xC0 && key.size() <= 4 &&
                                             std::all_of(key.begin() + 1, key.end(), [](char c) {
                                                 return ((unsigned char)c & 0xC0) == 0x80;
                                             })));
    if (!control || !oneCharacter) {
        return std::nullopt;
    }
    return MenuShortcut{key, modifiers};
}

} // namespace

std::optional<MenuShortcut> parseKeyBinding(std::string_view binding) {
    // The parts are separated by ";" (GTK's three, or Qt's several shortcuts).
    std::optional<MenuShortcut> found;
    std::size_t start = 0;
    while (start <= binding.size() && !found) {
        auto end = binding.find(';', start);
        auto part = binding.substr(start, end == std::string_view::npos ? end : end - start);
        // A GTK menu path ("<Alt>f:s") is how the item is reached, and a Qt chord ("Ctrl+K,
        // Ctrl+C") takes more than one key: neither is a shortcut a key press matches.
        if (part.find(':') == std::string_view::npos && part.find(", ") == std::string_view::npos) {
            found = parseAccelerator(part);
        }
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return found;
}

std::vector<std::string> mapActions(const std::vector<std::string>& names) {
    std::vector<std::string> out(names.size());
    bool primaryTaken = false;
    for (auto& n : names) {
        auto l = lowered(n);
        if (l == "press" || l == "click" || l == "activate" || l == "jump") {
            primaryTaken = true;
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto l = lowered(names[i]);
        std::erase(l, ' ');
        std::erase(l, '_');
        std::erase(l, '-');
        std::string mapped;
        if (l == "press" || l == "click" || l == "activate" || l == "jump" ||
            (l == "toggle" && !primaryTaken)) {
            mapped = "AXPress";
        } else if (l == "increase" || l == "increment") {
            mapped = "AXIncrement";
        } else if (l == "decrease" || l == "decrement") {
            mapped = "AXDecrement";
        } else if (l == "showmenu" || l == "showcontextmenu" || l == "menu" || l == "contextmenu") {
            mapped = "AXShowMenu";
        } else if (l == "scrollup" || l == "scrolldown" || l == "scrollleft" ||
                   l == "scrollright") {
            auto dir = l.substr(6);
            dir[0] = char(std::toupper(static_cast<unsigned char>(dir[0])));
            mapped = "AXScroll" + dir + "ByPage";
        } else if (l == "setfocus" || l == "release" || l.empty()) {
            mapped.clear();
        } else {
            mapped = "Name:" + names[i];
        }
        // One action answers each layer name: the first of a toolkit's synonyms.
        if (!mapped.empty() && std::find(out.begin(), out.end(), mapped) != out.end()) {
            mapped.clear();
        }
        out[i] = std::move(mapped);
    }
    return out;
}

} // namespace torvane::platform::ax::atspi
