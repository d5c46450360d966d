#include "KinestoKit/snapshot/TreeRenderer.h"

#include "tests/packages/KinestoKit/TestSupport.h"

#include <gtest/gtest.h>
#include <map>

using namespace kinesto;
using kinesto::testing::Sim;
namespace json = boost::json;

namespace {

json::object el(std::initializer_list<std::pair<json::string_view, json::value>> fields) {
    json::object o;
    for (auto& [k, v] : fields) {
        o[k] = v;
    }
    return o;
}

json::value text(const char* value) {
    return el({{"role", "AXStaticText"}, {"roleDescription", "text"}, {"value", value}});
}

// The example window: toolbar, check box, a 40-row outline with 12 rows on screen, a text
// group and a small clickable group.
json::value quarterlyPlan() {
    json::array rows;
    json::array rowIDs;
    for (int i = 0; i < 40; ++i) {
        auto id = "row" + std::to_string(i);
        json::object row = el({{"id", json::string(id)},
                               {"role", "AXRow"},
                               {"frame", json::array{100, 200 + 20 * i, 400, 20}}});
        if (i == 0) {
            row["children"] =
                json::array{el({{"role", "AXCell"}, {"children", json::array{text("Rent")}}}),
                            el({{"role", "AXCell"}, {"children", json::array{text("1,200")}}}),
                            el({{"role", "AXCell"}, {"children", json::array{text("Monthly")}}})};
        } else if (i == 1) {
            row["selected"] = true;
            row["children"] = json::array{text("Food")};
        } else {
            row["children"] = json::array{text(("Item " + std::to_string(i)).c_str())};
        }
        rows.push_back(row);
        rowIDs.push_back(json::string(id));
    }
    json::object outline = el({{"id", "outline"},
                               {"role", "AXOutline"},
                               {"frame", json::array{100, 200, 400, 240}},
                               {"children", rows}});
    outline["attributes"] = json::object{{"AXRows", json::object{{"elements", rowIDs}}}};

    json::array children{
        el({{"role", "AXToolbar"},
            {"children",
             json::array{
                 el({{"id", "share"},
                     {"role", "AXButton"},
                     {"description", "Share"},
                     {"actions", json::array{"AXPress", "AXShowMenu"}}}),
                 el({{"id", "search"},
                     {"role", "AXTextField"},
                     {"subrole", "AXSearchField"},
                     {"roleDescription", "search text field"},
                     {"value", "march"},
                     {"placeholder", "Search"},
                     {"settable", json::array{"AXValue"}}}),
             }}}),
        el({{"role", "AXCheckBox"},
            {"roleDescription", "checkbox"},
            {"title", "Show totals"},
            {"value", 1},
            {"settable", json::array{"AXValue"}}}),
        outline,
        el({{"role", "AXGroup"}, {"children", json::array{text("Total"), text("1,340")}}}),
        el({{"role", "AXGroup"},
            {"actions", json::array{"AXPress"}},
            {"frame", json::array{124, 510, 180, 44}},
            {"children", json::array{text("Export")}}}),
    };
    json::object window = el({{"subrole", "AXStandardWindow"},
                              {"title", "Quarterly plan"},
                              {"actions", json::array{"AXRaise"}}});
    return kinesto::testing::oneWindow(children, window);
}

struct Rendered {
    TreeRenderer renderer;
    std::string text() const {
        std::string out;
        for (auto& l : renderer.lines) {
            out += l + "\n";
        }
        return out;
    }
};

TreeRenderer renderWindow(Sim& sim, AXReadCache& cache, RenderContext ctx = {}) {
    if (!ctx.windowBounds) {
        ctx.windowBounds = ax::Rect{100, 100, 800, 600};
    }
    TreeRenderer r(ctx, cache);
    r.render(sim["win"]);
    return r;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) {
        out += l + "\n";
    }
    return out;
}

} // namespace

TEST(TreeRenderer, RendersTheExampleWindow) {
    Sim sim(quarterlyPlan());
    AXReadCache cache;
    RenderContext ctx;
    ctx.focusedElement = sim["share"];
    auto r = renderWindow(sim, cache, ctx);
    std::string expected = "0 standard window Quarterly plan, Secondary Actions: Raise\n"
                           "\t1 toolbar\n"
                           "\t\t2 button Share\n"
                           "\t\t3 search text field (settable, string) march, Placeholder: Search\n"
                           "\t4 checkbox (settable, boolean) Show totals Value: on\n"
                           "\t5 outline (showing 0-11 of 40 items)\n"
                           "\t\t6 row Rent\n"
                           "1,200\n"
                           "Monthly\n"
                           "\t\t7 row (selected) Food\n"
                           "\t\t\t8 text Food\n";
    for (int i = 2; i < 12; ++i) {
        expected += "\t\t" + std::to_string(i + 7) + " row Item " + std::to_string(i) + "\n";
    }
    expected += "\t19 container Total 1,340\n"
                "\t20 button Export Frame: x=24, y=410, w=180, h=44\n";
    EXPECT_EQ(joined(r.lines), expected);
    EXPECT_FALSE(r.truncated);
    EXPECT_FALSE(r.hasWebArea);
    EXPECT_EQ(r.focusedSummary, "2 button Share");
    EXPECT_EQ(r.nodes.size(), 21u);
    EXPECT_EQ(r.records.size(), 21u);

    auto& share = *r.records.at(2);
    EXPECT_EQ(share.element, sim["share"]);
    EXPECT_EQ(share.rawActions, (std::vector<std::string>{"AXPress", "AXShowMenu"}));
    EXPECT_TRUE(share.prettyActions.empty());
    EXPECT_EQ(share.identity->name, "Share");
    EXPECT_EQ(r.nodes[6].state.detailLines, (std::vector<std::string>{"1,200", "Monthly"}));
    EXPECT_EQ(r.nodes[5].state.summary, "(showing 0-11 of 40 items)");
    EXPECT_EQ(r.nodes[20].state.frame, "x=24, y=410, w=180, h=44");
    EXPECT_EQ(r.records.at(20)->localFrame, (ax::Rect{24, 410, 180, 44}));

    // At most one batched read per element, and no attribute of an element read twice.
    std::map<std::pair<std::string, std::string>, int> reads;
    for (auto& entry : sim.ax.readLog()) {
        EXPECT_EQ(++reads[entry], 1) << entry.first << " " << entry.second;
    }

    // The tree built from the nodes prints the same outline.
    AccessibilityTree tree(r.nodes, nullptr, 0, r.truncated);
    EXPECT_EQ(joined(tree.lines()), expected);
    EXPECT_EQ(tree.focusedSummary(), "2 button Share");
}

TEST(TreeRenderer, BudgetDepthAndCycles) {
    // A chain 70 deep: depths 0..63 print, 64 is refused.
    json::value deepest = el({{"role", "AXButton"}, {"title", "leaf"}});
    for (int i = 0; i < 70; ++i) {
        deepest = el({{"role", "AXSplitGroup"}, {"children", json::array{deepest}}});
    }
    json::array children{deepest, el({{"role", "AXButton"}, {"title", "shallow"}})};
    Sim sim(kinesto::testing::oneWindow(children));
    AXReadCache cache;
    auto r = renderWindow(sim, cache);
    EXPECT_TRUE(r.truncated);
    EXPECT_EQ(r.lines.size(), 65u); // the window and split groups at depths 1 to 63
    EXPECT_EQ(r.lines.back(), "\t64 button shallow");

    RenderContext small;
    small.treeLimits = AccessibilityTreeLimits{3, 64};
    AXReadCache cache2;
    auto r2 = renderWindow(sim, cache2, small);
    EXPECT_EQ(r2.lines.size(), 3u);
    EXPECT_TRUE(r2.truncated);

    // An element listed below itself is printed once, without truncation.
    Sim loop(kinesto::testing::oneWindow(
        json::array{el({{"id", "g"}, {"role", "AXList"}, {"title", "L"}})}));
    loop.ax.applyChange(json::parse(
        R"({"op":"set","element":"g","attribute":"AXContents","value":{"elements":["g","win"]}})"));
    AXReadCache cache3;
    auto r3 = renderWindow(loop, cache3);
    EXPECT_EQ(joined(r3.lines), "0 window\n\t1 list L\n");
    EXPECT_FALSE(r3.truncated);

    // Empty wrappers hand their children on at their own depth: a few hundred of them still
    // show their content, thousands stop the walk (and say so) instead of exhausting the stack.
    struct Nest {
        int wrappers;
        std::string lines;
        bool truncated;
    };
    for (auto& c :
         {Nest{300, "0 window\n\t1 button Deep\n", false}, Nest{1000, "0 window\n", true}}) {
        json::value inner = el({{"role", "AXButton"}, {"title", "Deep"}});
        for (int i = 0; i < c.wrappers; ++i) {
            json::object wrapper;
            wrapper["role"] = "AXGroup";
            json::array list;
            list.push_back(std::move(inner));
            wrapper["children"] = std::move(list);
            inner = std::move(wrapper);
        }
        Sim nested(kinesto::testing::oneWindow(json::array{inner}));
        AXReadCache nestedCache;
        auto rn = renderWindow(nested, nestedCache);
        EXPECT_EQ(joined(rn.lines), c.lines) << c.wrappers;
        EXPECT_EQ(rn.truncated, c.truncated) << c.wrappers;
    }

    // A link that lists itself among its children is summed up once, not without end.
    Sim selfLink(kinesto::testing::oneWindow(json::array{
        el({{"role", "AXGroup"},
            {"children", json::array{text("Hi"), el({{"id", "loop"},
                                                     {"role", "AXLink"},
                                                     {"url", json::object{{"url", "/a"}}}})}}})}));
    auto link = selfLink["loop"];
    auto reader = AXReadCache::Reader::live();
    auto live = reader;
    reader.attributes = [=](const Element& e, const std::vector<std::string>& names) {
        auto out = live.attributes(e, names);
        for (std::size_t i = 0; out && e == link && i < names.size(); ++i) {
            if (names[i] == "AXChildren") {
                (*out)[i] = ax::Value(ElementList{link});
            }
        }
        return out;
    };
    reader.attribute = [=](const Element& e, std::string_view name) -> OptionalValue {
        if (e == link && name == "AXChildren") {
            return ax::Value(ElementList{link});
        }
        return live.attribute(e, name);
    };
    AXReadCache linkCache(renderedAttributes(), reader);
    auto r4 = renderWindow(selfLink, linkCache);
    EXPECT_EQ(joined(r4.lines), "0 window\n\t1 text Hi\n\t2 link\n");
}

TEST(TreeRenderer, ElisionMenusSecureFieldsAndTexts) {
    std::string longTitle(501, 'x');
    json::array children{
        el({{"role", "AXGroup"},
            {"children", json::array{el({{"role", "AXButton"},
                                         {"title", "Inner"},
                                         {"actions", json::array{"AXPress", "AXScrollToVisible",
                                                                 "AXRaise"}}})}}}),
        el({{"role", "AXMenuBar"},
            {"children", json::array{el({{"role", "AXMenuBarItem"}, {"title", "Apple"}}),
                                     el({{"role", "AXMenuBarItem"},
                                         {"title", "File"},
                                         {"children", json::array{el({{"role", "AXMenu"}})}}}),
                                     el({{"role", "AXMenuBarItem"},
                                         {"actions", json::array{"AXPick", "AXZoomWindow"}}})}}}),
        el({{"role", "AXTextField"},
            {"subrole", "AXSecureTextField"},
            {"roleDescription", "secure text field"},
            {"value", "hunter2"},
            {"settable", json::array{"AXValue"}}}),
        el({{"role", "AXButton"}, {"title", "Line\nbreak\n"}}),
        el({{"role", "AXStaticText"},
            {"roleDescription", "text"},
            {"title", json::string(longTitle)}}),
        el({{"role", "AXButton"}, {"title", "Same"}, {"description", "Same"}, {"help", "Tip"}}),
        el({{"role", "AXLink"},
            {"title", "Pricing [new]"},
            {"url", json::object{{"url", "/pricing"}}},
            {"children", json::array{text("hidden")}}}),
        el({{"role", "AXLink"}, {"children", json::array{text("shown")}}}),
        el({{"role", "AXRow"}}),
        el({{"role", "AXGroup"},
            {"children", json::array{text("Total"), text("1,340"),
                                     el({{"role", "AXImage"}, {"description", "chart"}})}}}),
        el({{"role", "AXWebArea"},
            {"url", json::object{{"url", "https://example.com/"}}},
            {"children",
             json::array{
                 el({{"role", "AXGroup"},
                     {"children", json::array{el({{"role", "AXButton"}, {"title", "A"}}),
                                              el({{"role", "AXButton"}, {"title", "B"}})}}})}}}),
    };
    Sim sim(kinesto::testing::oneWindow(children));
    AXReadCache cache;
    auto r = renderWindow(sim, cache);
    // A menu titled Apple is an app's own menu like any other: no system menu sits there.
    std::string expected =
        "0 window\n"
        "\t1 button Inner, Secondary Actions: Raise\n" // the wrapper group took no number
        "\t2 menu bar\n"
        "\t\t3 Apple\n"
        "\t\t4 File\n"
        "\t\t5 Secondary Actions: zoom the window\n"
        "\t6 secure text field (settable)\n"
        "\t7 button Line\\nbreak\\n\n"
        "\t8 text " +
        std::string(500, 'x') +
        "...\n"
        "\t9 button Same Help: Tip\n"
        "\t10 link [Pricing \\[new\\]](/pricing)\n"
        "\t11 link\n"
        "\t\t12 text shown\n"
        "\t13 row\n"
        "\t14 container\n"
        "\t\t15 text Total 1,340\n"
        "\t\t16 image chart\n"
        "\t17 HTML 内容, URL: https://example.com/\n"
        "\t\t18 container\n"
        "\t\t\t19 button A\n"
        "\t\t\t20 button B\n";
    EXPECT_EQ(joined(r.lines), expected);
    EXPECT_TRUE(r.hasWebArea);
    // The secure field's value is never read singly, and the batch that named it got nothing.
    auto secure = sim.ax.fixtureID(r.records.at(6)->element.value_or(Element()));
    EXPECT_EQ(sim.ax.singleReads("AXValue"), 0);
    {
        AXReadCache::Scope scope(&cache);
        EXPECT_FALSE(attributeValue(*r.records.at(6)->element, "AXValue"));
    }
    EXPECT_FALSE(secure.empty());
    EXPECT_TRUE(r.nodes[15].state.synthetic);
    EXPECT_EQ(r.nodes[15].parentID, 14);
    EXPECT_EQ(r.records.at(15)->element, r.records.at(14)->element);
    EXPECT_EQ(r.nodes[1].parentID, 0);
    EXPECT_EQ(r.nodes[1].depth, 1);
}

TEST(TreeRenderer, SnapshotTextHeaderAndTail) {
    AppSnapshot s;
    s.app = {"Mail", std::nullopt, 42, {}};
    s.windowTitle = "Mail \u2013 Inbox";
    s.treeLines = {"0 window", "\t1 button Send"};
    s.focusedSummary = "1 button Send";
    EXPECT_EQ(s.renderedText(),
              "App=Mail (pid 42)\nWindow: \"Mail\", App: Mail.\n0 window\n\t1 button "
              "Send\n\nThe focused UI element is 1 button Send.");
    s.selectedText = "hello";
    setDesktopActivityProvider([] { return std::optional(DesktopActivity{42, 12.9}); });
    EXPECT_EQ(
        s.renderedText(SnapshotTextStyle::actionResult, std::vector<std::string>{"x"}),
        "App=Mail (pid 42)\nWindow: \"Mail\", App: Mail.\nMail is in front; the last keyboard "
        "or mouse input, yours included, was 12 s ago.\nx\n\nSelected text: [hello]");
    setDesktopActivityProvider(nullptr);
}
