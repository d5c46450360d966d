// The app's QML sources keep texts that are not ours plain: every Text and Label says how it
// draws its text, and only the kit's renderers draw formatted text; a control whose text is not
// a literal of ours draws it through the kit's plain content (ControlText), and so do dialog
// titles, submenu titles, actions and placeholders; no view makes a tooltip of its own (the
// controls' shared one is plain), and no view opens an address past the link rule.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace qml_sources_test {

struct Source {
    QString path; // relative to the checkout
    std::string text;
};

std::vector<Source> appSources() {
    const QString root = qEnvironmentVariable("TORVANE_SOURCE_DIR");
    std::vector<Source> out;
    QDirIterator it(root + "/Torvane", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            out.push_back({QDir(root).relativeFilePath(path), file.readAll().toStdString()});
        }
    }
    return out;
}

// The text with comments and the insides of string literals blanked, so that braces and names
// in them count for nothing; lines stay where they were.
std::string code(const std::string& text) {
    std::string out = text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out.compare(i, 2, "//") == 0) {
            while (i < out.size() && out[i] != '\n') {
                out[i++] = ' ';
            }
        } else if (out.compare(i, 2, "/*") == 0) {
            while (i < out.size() && out.compare(i, 2, "*/") != 0) {
                out[i] = out[i] == '\n' ? '\n' : ' ';
                ++i;
            }
        } else if (out[i] == '"' || out[i] == '\'' || out[i] == '`') {
            const char quote = out[i];
            for (++i; i < out.size() && out[i] != quote; ++i) {
                if (out[i] == '\\' && i + 1 < out.size()) {
                    out[i++] = ' ';
                }
                if (out[i] != '\n') {
                    out[i] = ' ';
                }
            }
        }
    }
    return out;
}

bool nameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
}

struct Element {
    std::size_t line;
    std::string top; // its own bindings, without those of the elements inside it
};

// Every element of the type `name` (not a qualified or longer name ending in it).
std::vector<Element> elements(const std::string& source, const std::string& name) {
    std::vector<Element> out;
    for (std::size_t at = source.find(name); at != std::string::npos;
         at = source.find(name, at + 1)) {
        if ((at > 0 && nameChar(source[at - 1])) || nameChar(source[at + name.size()])) {
            continue;
        }
        std::size_t open = at + name.size();
        while (open < source.size() && (source[open] == ' ' || source[open] == '\t')) {
            ++open;
        }
        if (open >= source.size() || source[open] != '{') {
            continue;
        }
        Element e{static_cast<std::size_t>(std::count(source.begin(), source.begin() + at, '\n')) +
                      1,
                  {}};
        int depth = 1;
        for (std::size_t i = open + 1; i < source.size() && depth > 0; ++i) {
            if (source[i] == '{') {
                ++depth;
            } else if (source[i] == '}') {
                --depth;
            } else if (depth == 1) {
                e.top += source[i];
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The value of the binding `name:` among an element's own bindings, to the end of its line; none
// when the element does not bind it.
std::optional<std::string> binding(const std::string& top, const std::string& name) {
    for (auto at = top.find(name); at != std::string::npos; at = top.find(name, at + 1)) {
        if ((at > 0 && nameChar(top[at - 1])) || at + name.size() >= top.size()) {
            continue;
        }
        auto colon = top.find_first_not_of(" \t", at + name.size());
        if (colon == std::string::npos || top[colon] != ':') {
            continue;
        }
        const auto begin = top.find_first_not_of(" \t", colon + 1);
        const auto end = top.find('\n', begin);
        auto value = top.substr(begin, end == std::string::npos ? end : end - begin);
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) {
            value.pop_back();
        }
        return value;
    }
    return std::nullopt;
}

// A string literal of ours (its inside blanked by code()), or none at all.
bool literal(const std::string& value) {
    std::string v = value;
    for (const char* wrap : {"qsTr(", "qsTrId("}) {
        if (v.rfind(wrap, 0) == 0 && v.back() == ')') {
            v = v.substr(std::string(wrap).size(), v.size() - std::string(wrap).size() - 1);
        }
    }
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        return v.find_first_not_of(' ', 1) == v.size() - 1;
    }
    return false;
}

// The type an element is of: the first name of its file after the imports.
std::string rootType(const std::string& source) {
    std::size_t at = 0;
    while (at < source.size()) {
        const auto line = source.substr(at, source.find('\n', at) - at);
        const auto first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line.compare(first, 6, "import") != 0 &&
            line.compare(first, 6, "pragma") != 0) {
            auto end = first;
            while (end < line.size() && nameChar(line[end])) {
                ++end;
            }
            return line.substr(first, end - first);
        }
        if (source.find('\n', at) == std::string::npos) {
            break;
        }
        at = source.find('\n', at) + 1;
    }
    return {};
}

// How an element's own bindings show its text: through a content item of its own (the kit's
// ControlText, or an item that lays out texts the first test checks) or not at all; a bare Text or
// Label as the content item is a copy of the kit's, which the kit's one form replaces.
enum class Content { none, kit, own, copy };
Content contentOf(const std::string& top) {
    const auto value = binding(top, "contentItem");
    if (!value) {
        return Content::none;
    }
    auto name = value->substr(0, value->find_first_of(" \t{"));
    if (name == "ControlText") {
        return Content::kit;
    }
    return name == "Text" || name == "Label" ? Content::copy : Content::own;
}

struct ControlTypes {
    // The controls whose style draws `text` as styled text.
    std::set<std::string> drawing;
    // The app's own controls whose root gives them a content item (the kit's, or their own).
    std::set<std::string> covered;
};

// Qt's controls that draw their text through the style's content item (styled text), and every
// component of the app whose root is one of them, by the component's name.
ControlTypes controlTypes(const std::vector<Source>& sources) {
    ControlTypes out;
    out.drawing = {"Button",        "ToolButton",     "RoundButton",   "DelayButton",
                   "TabButton",     "MenuItem",       "MenuBarItem",   "ItemDelegate",
                   "CheckDelegate", "SwitchDelegate", "RadioDelegate", "SwipeDelegate",
                   "CheckBox",      "RadioButton",    "Switch"};
    std::map<std::string, std::pair<std::string, Content>> roots;
    for (const auto& source : sources) {
        const auto text = code(source.text);
        const auto name = QFileInfo(source.path).baseName().toStdString();
        const auto root = rootType(text);
        const auto elements = qml_sources_test::elements(text, root);
        roots[name] = {root, elements.empty() ? Content::none : contentOf(elements.front().top)};
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [name, root] : roots) {
            const bool control =
                out.drawing.contains(root.first) || out.covered.contains(root.first);
            if (!control || out.drawing.contains(name) || out.covered.contains(name)) {
                continue;
            }
            // A component that gives its root a content item covers every use of it; one that
            // leaves the style's draws as the style does.
            if (root.second == Content::kit || root.second == Content::own ||
                out.covered.contains(root.first)) {
                out.covered.insert(name);
            } else {
                out.drawing.insert(name);
            }
            grew = true;
        }
    }
    return out;
}

} // namespace qml_sources_test

using namespace qml_sources_test;

TEST(QmlSourcesTest, EveryTextAndLabelDrawsPlainTextUnlessAKitRendererDrawsIt) {
    // The kit's Markdown renderer, the knowledge wiki's page (rendered without markup, images or
    // links of its own), and a heading of the app's own words.
    const std::set<std::pair<QString, std::string>> formatted = {
        {"Torvane/messages/SelectableText.qml", "TextEdit.RichText"},
        {"Torvane/capture/RoruzView.qml", "TextEdit.RichText"},
        {"Torvane/settings/sections/TimeBackView.qml", "Text.StyledText"},
    };
    const auto sources = appSources();
    ASSERT_GT(sources.size(), 100u) << "the QML sources are where the test looks";
    std::size_t checked = 0;
    for (const auto& source : sources) {
        const auto text = code(source.text);
        for (const char* type : {"Text", "Label"}) {
            for (const auto& e : elements(text, type)) {
                ++checked;
                EXPECT_NE(e.top.find("textFormat"), std::string::npos)
                    << source.path.toStdString() << ":" << e.line << " " << type
                    << " does not say how it draws its text (textFormat: Text.PlainText)";
            }
        }
        // Any format but plain text only where a renderer of the kit draws it.
        const std::string key = "textFormat:";
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
            auto begin = text.find_first_not_of(" \t", at + key.size());
            auto end = begin;
            while (end < text.size() && nameChar(text[end])) {
                ++end;
            }
            const auto format = text.substr(begin, end - begin);
            if (format == "Text.PlainText" || format == "TextEdit.PlainText") {
                continue;
            }
            EXPECT_TRUE(formatted.contains({source.path, format}))
                << source.path.toStdString() << ":"
                << std::count(text.begin(), text.begin() + at, '\n') + 1 << " draws " << format;
        }
    }
    EXPECT_GT(checked, 200u);
}

TEST(QmlSourcesTest, NoViewMakesATooltipOfItsOwnOrOpensAnAddressPastTheLinkRule) {
    for (const auto& source : appSources()) {
        const auto text = code(source.text);
        // A ToolTip element of its own would draw its text in the style's AutoText; the
        // controls' shared one (ToolTip.text) and the kit's MessageTooltip are plain.
        for (const auto& e : elements(text, "ToolTip")) {
            ADD_FAILURE() << source.path.toStdString() << ":" << e.line
                          << " makes a ToolTip of its own";
        }
        const auto opens = text.find("openUrlExternally");
        EXPECT_EQ(opens, std::string::npos)
            << source.path.toStdString() << ":"
            << (opens == std::string::npos
                    ? 0
                    : std::count(text.begin(), text.begin() + opens, '\n') + 1)
            << " opens an address itself; links go through MessageKit.openLink";
    }
}

TEST(QmlSourcesTest, EveryControlDrawsTextThatIsNotALiteralOfOursThroughTheKitsPlainContent) {
    const auto sources = appSources();
    const auto types = controlTypes(sources);
    // The app's own controls are found: one that draws through the kit's content, one through
    // a layout of its own.
    EXPECT_TRUE(types.covered.contains("SetupButton")) << "the app's own controls are found";
    EXPECT_TRUE(types.covered.contains("SectionButton")) << "the app's own controls are found";
    std::size_t checked = 0;
    for (const auto& source : sources) {
        const auto text = code(source.text);
        const auto where = [&](const Element& e) {
            return source.path.toStdString() + ":" + std::to_string(e.line);
        };
        // Qt's bare button draws nothing itself, but a content item it is given is a control's
        // content all the same.
        auto all = types.drawing;
        all.insert("AbstractButton");
        for (const auto& type : all) {
            for (const auto& e : elements(text, type)) {
                ++checked;
                const auto content = contentOf(e.top);
                if (content == Content::copy) {
                    ADD_FAILURE() << where(e) << " " << type
                                  << " draws its text through a Text or Label of its own: "
                                     "contentItem: ControlText {}";
                    continue;
                }
                const auto shown = binding(e.top, "text");
                if (!types.drawing.contains(type) || !shown || literal(*shown) ||
                    content != Content::none) {
                    continue;
                }
                ADD_FAILURE() << where(e) << " " << type << " shows \"" << *shown
                              << "\" through the style's styled text: contentItem: ControlText {}";
            }
        }
        // The style draws a dialog's title (in its header), a submenu's title (in its parent's
        // menu item), an action's text (in its control) and a field's placeholder as styled text
        // too: a dialog's comes through the kit's DialogTitle, a placeholder's through its
        // FieldPlaceholder.
        for (const auto& [type, name, cover] :
             std::vector<std::tuple<std::string, std::string, std::string>>{
                 {"Dialog", "title", "DialogTitle"},
                 {"Menu", "title", ""},
                 {"Action", "text", ""},
                 {"TextField", "placeholderText", ""},
                 {"TextArea", "placeholderText", ""},
             }) {
            for (const auto& e : elements(text, type)) {
                const auto shown = binding(e.top, name);
                const auto header = binding(e.top, "header");
                if (!shown || literal(*shown) ||
                    (!cover.empty() && header && header->rfind(cover, 0) == 0)) {
                    continue;
                }
                ADD_FAILURE() << where(e) << " " << type << " shows \"" << *shown << "\" as its "
                              << name << ", which the style draws as styled text"
                              << (type == "Dialog" ? ": header: DialogTitle { dialog: … }"
                                  : name == "placeholderText"
                                      ? ": FieldPlaceholder { text: … } inside the field"
                                      : "");
            }
        }
    }
    EXPECT_GT(checked, 150u) << "the controls are where the test looks";
}
