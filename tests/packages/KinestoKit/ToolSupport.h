#pragma once
// The computer-use tools' tests: a service over the simulated desktop (accessibility, window
// list, input, session bus), on a manual clock, with an app directory, an agent cursor and a
// diagnostics sink that record what they are given.

#include "KinestoKit/input/AgentDisplay.h"
#include "KinestoKit/service/ComputerUseService.h"
#include "KinestoKit/service/ComputerUseToolDispatcher.h"
#include "KinestoKit/snapshot/ElementText.h"
#include "KinestoKit/support/ComputerUseError.h"
#include "platform/input/SimulatedInputDesktop.h"
#include "tests/packages/KinestoKit/BuilderSupport.h"
#include "tests/packages/KinestoKit/InputSupport.h"

#include <boost/json.hpp>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kinesto::testing {

using torvane::platform::input::SimulatedInputDesktop;
namespace json = boost::json;

// Resolves apps by name or bundle identifier (any letter case) from a fixed list.
class FakeDirectory final : public AppDirectory {
public:
    std::vector<RunningAppDescriptor> apps;
    std::vector<std::string> lines;
    std::map<ax::ProcessID, bool> attention;
    mutable std::vector<std::string> resolved;
    mutable std::vector<ax::ProcessID> cancelled;
    // Processes that have ended; or, when set, whether a process still runs.
    std::vector<ax::ProcessID> ended;
    std::function<bool(ax::ProcessID)> running;

    RunningAppDescriptor resolve(const std::string& query) const override {
        resolved.push_back(query);
        for (auto& a : apps) {
            if (lowercased(a.name) == lowercased(query) ||
                (a.bundleIdentifier && lowercased(*a.bundleIdentifier) == lowercased(query))) {
                return a;
            }
        }
        throw ComputerUseError::appNotFound(query);
    }
    std::vector<std::string> catalogLines() const override { return lines; }
    bool wantsAttention(ax::ProcessID pid) const override {
        auto it = attention.find(pid);
        return it != attention.end() && it->second;
    }
    void cancelAttention(ax::ProcessID pid) const override { cancelled.push_back(pid); }
    bool isRunning(ax::ProcessID pid) const override {
        if (running) {
            return running(pid);
        }
        return std::find(ended.begin(), ended.end(), pid) == ended.end();
    }
};

// What the service handed the agent cursor, one line a step: "move 260,142 in 41".
struct CursorLog {
    std::vector<std::string> steps;

    static std::string where(const VisualCursorTarget& t) {
        auto n = [](double v) { return std::to_string(static_cast<long long>(std::llround(v))); };
        return n(t.point.x) + "," + n(t.point.y) +
               (t.window ? " in " + std::to_string(t.window->windowID) : std::string());
    }
    VisualCursorSteps steps_() {
        VisualCursorSteps s;
        s.move = [this](const VisualCursorTarget& t) { steps.push_back("move " + where(t)); };
        s.settle = [this](const VisualCursorTarget& t) { steps.push_back("settle " + where(t)); };
        s.pulse = [this](const VisualCursorTarget& t, int count, MouseButtonKind button) {
            steps.push_back("pulse " + where(t) + " x" + std::to_string(count) + " " +
                            std::string(rawValue(button)));
        };
        return s;
    }
};

struct ToolWorld {
    World world;
    SimulatedInputDesktop input;
    torvane::platform::notifications::SimulatedNotificationCenter notifications;
    FakeDirectory directory;
    CursorLog cursor;
    std::vector<std::string> diagnostics;
    Environment env;
    std::unique_ptr<AgentDisplay> display;
    std::unique_ptr<ComputerUseService> service;
    std::unique_ptr<ComputerUseToolDispatcher> dispatcher;
    RunningAppDescriptor editor{
        "Editor", "org.example.editor", 701, {1000.0, std::nullopt, std::nullopt}};

    explicit ToolWorld(const json::value& fixture,
                       std::optional<std::filesystem::path> fixtureDirectory = std::nullopt)
        : world(fixture) {
        if (fixtureDirectory) {
            world.services.fixtureDirectory = *fixtureDirectory;
        }
        directory.apps.push_back(editor);
        directory.apps.push_back(world.notes);
        for (auto& w : world.desktop.windowList(0, 0).value_or(std::vector<win::WindowInfo>{})) {
            if (w.number && w.ownerPID && w.bounds) {
                input.addWindow(*w.number, {*w.ownerPID, *w.bounds, false});
            }
        }
        ComputerUseServices s;
        s.snapshots = world.services;
        s.input = inputServices();
        display = std::make_unique<AgentDisplay>(s.input);
        s.agentDisplay = [this]() -> AgentDisplay& { return *display; };
        s.apps = &directory;
        s.cursor = cursor.steps_();
        s.environment = [this] { return env; };
        s.screenMappings = [] { return std::vector<VisualCursorScreenMapping>{}; };
        s.notifications = &notifications;
        s.diagnostics = [this](std::string_view line) { diagnostics.emplace_back(line); };
        service = std::make_unique<ComputerUseService>(std::move(s));
        dispatcher = std::make_unique<ComputerUseToolDispatcher>(*service);
    }
    explicit ToolWorld(const char* fixture = "editor_app.json")
        : ToolWorld(readFixture(fixture)) {}

    InputServices inputServices() {
        InputServices s;
        s.desktop = &input;
        s.windows = &world.desktop;
        s.apps = &world.desktop;
        s.accessibility = &world.ax;
        s.clock = &world.clock;
        return s;
    }

    // Scripted answers of the app: "id AXAction" or "id AXAttribute" to the answers of the next
    // sends or writes, in order (the backend answers once they are used up). Every send and
    // write is logged the same way; `effects` run on a send or write before it is answered.
    std::map<std::string, std::deque<ax::AXError>> answers;
    std::map<std::string, std::function<void()>> effects;
    std::vector<std::string> sends;
    void scriptApp() {
        auto answer = [this](const std::string& key) -> std::optional<ax::AXError> {
            if (key.starts_with("app:")) {
                return std::nullopt; // the snapshot's own settings of the app
            }
            sends.push_back(key);
            if (auto e = effects.find(key); e != effects.end()) {
                e->second();
            }
            auto it = answers.find(key);
            if (it == answers.end() || it->second.empty()) {
                return std::nullopt;
            }
            auto error = it->second.front();
            it->second.pop_front();
            return error;
        };
        world.ax.setActionHook([answer](const std::string& id, std::string_view action) {
            return answer(id + " " + std::string(action));
        });
        world.ax.setWriteHook(
            [answer](const std::string& id, std::string_view name, const ax::Value&) {
                return answer(id + " " + std::string(name));
            });
    }

    ComputerUseService& tools() { return *service; }
    ax::Element operator[](std::string_view id) const { return world.ax.element(id); }
    void change(const char* json) { world.change(json); }

    // get_app_state through the dispatcher; the snapshot it stored.
    ToolCallResult state(const std::string& app = "Editor", json::object arguments = {}) {
        arguments["app"] = app;
        return dispatcher->callTool("get_app_state", arguments);
    }
    const AppSnapshot& stored(const std::string& app = "editor") const {
        return service->snapshotsByApp().at(app);
    }
    // The index the last snapshot gave the fixture element.
    std::string indexOf(std::string_view id, const std::string& app = "editor") const {
        auto element = world.ax.element(id);
        for (auto& [index, record] : stored(app).elements) {
            if (record->element && *record->element == element) {
                return std::to_string(index);
            }
        }
        ADD_FAILURE() << "no element " << id << " in the snapshot";
        return "-1";
    }
    ToolCallResult call(const std::string& tool, json::object arguments) {
        return dispatcher->callTool(tool, arguments);
    }

    // The actions performed on fixture elements, as "id AXAction".
    std::vector<std::string> performed() const {
        std::vector<std::string> out;
        for (auto& [id, action] : world.ax.performedActions()) {
            out.push_back(id + " " + action);
        }
        return out;
    }
    template <class T>
    std::vector<T> posted() const {
        return postedEvents<T>(input);
    }
    std::vector<std::string> fixtureCommands() const {
        std::vector<std::string> out;
        for (auto& info : notifications.userInfos()) {
            auto it = info.find("payload");
            if (it != info.end()) {
                out.push_back(it->second);
            }
        }
        return out;
    }
};

inline std::string textOf(const ToolCallResult& result) {
    return result.primaryText().value_or("<no text>");
}

inline bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

} // namespace kinesto::testing
