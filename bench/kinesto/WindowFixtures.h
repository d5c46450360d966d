#pragma once
// Synthetic windows for the toolkit's benchmarks: sections of ordinary controls, so that a
// window of N elements prints N outline lines.

#include <boost/json.hpp>
#include <string>

namespace kinesto::bench {

// One app (pid 501) with one window holding `elements` elements in all (the window
// included). `variant` changes the titles of the first `changed` buttons.
inline boost::json::value windowWithElements(int elements, int changed = 0) {
    namespace json = boost::json;
    json::array sections;
    int made = 1; // the window
    int section = 0;
    int button = 0;
    while (made < elements) {
        json::array controls;
        ++made; // the section group itself
        const char* roles[] = {"AXButton", "AXStaticText",  "AXTextField", "AXCheckBox",
                               "AXButton", "AXPopUpButton", "AXStaticText"};
        for (int i = 0; i < 7 && made < elements; ++i, ++made) {
            json::object c;
            std::string role = roles[i];
            c["id"] = "e" + std::to_string(made);
            c["role"] = role;
            c["frame"] = json::array{10 + 40 * i, 10 + 30 * (section % 40), 36, 24};
            if (role == "AXButton") {
                std::string title = "Button " + std::to_string(button);
                if (button < changed) {
                    title += " (edited)";
                }
                ++button;
                c["title"] = title;
                c["actions"] = json::array{"AXPress", "AXShowMenu"};
            } else if (role == "AXStaticText") {
                c["value"] = "Label " + std::to_string(made);
            } else if (role == "AXTextField") {
                c["value"] = "text " + std::to_string(made);
                c["settable"] = json::array{"AXValue"};
                c["identifier"] = "field-" + std::to_string(made);
            } else if (role == "AXCheckBox") {
                c["title"] = "Option " + std::to_string(made);
                c["value"] = made % 2;
                c["settable"] = json::array{"AXValue"};
            } else {
                c["title"] = "Choice";
                c["value"] = "Item " + std::to_string(made);
                c["actions"] = json::array{"AXPress"};
            }
            controls.push_back(c);
        }
        sections.push_back(json::object{{"id", "s" + std::to_string(section)},
                                        {"role", "AXGroup"},
                                        {"title", "Section " + std::to_string(section)},
                                        {"children", controls}});
        ++section;
    }
    json::object window{{"id", "win"},
                        {"role", "AXWindow"},
                        {"title", "Big window"},
                        {"frame", json::array{0, 0, 1600, 1200}},
                        {"children", sections}};
    return json::object{{"apps", json::array{json::object{{"pid", 501},
                                                          {"name", "Bench"},
                                                          {"bundleIdentifier", "com.example.bench"},
                                                          {"windows", json::array{window}}}}}};
}

} // namespace kinesto::bench
