#pragma once
// A simulated desktop for the in-situ readers: accessibility (loaded from fixtures the tests
// build), the window list, the running apps, the permissions and the front window, with time on
// a manual clock and the readers' two queues on the simulated backend. Awaiting a reader runs
// the event loop until its task is done, with a deadline.

#include "Torvane/insitu/reading/InSituDesktop.h"
#include "Torvane/insitu/reading/InSituLocator.h"
#include "Torvane/insitu/reading/InSituQueue.h"
#include "platform/accessibility/SimulatedAccessibility.h"
#include "platform/desktopapps/DesktopApps.h"
#include "platform/focus/SimulatedFocusDesktop.h"
#include "platform/permissions/PermissionChecks.h"
#include "platform/windows/DisplayScreens.h"
#include "platform/windows/FrontWindows.h"
#include "platform/windows/SimulatedDesktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <boost/json.hpp>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <qcoro/qcorotask.h>
#include <string>
#include <vector>

namespace torvane::insitu::simulated {

namespace ax = platform::ax;
namespace json = boost::json;
using Rect = ax::Rect;
using Range = ax::Range;

// Keeps the task's value once it has finished. A coroutine of its own, not a lambda: a lambda
// coroutine's captures go with the lambda object, before the coroutine resumes.
template <class T>
QCoro::Task<void> keep(QCoro::Task<T> task, std::optional<T>* out) {
    out->emplace(co_await task);
}

// Runs the event loop until the task has finished (at most a few seconds: the queues answer at
// once on the simulated desktop) and gives its value.
template <class T>
T awaitTask(QCoro::Task<T> task) {
    std::optional<T> out;
    auto kept = keep(std::move(task), &out);
    QElapsedTimer clock;
    clock.start();
    while (!out && clock.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_TRUE(out.has_value()) << "the reader did not answer";
    return out ? std::move(*out) : T{};
}

// The focused window of a real app once it shows one on the accessibility bus, or none by the
// deadline: an app already in front may still be putting its windows on the bus, and under load
// that can take seconds.
inline std::optional<InSituWindow>
windowOnTheBus(platform::ax::ProcessID pid,
               std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        auto found = awaitTask(InSituLocator::focusedWindow(pid, InSituDesktop::current()));
        if (found && found->id) {
            return found;
        }
        if (clock.elapsed() > limit.count()) {
            return std::nullopt;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
}

// A value as a task: a stand-in's answer given through a plain lambda that returns this, since
// the frame of a capturing coroutine lambda may outlive what it captured.
template <class T>
QCoro::Task<T> given(T value) {
    co_return value;
}

// An element of a fixture, built by hand.
inline json::object node(std::string role, std::vector<double> frame, json::object more = {}) {
    more["role"] = std::move(role);
    more["frame"] = json::array(frame.begin(), frame.end());
    return more;
}
inline json::object withChildren(json::object element, std::vector<json::object> children) {
    json::array list;
    for (auto& c : children) {
        list.push_back(std::move(c));
    }
    element["children"] = std::move(list);
    return element;
}

// The frame of the windows the tables read.
inline const platform::ax::Rect windowFrame{0, 0, 800, 600};

// A window "Doc" at windowFrame holding `children`, with the fixture id "window".
inline json::object window(std::vector<json::object> children) {
    return withChildren(node("AXWindow", {0, 0, 800, 600}, {{"id", "window"}, {"title", "Doc"}}),
                        std::move(children));
}

template <class Reading>
std::vector<std::string> texts(const Reading& r) {
    std::vector<std::string> out;
    for (const auto& e : r.elements) {
        out.push_back(e.text);
    }
    return out;
}

struct SimulatedInSitu {
    static constexpr ax::ProcessID appPID = 700;
    static constexpr ax::ProcessID ownPID = 1;

    platform::ManualClock clock{1000};
    ax::SimulatedAccessibility accessibility{clock};
    platform::windows::SimulatedDesktop windows;
    platform::desktopapps::SimulatedDesktopApps apps;
    platform::permissions::SimulatedPermissionChecks permissions;
    platform::windows::SimulatedFrontWindows front;
    platform::windows::SimulatedDisplayScreens screens{
        {platform::windows::DisplayScreen{{0, 0, 1440, 900}, {0, 0, 1440, 900}, 1, "one", "one"}}};
    platform::focus::SimulatedFocusDesktop focus{ownPID};
    std::optional<ax::Point> pointer = ax::Point{100, 100};
    std::shared_ptr<InSituQueue> text;
    std::shared_ptr<InSituQueue> locator;

    SimulatedInSitu() {
        auto shared = [this] {
            return std::shared_ptr<const ax::Accessibility>(&accessibility,
                                                            [](const ax::Accessibility*) {});
        };
        text = std::make_shared<InSituQueue>("torvane.in-situ.text", shared);
        locator = std::make_shared<InSituQueue>("torvane.in-situ.locator", shared);
        setApps({process(appPID, "Editor", "org.example.Editor"),
                 process(ownPID, "Torvane", "torvane")});
        apps.setFrontmost(appPID);
        windows.setAsyncDeliveryInline(true);
    }

    static platform::desktopapps::RunningProcess process(ax::ProcessID pid, std::string name,
                                                         std::optional<std::string> id) {
        platform::desktopapps::RunningProcess p;
        p.pid = pid;
        p.accessibleName = std::move(name);
        p.applicationID = std::move(id);
        p.hasNormalWindow = true;
        return p;
    }
    void setApps(std::vector<platform::desktopapps::RunningProcess> processes) {
        apps.setProcesses(std::move(processes));
    }

    // One app (700) whose only window is `window`.
    void loadWindow(json::object window, ax::ProcessID pid = appPID) {
        json::object app;
        app["pid"] = pid;
        app["name"] = "Editor";
        app["windows"] = json::array{std::move(window)};
        json::object fixture;
        fixture["apps"] = json::array{std::move(app)};
        accessibility.load(fixture);
    }
    ax::Element element(const std::string& id) const { return accessibility.element(id); }

    InSituDesktop desktop() {
        InSituDesktop d;
        d.capture.accessibility = &accessibility;
        d.capture.windows = &windows;
        d.capture.apps = &apps;
        d.capture.ownPID = ownPID;
        d.capture.permissions = &permissions;
        d.capture.wait.clock = &clock;
        d.frontWindows = &front;
        d.screens = &screens;
        d.pointer = [this] { return pointer; };
        d.focusDesktop = [this]() -> platform::focus::FocusDesktop& { return focus; };
        d.text = text;
        d.locator = locator;
        return d;
    }
};

} // namespace torvane::insitu::simulated
