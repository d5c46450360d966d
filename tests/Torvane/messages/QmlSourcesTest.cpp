// The app's QML sources keep texts that are not ours plain: every Text and Label says how it
// draws its text, and only the kit's renderers draw formatted text; no view makes a tooltip of
// its own (the controls' shared one is plain), and no view opens an address past the link rule.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <string>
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
