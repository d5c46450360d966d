// The layers of the tree, kept by reading its sources: every include and QML import of
// Torvane/, platform/ and packages/ goes down the layer order or stays in its own layer.
//
//   platform/                 under everything: includes nothing of Torvane/ or the packages
//   Torvane/contracts         the host's records: includes nothing else of Torvane/
//   Torvane/core              the foundations, built on the records
//   Torvane/identity          sign-in, the keyring and analytics
//   Torvane/runtime           the link to the runtime host (its bridge reports to the analytics)
//   Torvane/kit               the interface kit; then Torvane/messages, which builds on it
//   the features              capture, chat, home, insitu, meetings, onboarding, overlays, ...
//   Torvane/session           joins the features
//   Torvane/shell             the app itself
//
// Only platform/ includes the desktop's own headers (X11, xcb, xkbcommon, AT-SPI, libpulse) or
// a platform backend built on them; everything else takes its backends from platform/desktop.
// A folder of Torvane/ that is in no layer fails too, so that a new area is placed when it is
// made. Tests, benchmarks and fuzz targets may reach any layer and are not read.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The layers of Torvane/, lowest first; an area may include its own layer and those below.
const std::map<std::string, int>& layers() {
    static const std::map<std::string, int> table = [] {
        const std::vector<std::vector<std::string>> order = {
            {"contracts"},
            {"core"},
            {"identity"},
            {"runtime"},
            {"kit"},
            {"messages"},
            {"capture", "chat", "home", "insitu", "meetings", "onboarding", "overlays",
             "permissions", "runs", "settings", "sharing", "suggestions"},
            {"session"},
            {"shell"},
        };
        std::map<std::string, int> out;
        for (int rank = 0; rank < int(order.size()); ++rank) {
            for (const auto& area : order[rank]) {
                out[area] = rank;
            }
        }
        return out;
    }();
    return table;
}

const int featureLayer = 6;

std::string layerName(const std::string& area) {
    return layers().at(area) == featureLayer ? area + " (a feature)" : area;
}

struct Crossing {
    std::string file; // relative to the root
    int line = 0;
    std::string what;
    friend bool operator==(const Crossing&, const Crossing&) = default;
};

// The desktop's own headers, and the platform backends built on them.
bool isDesktopHeader(const std::string& path) {
    static const std::regex system(R"(^(xcb|X11|xkbcommon|pulse|atspi|at-spi-2\.0)/)");
    static const std::regex backend(
        R"(^platform/[^/]+/(X11|Xcb|XInput|Atspi|Pulse|Linux|QtCursor)[^/]*$)");
    return std::regex_search(path, system) || std::regex_search(path, backend);
}

// The area of Torvane/ a QML module belongs to: Torvane.Home.Peek is the Home's.
std::string areaOfModule(const std::string& module) {
    auto name = module.substr(std::string("Torvane.").size());
    name = name.substr(0, name.find('.'));
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// What a line of a file in `root` (platform, Torvane or packages, in `area` for Torvane) may not
// include or import; none when it crosses nothing.
std::optional<std::string> crossingOf(const std::string& root, const std::string& area,
                                      const std::string& line) {
    static const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    static const std::regex import(R"(^\s*import\s+(Torvane(\.[A-Za-z0-9_]+)*))");
    std::smatch m;
    if (std::regex_search(line, m, include)) {
        const std::string path = m[1];
        const bool ofTorvane = path.rfind("Torvane/", 0) == 0;
        if (root == "platform") {
            if (ofTorvane || path.rfind("KinestoKit/", 0) == 0) {
                return "platform/ includes " + path + ": platform/ is under everything";
            }
            return std::nullopt;
        }
        if (isDesktopHeader(path)) {
            return (root == "Torvane" ? area : root + "/") + " includes " + path +
                   ": only platform/ includes the desktop's own headers; take the backend "
                   "from platform/desktop";
        }
        if (!ofTorvane) {
            return std::nullopt;
        }
        if (root == "packages") {
            return "packages/ includes " + path + ": the packages are under Torvane/";
        }
        const auto rest = path.substr(std::string("Torvane/").size());
        const auto to = rest.substr(0, rest.find('/'));
        if (!layers().contains(to)) {
            return std::nullopt; // reported where that area's own files are read
        }
        if (layers().at(to) > layers().at(area)) {
            return layerName(area) + " includes " + path + ": " + layerName(to) +
                   " is a layer above it";
        }
        return std::nullopt;
    }
    if (std::regex_search(line, m, import)) {
        const std::string module = m[1];
        if (root != "Torvane") {
            return root + "/ imports " + module + ": " + root + "/ is under Torvane/";
        }
        const auto to = areaOfModule(module);
        if (layers().contains(to) && layers().at(to) > layers().at(area)) {
            return layerName(area) + " imports " + module + ": " + layerName(to) +
                   " is a layer above it";
        }
    }
    return std::nullopt;
}

bool isSource(const fs::path& path) {
    static const std::vector<std::string> kinds = {".h", ".hpp", ".c", ".cc", ".cpp", ".qml"};
    return std::find(kinds.begin(), kinds.end(), path.extension().string()) != kinds.end();
}

// Every crossing under `root`, in the order of the files' paths and lines.
std::vector<Crossing> crossings(const fs::path& root) {
    std::vector<Crossing> out;
    std::vector<fs::path> files;
    for (const auto* top : {"platform", "Torvane", "packages"}) {
        if (!fs::is_directory(root / top)) {
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (entry.is_regular_file() && isSource(entry.path())) {
                files.push_back(entry.path());
            }
        }
    }
    std::sort(files.begin(), files.end());
    std::map<std::string, bool> unplaced;
    for (const auto& file : files) {
        const auto relative = fs::relative(file, root);
        auto part = relative.begin();
        const std::string top = part->string();
        std::string area;
        if (top == "Torvane") {
            ++part;
            area = part->string();
            if (++part == relative.end()) {
                continue; // a file of Torvane/ itself, in no area
            }
            if (!layers().contains(area)) {
                if (!unplaced[area]) {
                    unplaced[area] = true;
                    out.push_back({relative.string(), 1,
                                   "Torvane/" + area +
                                       " is in no layer: place it in the table of "
                                       "tests/layers/LayersTest.cpp"});
                }
                continue;
            }
        }
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.find("include") == std::string::npos &&
                line.find("import") == std::string::npos) {
                continue;
            }
            if (auto what = crossingOf(top, area, line)) {
                out.push_back({relative.string(), number, std::move(*what)});
            }
        }
    }
    return out;
}

TEST(LayersTest, TheTreeKeepsItsLayers) {
    const auto found = crossings(TORVANE_SOURCE_DIR_PATH);
    for (const auto& c : found) {
        ADD_FAILURE_AT(c.file.c_str(), c.line) << c.what;
    }
    // The tree was read at all: a wrong root would find nothing and pass.
    EXPECT_TRUE(fs::exists(fs::path(TORVANE_SOURCE_DIR_PATH) / "Torvane/session/AppSession.h"));
}

// A small tree with a crossing of each rule, and includes beside them that cross nothing.
TEST(LayersTest, EveryKindOfCrossingIsFoundWithItsLine) {
    const auto root = fs::temp_directory_path() / ("torvane-layers-" + std::to_string(::getpid()));
    fs::remove_all(root);
    struct Line {
        std::string file;
        std::string text;
        bool crosses;
    };
    const std::vector<Line> lines = {
        {"platform/windows/A.cpp", R"(#include "platform/windows/X11Desktop.h")", false},
        {"platform/windows/A.cpp", "#include <xcb/xcb.h>", false},
        {"platform/windows/A.cpp", R"(#include "Torvane/core/Clock.h")", true},
        {"platform/windows/A.cpp", R"(#include "KinestoKit/service/Service.h")", true},
        {"Torvane/chat/B.cpp", "#include <xcb/xcb.h>", true},
        {"Torvane/chat/B.cpp", "#  include <pulse/pulseaudio.h>", true},
        {"Torvane/chat/B.cpp", R"(#include "platform/windows/X11Desktop.h")", true},
        {"Torvane/chat/B.cpp", R"(#include "platform/accessibility/AtspiAccessibility.h")", true},
        {"Torvane/chat/B.cpp", R"(#include "platform/windows/WindowServer.h")", false},
        {"Torvane/chat/B.cpp", R"(#include "platform/desktop/DesktopBackends.h")", false},
        {"Torvane/chat/B.cpp", R"(#include "Torvane/home/data/HomeItem.h")", false},
        {"Torvane/chat/B.cpp", R"(#include "Torvane/session/AppSession.h")", true},
        {"Torvane/chat/B.cpp", R"(// #include "Torvane/shell/TorvaneApp.h")", false},
        {"packages/KinestoKit/src/C.cpp", "#include <X11/Xlib.h>", true},
        {"packages/KinestoKit/src/C.cpp", R"(#include "Torvane/core/Clock.h")", true},
        {"packages/KinestoKit/src/C.cpp", R"(#include "platform/desktop/DesktopBackends.h")",
         false},
        {"Torvane/kit/D.qml", "import QtQuick", false},
        {"Torvane/kit/D.qml", "import Torvane.Kit", false},
        {"Torvane/kit/D.qml", "import Torvane.Sharing", true},
        {"Torvane/kit/D.qml", "import Torvane.Messages", true},
        {"Torvane/kit/D.h", R"(#include "Torvane/core/Errors.h")", false},
        {"Torvane/kit/D.h", R"(#include "Torvane/chat/ChatModel.h")", true},
        {"Torvane/messages/M.qml", "import Torvane.Kit", false},
        {"Torvane/core/E.h", R"(#include "Torvane/contracts/ChatRecords.h")", false},
        {"Torvane/core/E.h", R"(#include "Torvane/identity/NativeAnalytics.h")", true},
        {"Torvane/contracts/F.h", R"(#include "Torvane/core/Clock.h")", true},
        {"Torvane/runtime/G.h", R"(#include "Torvane/identity/NativeAnalytics.h")", false},
        {"Torvane/runtime/bridge/G.h", R"(#include "Torvane/capture/CaptureRecords.h")", true},
        {"Torvane/home/peek/H.qml", "import Torvane.Overlays", false},
        {"Torvane/home/peek/H.qml", "import Torvane.Shell", true},
    };
    // Each crossing is expected at its line, named by what it includes or imports.
    static const std::regex named(R"(^[^<"]*[<"]([^>"]+)[>"]|import\s+(\S+))");
    std::map<std::string, std::ofstream> files;
    std::map<std::string, int> numbers;
    std::vector<Crossing> expected;
    for (const auto& l : lines) {
        if (!files.contains(l.file)) {
            fs::create_directories((root / l.file).parent_path());
            files[l.file].open(root / l.file);
            files[l.file] << "// " << l.file << "\n";
            numbers[l.file] = 1;
        }
        files[l.file] << l.text << "\n\n";
        numbers[l.file] += 2;
        if (l.crosses) {
            std::smatch m;
            std::regex_search(l.text, m, named);
            expected.push_back({l.file, numbers[l.file] - 1, m[1].matched ? m[1] : m[2]});
        }
    }
    // A new area is placed in the table before its files are: reported once, at its first file.
    fs::create_directories(root / "Torvane/walkthrough");
    std::ofstream(root / "Torvane/walkthrough/W.h") << "#pragma once\n";
    std::ofstream(root / "Torvane/walkthrough/X.h") << "#pragma once\n";
    expected.push_back({"Torvane/walkthrough/W.h", 1, "Torvane/walkthrough"});
    files.clear();

    auto found = crossings(root);
    fs::remove_all(root);
    const auto byPlace = [](const Crossing& a, const Crossing& b) {
        return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    };
    std::sort(expected.begin(), expected.end(), byPlace);
    std::sort(found.begin(), found.end(), byPlace);
    auto places = [](const std::vector<Crossing>& list) {
        std::string out;
        for (const auto& c : list) {
            out += c.file + ":" + std::to_string(c.line) + "\n";
        }
        return out;
    };
    ASSERT_EQ(places(found), places(expected));
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_NE(found[i].what.find(expected[i].what), std::string::npos)
            << found[i].file << ":" << found[i].line << " says: " << found[i].what;
    }
}

} // namespace
